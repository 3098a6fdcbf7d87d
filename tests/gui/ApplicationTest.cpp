// The application object under its own event loop: how "Выход" and closing the window end the
// program, with and without a run in progress, and how errors raised in handlers are shown.
// Every test runs a fresh application, as the program does once.
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>

#include "Application.h"
#include "GuiTesting.h"
#include "IntegerText.h"
#include "Unit1.h"

namespace {

int argumentCount = 1;
char programName[] = "ApplicationTest";
char* arguments[] = {programName, nullptr};

// Runs the application's event loop with the action queued as its first event. A loop that has
// not ended after a while is ended, and reported through timedOut.
void RunWith(TApplication& application, const std::function<void()>& action, bool& timedOut) {
    timedOut = false;
    QTimer::singleShot(0, &application, action);
    QTimer::singleShot(20000, &application, [&] {
        timedOut = true;
        TApplication::Terminate();
    });
    application.Run();
}

enum class Thrown {
    ConversionFailure,
    MessageWithFullStop,
    OutOfMemory,
    LengthError,
    NotAnException
};
void Throw(Thrown kind) {
    switch (kind) {
    case Thrown::ConversionFailure: throw ConversionError("12x");
    case Thrown::MessageWithFullStop: throw std::runtime_error("Already a sentence.");
    case Thrown::OutOfMemory: throw std::bad_alloc();
    case Thrown::LengthError: throw std::length_error("FGIntPower: result too long");
    case Thrown::NotAnException: throw 42;
    }
}

// Raises an error from its event handler, outside any handler boundary of ours.
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("Raised in event()");
        return QObject::event(event);
    }
};

}  // namespace

Q_DECLARE_METATYPE(Thrown)

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void withoutARunTheLoopEndsAtOnce_data();
    void withoutARunTheLoopEndsAtOnce();
    void quitTakenBeforeTheLoopStartsStillEndsIt();
    void formsEndWithTheApplicationAndForm1IsClearedThen();
    void createFormLeavesTheVariableToItsOwner();
    void duringARunTheLoopEndsAfterTheRun_data();
    void duringARunTheLoopEndsAfterTheRun();
    void handlerErrorsAreShownAndTheLoopCarriesOn_data();
    void handlerErrorsAreShownAndTheLoopCarriesOn();
    void errorsOutsideHandlersAreCaughtByTheBackstop();
    void defaultDisplayIsAModalErrorBox();
};

void ApplicationTest::withoutARunTheLoopEndsAtOnce_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Выход clicked") << 0;
    QTest::newRow("Enter right after start (focus on Выход)") << 1;
    QTest::newRow("Space right after start (focus on Выход)") << 2;
    QTest::newRow("window closed") << 3;
}

void ApplicationTest::withoutARunTheLoopEndsAtOnce() {
    QFETCH(int, way);
    TApplication application(argumentCount, arguments);
    application.Initialize();
    application.CreateForm(Form1);
    bool visibleAfterRequest = false;
    bool timedOut = false;
    RunWith(
        application,
        [&] {
            QWidget* focused = Form1->focusWidget();
            QCOMPARE(focused, Form1->Button11);
            switch (way) {
            case 0: Click(Form1->Button11); break;
            case 1: QTest::keyClick(focused, Qt::Key_Return); break;
            case 2: QTest::keyClick(focused, Qt::Key_Space); break;
            default: Form1->close(); break;
            }
            visibleAfterRequest = Form1->isVisible();
        },
        timedOut);

    QVERIFY(!timedOut);
    QVERIFY(application.Terminated());
    QVERIFY(visibleAfterRequest);  // the window goes with the application, not before
}

// Qt's exit() is a no-op while no loop runs; the mark set when the request is taken is not.
void ApplicationTest::quitTakenBeforeTheLoopStartsStillEndsIt() {
    TApplication application(argumentCount, arguments);
    application.Initialize();
    application.CreateForm(Form1);
    TApplication::Terminate();
    TApplication::ProcessMessages();
    QVERIFY(application.Terminated());
    bool timedOut = false;
    RunWith(
        application, [] {}, timedOut);
    QVERIFY(!timedOut);
}

void ApplicationTest::formsEndWithTheApplicationAndForm1IsClearedThen() {
    QPointer<TForm1> window;
    {
        TApplication application(argumentCount, arguments);
        application.Initialize();
        application.CreateForm(Form1);
        window = Form1;
        QVERIFY(window);
    }
    QVERIFY(window.isNull());
    QCOMPARE(Form1, nullptr);
}

