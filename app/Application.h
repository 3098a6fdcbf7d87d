// The application object over QApplication: it creates the main window, runs the event loop until
// the application is marked as terminating, lets a long handler process pending events, and shows
// every error that an event handler raises in a message box, after which the event loop carries on.
//
// Termination is a posted request: Qt's exit() is a no-op until a loop runs, and quit() would close
// the windows. Whichever loop takes the request (the main loop, or a handler's ProcessMessages)
// marks the application; the main loop ends once it has control again with the mark set.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QWidget;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Program-wide settings: the main window, not the last window closed, ends the program.
    void Initialize();

    // form := a new window of class TForm, owned by the application and destroyed with it; the
    // first one created is the main window. form is written here only: the variable may end
    // before the application does.
    template <class TForm>
    void CreateForm(TForm*& form) {
        form = new TForm;
        AdoptForm(form);
    }

    // Shows the main window and dispatches events until the application is marked as terminating.
    void Run();

    // True once a quit request posted by Terminate has been taken from the event queue.
    bool Terminated() const { return terminated_; }

    // Processes all pending events and returns; used by handlers that run for long.
    static void ProcessMessages();

    // Posts a quit request. Works under any QApplication; only a TApplication keeps the mark.
    static void Terminate();

    // The default error display: the error's message with a full stop added, in a modal message
    // box with the error icon, one OK button and the application's title.
    static void ShowException(const std::exception& error);

    // Test seam: where ShowException sends the finished message. An empty function restores the
    // message box.
    using ErrorDisplay = std::function<void(const QString& message)>;
    static void SetErrorDisplay(ErrorDisplay display);

    // Runs one event handler at its boundary: an error it raises goes to ShowException.
    template <class Handler>
    static void Dispatch(Handler&& handler) noexcept {
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            ShowCurrentException();
        }
    }

    // Backstop for errors raised in event handlers that no Dispatch encloses.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void AdoptForm(QWidget* form);
    static void ShowCurrentException() noexcept;

    std::vector<std::unique_ptr<QWidget>> forms_;
    bool terminated_ = false;
};

// The platform's event binding: the clicked signal of a button, and the key-press event of an
// edit with the character that the stroke is about to insert. Each handler runs under Dispatch.
// A key-press handler may set the character to '\0' to discard the stroke, or to another one to
// insert that instead. Strokes that insert no character (Delete, arrows, Home, End, Tab,
// Shift+Insert) do not reach it.
void BindClick(QAbstractButton* button, std::function<void(QObject* sender)> handler);
void BindKeyPress(QLineEdit* edit, std::function<void(QObject* sender, char& key)> handler);
