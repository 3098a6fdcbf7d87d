// The generation run behind "Генерировать P", "Стоп!" and the inputs: results, the buttons'
// enabled states, the progress bar, refused inputs, Stop between candidates, nested runs, and a
// real search whose P GMP confirms.
//
// Bit sizes 2 to 14 always give Y = 10007, the first probable prime above 8191 that trial division
// lets through, so runs with them are deterministic.
#include <gmpxx.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdint>

#include "Application.h"
#include "GuiTesting.h"
#include "RandomGenerator.h"
#include "Unit1.h"

namespace {

mpz_class Mpz(const QString& decimal) { return mpz_class(decimal.toStdString(), 10); }

bool IsProbablePrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 30) > 0; }

// How a user scrolls a box over a long result: keys that move the caret, which the view follows.
enum class Scroll { ToTheEnd, DownThenUp, PageDown };

void ScrollByKeys(QPlainTextEdit* box, Scroll scroll) {
    Click(box->viewport());
    switch (scroll) {
    case Scroll::ToTheEnd: QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier); break;
    case Scroll::DownThenUp:
        for (int i = 0; i < 6; ++i) QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        break;
    case Scroll::PageDown: QTest::keyClick(box, Qt::Key_PageDown); break;
    }
}

// The box's view starts at the first line of its text: not scrolled, and that line's top inside.
void ShowsItsTextFromTheStart(const QPlainTextEdit* box) {
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    const QRect firstLine = box->cursorRect(QTextCursor(box->document()));
    QVERIFY2(firstLine.top() >= 0 && firstLine.bottom() < box->viewport()->height(),
             qPrintable(QStringLiteral("first line at %1..%2 in a view of height %3")
                            .arg(firstLine.top())
                            .arg(firstLine.bottom())
                            .arg(box->viewport()->height())));
}

}  // namespace

Q_DECLARE_METATYPE(Scroll)

class GenerationRunTest : public GenerationRunFixture {
    Q_OBJECT
private slots:
    void emptyInputChangesNothing_data();
    void emptyInputChangesNothing();
    void runShowsTheFirstPassingCandidate_data();
    void runShowsTheFirstPassingCandidate();
    void refusedInputIsShownAsAnError_data();
    void refusedInputIsShownAsAnError();
    void buttonsFollowTheRun_data();
    void buttonsFollowTheRun();
    void stopEndsARunThatNeverSucceeds_data();
    void stopEndsARunThatNeverSucceeds();
    void stopDuringAPassingCandidateStillShowsIt();
    void stopAfterSuccessOnlyDisablesStop();
    void nestedRunThatSucceedsLetsTheFirstGoOn();
    void nestedRunThatSucceedsIsOverwrittenByTheFirst();
    void nestedRunThatIsStoppedEndsTheFirst();
    void errorInANestedRunIsShownAndTheFirstCarriesOn();
    void scrolledBoxesShowTheNextResultFromItsStart_data();
    void scrolledBoxesShowTheNextResultFromItsStart();
    void realSearchFindsAPrimeOfTheForm();

private:
    void Fill(const QString& bits, const QString& r, const QString& s) {
        form_->Edit1->setText(bits);  // setText stands for typing or pasting
        form_->Edit3->setText(r);
        form_->Edit4->setText(s);
    }
};

void GenerationRunTest::emptyInputChangesNothing_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("s");
    QTest::newRow("bit size empty") << ""
                                    << "24"
                                    << "1";
    QTest::newRow("R empty") << "10"
                             << ""
                             << "1";
    QTest::newRow("S empty") << "10"
                             << "24"
                             << "";
    QTest::newRow("all empty") << ""
                               << ""
                               << "";
}

void GenerationRunTest::emptyInputChangesNothing() {
    QFETCH(QString, bits);
    QFETCH(QString, r);
    QFETCH(QString, s);
    Fill(bits, r, s);

    ClickGenerateOverMarks();

    ExpectIdleWithEarlierResults(kMarkedProgress);
}

void GenerationRunTest::runShowsTheFirstPassingCandidate_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("y");  // empty: any probable prime of at most 40 bits
    QTest::addColumn<QString>("ys");
    QTest::addColumn<QString>("p");
    QTest::newRow("bit size 10, R 24, S 1 gives P = 24*10007 + 1") << "10"
                                                                   << "24"
                                                                   << "1"
                                                                   << "10007"
                                                                   << "10007"
                                                                   << "240169";
    QTest::newRow("R 6, S 0 gives P = 7") << "10"
                                          << "6"
                                          << "0"
                                          << "10007"
                                          << "1"
                                          << "7";
    QTest::newRow("bit size 0040 is taken as 40") << "0040"
                                                  << "6"
                                                  << "0"
                                                  << ""
                                                  << "1"
                                                  << "7";
    QTest::newRow("leading zeros in R and S") << "10"
                                              << "0024"
                                              << "001"
                                              << "10007"
                                              << "10007"
                                              << "240169";
}

