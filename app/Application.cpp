#include "Application.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <new>
#include <optional>
#include <stdexcept>

namespace {

TApplication::ErrorDisplay& ErrorDisplaySeam() {
    static TApplication::ErrorDisplay display;
    return display;
}

void ShowMessageBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok);
    box.exec();
}

QString WithFullStop(QString message) {
    if (!message.endsWith(u'.')) message += u'.';
    return message;
}

// The character that a key stroke would insert in an 8-bit window: decided from the key and the
// modifiers, since the event's text differs between platforms (Ctrl+V is "v" offscreen, "\x16" on
// X11). No character for keys that only edit or move.
std::optional<char> TypedCharacter(const QKeyEvent& stroke) {
    const int key = stroke.key();
    const Qt::KeyboardModifiers modifiers = stroke.modifiers();
    switch (key) {
    case Qt::Key_Backspace: return '\x08';
    case Qt::Key_Return:
    case Qt::Key_Enter: return '\x0D';
    case Qt::Key_Escape: return '\x1B';
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return std::nullopt;
    default: break;
    }
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier) &&
        key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<char>(key - Qt::Key_A + 1);  // Ctrl+A..Z = 0x01..0x1A
    }
    const QString text = stroke.text();
    if (text.isEmpty()) return std::nullopt;
    const QChar typed = text.front();
    if (typed.unicode() < 0x20 || typed.unicode() == 0x7F) return std::nullopt;  // Delete etc.
    // A character outside the 8-bit set arrives as '?', as it would in such a window.
    return typed.unicode() < 0x100 ? static_cast<char>(typed.unicode()) : '?';
}

class KeyPressBinding : public QObject {
public:
    KeyPressBinding(QLineEdit* edit, std::function<void(QObject*, char&)> handler)
        : QObject(edit), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const std::optional<char> typed = TypedCharacter(*static_cast<QKeyEvent*>(event));
        if (!typed) return false;
        char key = *typed;
        bool handled = false;
        TApplication::Dispatch([&] {
            handler_(watched, key);
            handled = true;
        });
        if (!handled || key == '\0')
            return true;                  // discarded; so is the stroke of a failed handler
        if (key == *typed) return false;  // the edit inserts it as usual
        static_cast<QLineEdit*>(parent())->insert(QString(QChar(static_cast<unsigned char>(key))));
        return true;
    }

private:
    std::function<void(QObject*, char&)> handler_;
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The windows go while the QApplication still exists.
TApplication::~TApplication() { forms_.clear(); }

void TApplication::Initialize() { setQuitOnLastWindowClosed(false); }

void TApplication::AdoptForm(QWidget* form) {
    std::unique_ptr<QWidget> owned(form);  // released also when the list cannot grow
    forms_.push_back(std::move(owned));
}

void TApplication::Run() {
    if (!forms_.empty()) forms_.front()->show();
    while (!terminated_) exec();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance())) {
                application->terminated_ = true;
            }
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void TApplication::ShowException(const std::exception& error) {
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    const QString message = WithFullStop(outOfMemory ? QStringLiteral("Out of memory")
                                                     : QString::fromStdString(error.what()));
    const ErrorDisplay& display = ErrorDisplaySeam();
    if (display) {
        display(message);
    } else {
        ShowMessageBox(message);
    }
}

void TApplication::SetErrorDisplay(ErrorDisplay display) {
    ErrorDisplaySeam() = std::move(display);
}

void TApplication::ShowCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(std::runtime_error("Unknown error"));
        }
    } catch (...) {
        // The display itself failed (memory is short); the event loop carries on regardless.
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void BindClick(QAbstractButton* button, std::function<void(QObject*)> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, handler = std::move(handler)] {
                         TApplication::Dispatch([&] { handler(button); });
                     });
}

void BindKeyPress(QLineEdit* edit, std::function<void(QObject*, char&)> handler) {
    // Text composed by an input method would arrive without a key press, past the handler.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->installEventFilter(new KeyPressBinding(edit, std::move(handler)));
}