// Once CreateForm has filled it, the variable is its owner's: it may end before the application
// (AddressSanitizer reports a later write to it) or come to hold something else.
void ApplicationTest::createFormLeavesTheVariableToItsOwner() {
    TForm1* variable = nullptr;
    TForm1* heldInstead = nullptr;
    {
        TApplication application(argumentCount, arguments);
        application.Initialize();
        {
            TForm1* shortLived = nullptr;
            application.CreateForm(shortLived);
            heldInstead = shortLived;
        }
        application.CreateForm(variable);
        QVERIFY(variable != nullptr && variable != heldInstead);
        variable = heldInstead;
    }
    QCOMPARE(variable, heldInstead);
}

void ApplicationTest::duringARunTheLoopEndsAfterTheRun_data() {
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("Выход clicked during the run") << false;
    QTest::newRow("window closed during the run") << true;
}

// R = 2 with bit size 10 never succeeds: the run goes on after the request to terminate, with
// its window on screen and working, until "Стоп!" ends it; only then does the loop end.
void ApplicationTest::duringARunTheLoopEndsAfterTheRun() {
    QFETCH(bool, closeWindow);
    TApplication application(argumentCount, arguments);
    application.Initialize();
    application.CreateForm(Form1);
    Form1->Edit1->setText("10");
    Form1->Edit3->setText("2");
    Form1->Edit4->setText("1");

    bool terminatedDuringRun = false;
    bool visibleDuringRun = false;
    bool runEnded = false;
    bool terminatedWhenRunEnded = false;
    ScriptOutcome outcome;
    bool timedOut = false;
    RunWith(
        application,
        [&] {
            std::vector<ScriptStep> steps = {[&] {
                if (closeWindow) {
                    Form1->close();
                } else {
                    Click(Form1->Button11);
                }
            }};
            steps.insert(steps.end(), 3, kWait);
            steps.push_back([&] {
                terminatedDuringRun = application.Terminated();
                visibleDuringRun = Form1->isVisible();
                Retype(Form1->Edit1, "12");  // the window still takes input
            });
            steps.insert(steps.end(), 6, kWait);
            steps.push_back([&] { Click(Form1->Button1); });
            outcome = ClickGenerateDuring(*Form1, steps);
            runEnded = true;
            terminatedWhenRunEnded = application.Terminated();
        },
        timedOut);

    QVERIFY(!timedOut);
    QVERIFY(!outcome.overran);
    QCOMPARE(outcome.stepsDone, 12);  // the run went on through every step after the request
    QVERIFY(terminatedDuringRun);
    QVERIFY(visibleDuringRun);
    QVERIFY(runEnded);
    QVERIFY(terminatedWhenRunEnded);
    QCOMPARE(Form1->Edit1->text(), QString("12"));
}

void ApplicationTest::handlerErrorsAreShownAndTheLoopCarriesOn_data() {
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("message");
    QTest::newRow("conversion error, full stop added")
        << Thrown::ConversionFailure << "'12x' is not a valid integer value.";
    QTest::newRow("message already ending in a full stop")
        << Thrown::MessageWithFullStop << "Already a sentence.";
    QTest::newRow("memory exhausted") << Thrown::OutOfMemory << "Out of memory.";
    QTest::newRow("size beyond a length limit")
        << Thrown::LengthError << "FGIntPower: result too long.";
    QTest::newRow("something that is no exception") << Thrown::NotAnException << "Unknown error.";
}

void ApplicationTest::handlerErrorsAreShownAndTheLoopCarriesOn() {
    QFETCH(Thrown, thrown);
    QFETCH(QString, message);
    TApplication application(argumentCount, arguments);
    application.Initialize();
    application.CreateForm(Form1);
    RecordedErrors errors;
    QPushButton failing(QStringLiteral("fails"), Form1);
    BindClick(&failing, [thrown](QObject*) { Throw(thrown); });
    bool timedOut = false;
    RunWith(
        application,
        [&] {
            Click(&failing);
            Click(&failing);
            Click(Form1->Button11);
        },
        timedOut);

    QVERIFY(!timedOut);
    QCOMPARE(errors.Messages(), QStringList({message, message}));
}

void ApplicationTest::errorsOutsideHandlersAreCaughtByTheBackstop() {
    TApplication application(argumentCount, arguments);
    RecordedErrors errors;
    FailingReceiver receiver;
    QEvent sent(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&receiver, &sent));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    TApplication::ProcessMessages();
    QCOMPARE(errors.Messages(), QStringList({"Raised in event().", "Raised in event()."}));
}

void ApplicationTest::defaultDisplayIsAModalErrorBox() {
    TApplication application(argumentCount, arguments);
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    });
    TApplication::ShowException(ConversionError("2147483648"));

    QCOMPARE(text, QString("'2147483648' is not a valid integer value."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(title, QGuiApplication::applicationDisplayName());
    QVERIFY(modal);
}

QTEST_APPLESS_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