void GenerationRunTest::runShowsTheFirstPassingCandidate() {
    QFETCH(QString, bits);
    QFETCH(QString, r);
    QFETCH(QString, s);
    QFETCH(QString, y);
    QFETCH(QString, ys);
    QFETCH(QString, p);
    Fill(bits, r, s);

    Click(form_->Button2);

    QCOMPARE(errors_->Messages(), QStringList());
    if (y.isEmpty()) {
        const mpz_class shown = Mpz(form_->Memo1->toPlainText());
        QVERIFY(IsProbablePrime(shown));
        QVERIFY(shown >= 10007);
        QVERIFY(mpz_sizeinbase(shown.get_mpz_t(), 2) <= bits.toULong());
    } else {
        QCOMPARE(form_->Memo1->toPlainText(), y);
    }
    QCOMPARE(form_->Memo8->toPlainText(), ys);
    QCOMPARE(form_->Memo2->toPlainText(), p);
    QCOMPARE(form_->ProgressBar1->value(), 5);
}

void GenerationRunTest::refusedInputIsShownAsAnError_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("runStarted");
    QTest::newRow("bit size 2^31 fails to convert at the first candidate")
        << "2147483648"
        << "24"
        << "1"
        << "'2147483648' is not a valid integer value." << true;
    QTest::newRow("bit size 1 is below 2")
        << "1"
        << "24"
        << "1"
        << "Bit size 1 is too small: the bit size must be at least 2." << true;
    QTest::newRow("bit size 0000 is below 2")
        << "0000"
        << "24"
        << "1"
        << "Bit size 0 is too small: the bit size must be at least 2." << true;
    QTest::newRow("pasted letter in the bit size") << "1x"
                                                   << "24"
                                                   << "1"
                                                   << "'1x' is not a valid integer value." << false;
    QTest::newRow("pasted minus in R") << "10"
                                       << "-24"
                                       << "1"
                                       << "'-24' is not a valid integer value." << false;
    QTest::newRow("pasted space in S") << "10"
                                       << "24"
                                       << " 1"
                                       << "' 1' is not a valid integer value." << false;
    QTest::newRow("pasted Cyrillic in S") << "10"
                                          << "24"
                                          << "1я"
                                          << "'1я' is not a valid integer value." << false;
}

void GenerationRunTest::refusedInputIsShownAsAnError() {
    QFETCH(QString, bits);
    QFETCH(QString, r);
    QFETCH(QString, s);
    QFETCH(QString, message);
    QFETCH(bool, runStarted);
    Fill(bits, r, s);

    ClickGenerateOverMarks();

    // A run that started is left at its first candidate with "Стоп!" the way out; a refused
    // start changes nothing.
    if (runStarted)
        ExpectRunEndedBeforeItsBases(message);
    else
        ExpectIdleWithEarlierResults(kMarkedProgress, {message});
}

void GenerationRunTest::buttonsFollowTheRun_data() {
    QTest::addColumn<QString>("r");
    QTest::addColumn<bool>("stop");          // press "Стоп!" during the run
    QTest::addColumn<bool>("emptyBitSize");  // empty the bit-size input during the run
    QTest::addColumn<bool>("generateAfter");
    QTest::addColumn<bool>("stopAfter");
    QTest::addColumn<int>("progressAfter");
    QTest::newRow("ended by success") << "24" << false << false << true << true << 5;
    QTest::newRow("ended by Стоп!") << "2" << true << false << true << false << 5;
    QTest::newRow("ended by emptying the bit size") << "2" << false << true << false << true << 0;
}

