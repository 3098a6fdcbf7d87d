// Support for the window tests: the error display replaced by a recorder, real clicks and typing
// on the main window, scripts of actions performed while a generation run processes events, and
// the fixture of the tests that run generations.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// `waits` steps that do nothing, then one that clicks "Стоп!".
std::vector<ScriptStep> WaitsThenStop(TForm1& form, int waits);

// The fixture of the tests that run generations. One window serves every test (its creation
// builds a Blum modulus); each test starts it idle with earlier results on screen and the error
// display recorded.
class GenerationRunFixture : public QObject {
    Q_OBJECT
public:
    GenerationRunFixture();
    ~GenerationRunFixture() override;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

protected:
    QStringList Boxes() const { return OutputBoxes(*form_); }

    // Sets the flag and the progress bar to values that a start must change, then clicks
    // "Генерировать P"; ExpectIdleWithEarlierResults(kMarkedProgress, ...) tells a start that
    // changed nothing.
    static constexpr int kMarkedProgress = 3;
    void ClickGenerateOverMarks();

    // The window is idle (flag set, "Генерировать P" enabled, "Стоп!" disabled) with the progress
    // bar at `progress`, the earlier results in the boxes and exactly `messages` shown.
    void ExpectIdleWithEarlierResults(int progress, const QStringList& messages = {});

    // The run had begun (flag cleared, "Стоп!" the way out) and ended with the message at the
    // head of a candidate, before any of its bases was tested.
    void ExpectRunEndedBeforeItsBases(const QString& message);

    std::unique_ptr<TForm1> form_;
    std::unique_ptr<RecordedErrors> errors_;
};

// main() of a window test: the tests run under the application object, as the program does.
#define FGINT_GUI_TEST_MAIN(TestClass)          \
    int main(int argc, char* argv[]) {          \
        TApplication application(argc, argv);   \
        application.Initialize();               \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
