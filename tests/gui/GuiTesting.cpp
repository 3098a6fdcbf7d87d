/*
 * Drives the main window like a user and checks the state a generation run leaves behind. The
 * fixture makes one window for all tests, then resets it and installs a fresh error recorder
 * before each. Scripted actions run from a zero-interval timer, which fires when the run, still
 * inside the button's click handler, processes events.
 */
#include "GuiTesting.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstddef>
#include <memory>

#include "Application.h"
#include "Unit1.h"

RecordedErrors::RecordedErrors() {
    TApplication::SetErrorDisplay([this](const QString& message) { messages_.append(message); });
}

// Takes out the handler that holds this object before its message list is gone.
RecordedErrors::~RecordedErrors() { TApplication::SetErrorDisplay({}); }

void ResetToIdle(TForm1& form) {
    StopRequested = 0;
    form.Button2->setEnabled(true);
    form.Button1->setEnabled(false);
    form.ProgressBar1->setValue(0);
    for (QPlainTextEdit* box : {form.Memo1, form.Memo8, form.Memo2})
        box->setPlainText(kEarlierResult);
}

QStringList OutputBoxes(const TForm1& form) {
    return {form.Memo1->toPlainText(), form.Memo8->toPlainText(), form.Memo2->toPlainText()};
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

void Retype(QWidget* input, const QString& text) {
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Home);
    // Home, then Shift+End selects the whole line, so Delete empties the input even when no text
    // follows.
    QTest::keyClick(input, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(input, Qt::Key_Delete);
    QTest::keyClicks(input, text);
}

ScriptOutcome ClickGenerateDuring(TForm1& form, std::vector<ScriptStep> steps) {
    constexpr int kTicksAllowedAfterLastStep = 2000;
    ScriptOutcome outcome;
    // Once set, this stays set, so the script goes on even after a step enables the button again.
    bool armed = false;
    int ticksAfterLastStep = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The run disables "Генерировать P" before its first processing of events.
        if (!armed) armed = !form.Button2->isEnabled();
        if (!armed) return;
        if (static_cast<std::size_t>(outcome.stepsDone) < steps.size()) {
            // The count rises before the step runs, so a step still under way is already included.
            steps[outcome.stepsDone++]();
        } else if (++ticksAfterLastStep == kTicksAllowedAfterLastStep) {
            // Testing for equality presses the stop button once, at tick 2000, not at each later
            // tick.
            outcome.overran = true;
            Click(form.Button1);
        }
    });
    ticker.start();
    Click(form.Button2);
    ticker.stop();
    return outcome;
}

std::vector<ScriptStep> WaitsThenStop(TForm1& form, int waits) {
    // With 13 waits the script has 14 steps. The last holds a reference to the form, which must
    // outlive the script.
    std::vector<ScriptStep> steps(waits, kWait);
    steps.push_back([&form] { Click(form.Button1); });
    return steps;
}

GenerationRunFixture::GenerationRunFixture() = default;
// Defined here because destroying the form's unique_ptr needs the complete type, which the header
// only declares.
GenerationRunFixture::~GenerationRunFixture() = default;

void GenerationRunFixture::initTestCase() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void GenerationRunFixture::init() {
    errors_ = std::make_unique<RecordedErrors>();
    ResetToIdle(*form_);
}

// The recorder must go before init makes another: replaced there, the old one's destructor would
// run last and remove the new handler.
void GenerationRunFixture::cleanup() { errors_.reset(); }

void GenerationRunFixture::cleanupTestCase() { form_.reset(); }

void GenerationRunFixture::ClickGenerateOverMarks() {
    StopRequested = 1;
    form_->ProgressBar1->setValue(kMarkedProgress);
    Click(form_->Button2);
}

void GenerationRunFixture::ExpectIdleWithEarlierResults(int progress, const QStringList& messages) {
    QCOMPARE(errors_->Messages(), messages);
    QCOMPARE(StopRequested, 1);
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
    QCOMPARE(form_->ProgressBar1->value(), progress);
    QCOMPARE(Boxes(), QStringList({kEarlierResult, kEarlierResult, kEarlierResult}));
}

void GenerationRunFixture::ExpectRunEndedBeforeItsBases(const QString& message) {
    QCOMPARE(errors_->Messages(), QStringList{message});
    // A flag of 0 and a bar at 0 differ from the marks 1 and 3 set before the click, which shows
    // that the run began.
    QCOMPARE(StopRequested, 0);
    QVERIFY(!form_->Button2->isEnabled());
    QVERIFY(form_->Button1->isEnabled());
    QCOMPARE(form_->ProgressBar1->value(), 0);
    QCOMPARE(Boxes(), QStringList({kEarlierResult, kEarlierResult, kEarlierResult}));
}