void GenerationRunTest::buttonsFollowTheRun() {
    QFETCH(QString, r);
    QFETCH(bool, stop);
    QFETCH(bool, emptyBitSize);
    QFETCH(bool, generateAfter);
    QFETCH(bool, stopAfter);
    QFETCH(int, progressAfter);
    Fill("10", r, "1");

    bool generateDuring = true;
    bool stopDuring = false;
    std::vector<ScriptStep> steps = {[&] {
        generateDuring = form_->Button2->isEnabled();
        stopDuring = form_->Button1->isEnabled();
    }};
    if (stop) steps.push_back([&] { Click(form_->Button1); });
    if (emptyBitSize) steps.push_back([&] { Retype(form_->Edit1, ""); });
    const ScriptOutcome outcome = ClickGenerateDuring(*form_, steps);

    QVERIFY(!outcome.overran);
    QVERIFY(!generateDuring);
    QVERIFY(stopDuring);
    QCOMPARE(form_->Button2->isEnabled(), generateAfter);
    QCOMPARE(form_->Button1->isEnabled(), stopAfter);
    QCOMPARE(form_->ProgressBar1->value(), progressAfter);
    QCOMPARE(errors_->Messages(),
             emptyBitSize ? QStringList{"'' is not a valid integer value."} : QStringList());
}

void GenerationRunTest::stopEndsARunThatNeverSucceeds_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("waits");  // processing points before "Стоп!"; a candidate has six
    QTest::newRow("R 2, bit size 10: P = 20015 = 5*4003") << "10"
                                                          << "2"
                                                          << "1" << 13;
    QTest::newRow("R odd: P is even") << "16"
                                      << "3"
                                      << "1" << 13;
    QTest::newRow("R 0: P = 1") << "12"
                                << "0"
                                << "1" << 13;
    QTest::newRow("Стоп! at the first base still tests all five") << "10"
                                                                  << "2"
                                                                  << "1" << 0;
}

void GenerationRunTest::stopEndsARunThatNeverSucceeds() {
    QFETCH(QString, bits);
    QFETCH(QString, r);
    QFETCH(QString, s);
    QFETCH(int, waits);
    Fill(bits, r, s);

    const ScriptOutcome outcome = ClickGenerateDuring(*form_, WaitsThenStop(*form_, waits));

    QVERIFY(!outcome.overran);
    QCOMPARE(outcome.stepsDone, waits + 1);  // the run was still searching when stopped
    ExpectIdleWithEarlierResults(5);         // the candidate under test was finished
}

void GenerationRunTest::stopDuringAPassingCandidateStillShowsIt() {
    Fill("10", "24", "1");
    ClickGenerateDuring(*form_, {[&] { Click(form_->Button1); }});

    QCOMPARE(Boxes(), QStringList({"10007", "10007", "240169"}));
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
}

void GenerationRunTest::stopAfterSuccessOnlyDisablesStop() {
    Fill("10", "6", "0");
    Click(form_->Button2);
    QVERIFY(form_->Button1->isEnabled());

    Click(form_->Button1);
    QCOMPARE(StopRequested, 1);
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
    QCOMPARE(Boxes(), QStringList({"10007", "1", "7"}));

    // The next run clears the flag and searches as usual.
    form_->Edit3->setText("24");
    form_->Edit4->setText("1");
    Click(form_->Button2);
    QCOMPARE(form_->Memo2->toPlainText(), QString("240169"));
}

// Stop, then Generate with R = 24 before the first run's next check: the second run succeeds, and
// the first, whose R is 2, goes on searching until it is stopped.
void GenerationRunTest::nestedRunThatSucceedsLetsTheFirstGoOn() {
    Fill("10", "2", "1");
    QStringList boxesAfterSecond;
    std::vector<ScriptStep> steps = {[&] { Click(form_->Button1); },
                                     [&] {
                                         Retype(form_->Edit3, "24");
                                         Click(form_->Button2);
                                         boxesAfterSecond = Boxes();
                                     }};
    steps.insert(steps.end(), 12, kWait);
    steps.push_back([&] { Click(form_->Button1); });
    const ScriptOutcome outcome = ClickGenerateDuring(*form_, steps);

    QVERIFY(!outcome.overran);
    QCOMPARE(outcome.stepsDone, int(steps.size()));
    QCOMPARE(boxesAfterSecond, QStringList({"10007", "10007", "240169"}));
    QCOMPARE(Boxes(), boxesAfterSecond);
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
}

// The first run (R = 6, S = 0) is inside a candidate that passes when the second run (R = 24,
// S = 1) succeeds; the first then finishes that candidate and shows its own results.
void GenerationRunTest::nestedRunThatSucceedsIsOverwrittenByTheFirst() {
    Fill("10", "6", "0");
    QStringList boxesAfterSecond;
    ClickGenerateDuring(*form_, {[&] { Click(form_->Button1); },
                                 [&] {
                                     Retype(form_->Edit3, "24");
                                     Retype(form_->Edit4, "1");
                                     Click(form_->Button2);
                                     boxesAfterSecond = Boxes();
                                 }});

    QCOMPARE(boxesAfterSecond, QStringList({"10007", "10007", "240169"}));
    QCOMPARE(Boxes(), QStringList({"10007", "1", "7"}));
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(form_->Button1->isEnabled());
}

