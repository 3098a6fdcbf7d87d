// Support for the window tests: the error display replaced by a recorder, real clicks and typing
// on the main window, and scripts of actions performed while a generation run processes events.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
class TForm1;

// While alive, every message of the default error display is recorded instead of shown.
class RecordedErrors {
public:
    RecordedErrors();
    ~RecordedErrors();
    RecordedErrors(const RecordedErrors&) = delete;
    RecordedErrors& operator=(const RecordedErrors&) = delete;

    const QStringList& Messages() const { return messages_; }

private:
    QStringList messages_;
};

// The text that the window tests put into the output boxes before each test, standing for the
// results of an earlier run.
inline const QString kEarlierResult = QStringLiteral("earlier result");

// Brings the window back to idle between tests: flag cleared, "Генерировать P" enabled, "Стоп!"
// disabled, progress bar at 0, kEarlierResult in each output box.
void ResetToIdle(TForm1& form);

// The texts of the output boxes for Y, Y^S and P, in this order.
QStringList OutputBoxes(const TForm1& form);

// A left click with the mouse in the middle of the widget.
void Click(QWidget* widget);

// Replaces an input's text as a user would: select all, then type the characters (digits only
// get through the filter); an empty text empties the input.
void Retype(QWidget* input, const QString& text);

// Clicks "Генерировать P" and performs one step at each processing of pending events of the run
// that the click starts, from the first one on. Returns when the click's handler has returned.
// A run still going a while after the last step is stopped with "Стоп!" and counted as overrun.
struct ScriptOutcome {
    int stepsDone = 0;
    bool overran = false;
};
using ScriptStep = std::function<void()>;
ScriptOutcome ClickGenerateDuring(TForm1& form, std::vector<ScriptStep> steps);

// A step that does nothing: lets the run go on for one more processing of events.
inline const ScriptStep kWait = [] {};

// main() of a window test: the tests run under the application object, as the program does.
#define FGINT_GUI_TEST_MAIN(TestClass)          \
    int main(int argc, char* argv[]) {          \
        TApplication application(argc, argv);   \
        application.Initialize();               \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