void GenerationRunTest::nestedRunThatIsStoppedEndsTheFirst() {
    Fill("10", "2", "1");
    std::vector<ScriptStep> steps = {[&] { Click(form_->Button1); },
                                     [&] {
                                         // The second run's first processing of events presses
                                         // "Стоп!" for it.
                                         QTimer::singleShot(0, form_.get(),
                                                            [&] { Click(form_->Button1); });
                                         Click(form_->Button2);
                                     }};
    steps.insert(steps.end(), 12, kWait);
    const ScriptOutcome outcome = ClickGenerateDuring(*form_, steps);

    QVERIFY(!outcome.overran);
    // The first run finished its candidate (at most five more processing points) and ended.
    QVERIFY(outcome.stepsDone <= 2 + 5);
    QCOMPARE(StopRequested, 1);
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
    QCOMPARE(Boxes(), QStringList({kEarlierResult, kEarlierResult, kEarlierResult}));
}

// A second run started inside the first fails to convert the new bit size; its error is shown at
// its own handler's boundary, and the first run goes on until the same conversion fails for it.
void GenerationRunTest::errorInANestedRunIsShownAndTheFirstCarriesOn() {
    Fill("10", "2", "1");
    ClickGenerateDuring(*form_, {[&] { Click(form_->Button1); },
                                 [&] {
                                     Retype(form_->Edit1, "2147483648");
                                     Click(form_->Button2);
                                 }});

    const QString message = "'2147483648' is not a valid integer value.";
    QCOMPARE(errors_->Messages(), QStringList({message, message}));
    QVERIFY(!form_->Button2->isEnabled());
    QVERIFY(form_->Button1->isEnabled());
}

void GenerationRunTest::scrolledBoxesShowTheNextResultFromItsStart_data() {
    QTest::addColumn<Scroll>("scroll");
    QTest::newRow("Ctrl+End") << Scroll::ToTheEnd;
    QTest::newRow("Down, then Up") << Scroll::DownThenUp;
    QTest::newRow("Page Down") << Scroll::PageDown;
}

// After a long result was scrolled, a shorter one must not stay out of sight above the view. The
// texts alone would not tell: the number is in the box either way.
void GenerationRunTest::scrolledBoxesShowTheNextResultFromItsStart() {
    QFETCH(Scroll, scroll);
    const QList<QPlainTextEdit*> boxes = {form_->Memo1, form_->Memo8, form_->Memo2};
    for (QPlainTextEdit* box : boxes) {
        box->setPlainText(QString(700, u'7'));  // many lines in every box
        ScrollByKeys(box, scroll);
        QVERIFY(box->verticalScrollBar()->value() > 0);
    }

    for (int run = 0; run < 2; ++run) {
        Fill("10", "24", "1");
        Click(form_->Button2);
        QCOMPARE(Boxes(), QStringList({"10007", "10007", "240169"}));
        for (const QPlainTextEdit* box : boxes) {
            ShowsItsTextFromTheStart(box);
            if (QTest::currentTestFailed()) return;
        }
    }
}

// The clock that seeds the random digits counts up from a fixed start, so the search draws the
// same candidates every time (nine from this start; some twenty on average from others).
void GenerationRunTest::realSearchFindsAPrimeOfTheForm() {
    std::uint32_t clock = 1;
    SetClockReadingForTesting([&clock] { return clock++; });
    Fill("64", "2", "1");
    Click(form_->Button2);
    SetClockReadingForTesting({});

    QCOMPARE(errors_->Messages(), QStringList());
    const mpz_class y = Mpz(form_->Memo1->toPlainText());
    const mpz_class ys = Mpz(form_->Memo8->toPlainText());
    const mpz_class p = Mpz(form_->Memo2->toPlainText());
    QVERIFY(IsProbablePrime(y));
    QVERIFY(mpz_sizeinbase(y.get_mpz_t(), 2) <= 64);
    QVERIFY(ys == y);
    QVERIFY(p == 2 * y + 1);
    QVERIFY(IsProbablePrime(p));
}

FGINT_GUI_TEST_MAIN(GenerationRunTest)
#include "GenerationRunTest.moc"
