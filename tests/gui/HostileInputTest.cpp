// Hostile input at the window: texts that only pasting brings, bit sizes beyond what the run
// serves, R and S of hundreds of digits, an S too large for Y^S, and runs that never succeed.
// Each gets the result the window is meant to give, or one message in the error display; the window
// stays usable and the earlier results stay on screen.
//
// Bit sizes 2 to 14 always give Y = 10007 (14 bits), so every run here is deterministic.
#include <gmpxx.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <utility>
#include <vector>

#include "Application.h"
#include "GuiTesting.h"
#include "Unit1.h"

namespace {

// The Y of every run, and also the expected Y^S wherever S is 1, so it can stand twice in one
// expected list of boxes.
const QString kY = QStringLiteral("10007");

QString Text(const mpz_class& value) { return QString::fromStdString(value.get_str()); }

QString Repeated(int count, char c) { return QString(count, QLatin1Char(c)); }

// 10^exponent has exponent + 1 decimal digits, so PowerOfTen(299) is the smallest number of 300
// digits.
mpz_class PowerOfTen(unsigned long exponent) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, exponent);
    return power;
}

// GMP answers 0 for composite, 1 for probably prime and 2 for certainly prime; both nonzero
// answers count as prime here.
bool IsProbablePrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 30) > 0; }

// The smallest even R of the given digit count for which P = R*yPowerS + 1 is a probable prime.
mpz_class EvenMultiplierGivingAPrime(int digits, const mpz_class& yPowerS) {
    // For two digits or more the power of ten is even, and steps of 2 keep r even. With an odd
    // yPowerS, such as 10007 or 1, the product is then even and the tested number odd, so no
    // candidate is wasted on an even P.
    mpz_class r = PowerOfTen(digits - 1);
    while (!IsProbablePrime(r * yPowerS + 1)) r += 2;
    return r;
}

// Replaces the input's text with the clipboard's, pasted with Shift+Insert (which no filter sees).
void Paste(QLineEdit* input, const QString& text) {
    // Pasting inserts at the caret, so the old text has to go first for the field to hold exactly
    // the pasted text.
    input->clear();
    input->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(input, Qt::Key_Insert, Qt::ShiftModifier);
}

// Expected for text that does not convert at all and also for plain digits beyond a signed 32-bit
// integer, such as 2147483648.
QString NotAnInteger(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value.").arg(text);
}

// Takes the bit size as text, so the caller's digits appear in the message unchanged. 16384 is
// still accepted and 16385 is the first value refused.
QString TooLarge(const QString& bits) {
    return QStringLiteral("Bit size %1 is too large: the bit size must be at most 16384.")
        .arg(bits);
}

// In the user's terms; the unit's own message speaks of its digit count.
const QString kYPowerSTooLong = QStringLiteral(
    "S is too large: Y^S has about S times as many bits as Y, and a number holds "
    "at most 66571993057 bits.");

}  // namespace

// Each test slot is run once for every row that its _data slot adds, and the columns are fetched
// by name. The window form_, the error list errors_ and the run helpers come from the fixture.
class HostileInputTest : public GenerationRunFixture {
    Q_OBJECT
private slots:
    void pastedNonDigitsAreRefusedAtStart_data();
    void pastedNonDigitsAreRefusedAtStart();
    void unservableInputEndsTheRunAtItsFirstCandidate_data();
    void unservableInputEndsTheRunAtItsFirstCandidate();
    void bitSizePastedDuringARunEndsItAtTheNextCandidate_data();
    void bitSizePastedDuringARunEndsItAtTheNextCandidate();
    void longDigitTextsAreServed_data();
    void longDigitTextsAreServed();
    void stopEndsEveryEndlessRunWithinOneCandidate_data();
    void stopEndsEveryEndlessRunWithinOneCandidate();

private:
    // Goes through Paste for all three fields because typed keys would pass the digit filter,
    // which drops the very characters some rows are about.
    void Fill(const QString& bits, const QString& r, const QString& s) {
        Paste(form_->Edit1, bits);
        Paste(form_->Edit3, r);
        Paste(form_->Edit4, s);
    }
    void ExpectStopThenAGoodRunToWork();
};

// Last part of the tests in which a run ends with a message. Such a run still needs "Стоп!": the
// click has to bring the buttons back to idle, and after that an ordinary run has to succeed in
// the same window.
void HostileInputTest::ExpectStopThenAGoodRunToWork() {
    Click(form_->Button1);
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());

    // R = 24 and S = 1 give P = 24 * 10007 + 1 = 240169, which is prime, so this run ends by
    // itself with known boxes.
    Fill("10", "24", "1");
    Click(form_->Button2);
    QCOMPARE(Boxes(), QStringList({kY, kY, "240169"}));
    // The one message is that of the failed run before; the good run must not add another.
    QCOMPARE(errors_->Messages().size(), 1);
}

void HostileInputTest::pastedNonDigitsAreRefusedAtStart_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    // Object names paired with the words used in the row tags, giving tags such as "bit size with
    // letters".
    const std::pair<const char*, const char*> inputs[] = {
        {"Edit1", "bit size"}, {"Edit3", "R"}, {"Edit4", "S"}};
    const std::pair<const char*, QString> texts[] = {
        {"letters", "12ab"}, {"blanks", " 1 2 "}, {"a minus sign", "-12"}, {"a plus sign", "+12"}};
    // Crosses three inputs with four texts, so each field is tried with each kind of non-digit.
    for (const auto& [input, role] : inputs) {
        for (const auto& [what, text] : texts) {
            QTest::addRow("%s with %s", role, what) << QString::fromLatin1(input) << text;
        }
    }
}

void HostileInputTest::pastedNonDigitsAreRefusedAtStart() {
    QFETCH(QString, input);
    QFETCH(QString, text);
    // Starts from values that would succeed, so the one field overwritten below is the only
    // possible reason for a refusal.
    Fill("10", "24", "1");
    QLineEdit* const edit = form_->findChild<QLineEdit*>(input);
    Paste(edit, text);
    // Makes sure the paste got in unfiltered. If characters had been dropped, the click below
    // would test a different text from the one in the row.
    QCOMPARE(edit->text(), text);

    // The earlier contents of the window have to survive the refused click, so the check
    // afterwards looks for them and for exactly one message.
    ClickGenerateOverMarks();

    ExpectIdleWithEarlierResults(kMarkedProgress, {NotAnInteger(text)});
}

// R is not a column: the test uses 24 throughout, which succeeds with S = 1 and a valid bit size.
// The limit on S follows from the 14 bits of Y: 14 * 4755142361 = 66571993054 still fits into
// 66571993057 bits, while 14 * 4755142362 = 66571993068 does not.
void HostileInputTest::unservableInputEndsTheRunAtItsFirstCandidate_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("message");
    // Used once as bit size and once as S. As bit size it fails to convert to an integer; as S it
    // is read as a number and then found too large.
    const QString thirtyDigits = QStringLiteral("123456789012345678901234567890");
    QTest::newRow("bit size 0") << "0"
                                << "1"
                                << "Bit size 0 is too small: the bit size must be at least 2.";
    QTest::newRow("bit size 1") << "1"
                                << "1"
                                << "Bit size 1 is too small: the bit size must be at least 2.";
    QTest::newRow("bit size one above the largest served") << "16385"
                                                           << "1" << TooLarge("16385");
    // The largest signed 32-bit integer still converts, so it gets the range message; one more, in
    // the next row, no longer converts and gets the conversion message.
    QTest::newRow("bit size 2^31 - 1") << "2147483647"
                                       << "1" << TooLarge("2147483647");
    QTest::newRow("bit size 2^31") << "2147483648"
                                   << "1" << NotAnInteger("2147483648");
    QTest::newRow("bit size of 30 digits") << thirtyDigits << "1" << NotAnInteger(thirtyDigits);
    // 14 * S bits must fit 31 * (2^31 - 1) bits, a digit count of 32 bits: S <= 4755142361.
    QTest::newRow("S one above the largest Y^S for a 14-bit Y") << "10"
                                                                << "4755142362" << kYPowerSTooLong;
    QTest::newRow("S of 30 digits") << "10" << thirtyDigits << kYPowerSTooLong;
    // A 9 followed by 299 zeros, 300 digits in all. It has to give the same message as the S that
    // is only one too large.
    QTest::newRow("S of 300 digits") << "10"
                                     << "9" + Repeated(299, '0') << kYPowerSTooLong;
}

// These texts hold only digits, so the start accepts them and the run itself has to report the
// problem, unlike the non-digits that are refused at the click.
void HostileInputTest::unservableInputEndsTheRunAtItsFirstCandidate() {
    QFETCH(QString, bits);
    QFETCH(QString, s);
    QFETCH(QString, message);
    Fill(bits, "24", s);

    Click(form_->Button2);

    ExpectRunEndedBeforeItsBases(message);
    // A failed check inside a helper returns from the helper only, so the test has to ask before
    // it goes on with a window in an unexpected state.
    if (QTest::currentTestFailed()) return;
    ExpectStopThenAGoodRunToWork();
}

// The texts are pasted into the bit size field only, while a run started with valid values is
// under way.
void HostileInputTest::bitSizePastedDuringARunEndsItAtTheNextCandidate_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("message");
    // Text that does not convert gets the same message during a run as it does at the start.
    QTest::newRow("letters") << "1x" << NotAnInteger("1x");
    // Only the start refuses non-digits; during the run the text converts as an integer.
    QTest::newRow("a minus sign") << "-10"
                                  << "Bit size -10 is too small: the bit size must be at least 2.";
    QTest::newRow("2^31 - 1") << "2147483647" << TooLarge("2147483647");
}

// R = 2 never succeeds at bit size 10; the new bit size is read at the second candidate.
void HostileInputTest::bitSizePastedDuringARunEndsItAtTheNextCandidate() {
    QFETCH(QString, bits);
    QFETCH(QString, message);
    // P = 2 * 10007 + 1 = 20015 = 5 * 4003 is composite and Y is the same each time, so the run is
    // certain to reach a second candidate.
    Fill("10", "2", "1");

    // The single step is carried out from inside the run. The lambda refers to the local bits,
    // which outlives the call because the outcome is returned only when the run is over.
    const ScriptOutcome outcome = ClickGenerateDuring(*form_, {[&] { Paste(form_->Edit1, bits); }});

    QVERIFY(!outcome.overran);
    ExpectRunEndedBeforeItsBases(message);
    if (QTest::currentTestFailed()) return;
    ExpectStopThenAGoodRunToWork();
}

// The expected Y^S and P are computed with GMP, independently of the arithmetic under test. Rows
// with leading zeros must give the same result as the short number.
void HostileInputTest::longDigitTextsAreServed_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("ys");
    QTest::addColumn<QString>("p");
    const mpz_class y(10007);
    // The multipliers are searched for, not written out, so that P is a probable prime and the run
    // ends at its first candidate. The search starts at a fixed number, so each run of the test
    // uses the same R.
    const mpz_class r30 = EvenMultiplierGivingAPrime(30, y);
    const mpz_class r300 = EvenMultiplierGivingAPrime(300, y);
    // For S = 0 the factor Y^S is 1, so the search looks for an even R with R + 1 prime.
    const mpz_class r300ForP = EvenMultiplierGivingAPrime(300, 1);
    QTest::newRow("R of 30 digits") << "10" << Text(r30) << "1" << kY << Text(r30 * y + 1);
    QTest::newRow("R of 300 digits") << "10" << Text(r300) << "1" << kY << Text(r300 * y + 1);
    QTest::newRow("R of 300 digits, S 0: P = R + 1") << "10" << Text(r300ForP) << "0"
                                                     << "1" << Text(r300ForP + 1);
    // 298 zeros and "24" make 300 characters with the value 24, hence the P of the short form,
    // 240169.
    QTest::newRow("R of 300 characters, leading zeros before 24")
        << "10" << Repeated(298, '0') + "24"
        << "1" << kY << "240169";
    QTest::newRow("S of 300 characters, leading zeros before 1")
        << "10"
        << "24" << Repeated(299, '0') + "1" << kY << "240169";
    // 28 zeros and "10" make 30 characters. The value still fits an integer, unlike the 30
    // significant digits that are refused as a bit size above.
    QTest::newRow("bit size of 30 characters, leading zeros before 10") << Repeated(28, '0') + "10"
                                                                        << "24"
                                                                        << "1" << kY << "240169";
}

void HostileInputTest::longDigitTextsAreServed() {
    QFETCH(QString, bits);
    QFETCH(QString, r);
    QFETCH(QString, s);
    QFETCH(QString, ys);
    QFETCH(QString, p);
    Fill(bits, r, s);

    Click(form_->Button2);

    // Compared before the boxes, so that an unexpected message is reported by its text and not as
    // empty or old results.
    QCOMPARE(errors_->Messages(), QStringList());
    // The boxes come in the order Y, Y^S, P.
    QCOMPARE(Boxes(), QStringList({kY, ys, p}));
    QVERIFY(form_->Button2->isEnabled());
    // A prime P passes all five bases, which leaves the bar at its maximum.
    QCOMPARE(form_->ProgressBar1->value(), 5);
}

// The stopAt values cover all remainders from 0 to 5 modulo 6, so "Стоп!" is pressed at each
// processing point of a candidate, in some rows during the first candidate and in others during a
// later one.
void HostileInputTest::stopEndsEveryEndlessRunWithinOneCandidate_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("stopAt");  // the processing point of "Стоп!", six per candidate
    // 10^299 + 1 is odd and has 300 digits. Odd times odd plus 1 is even, so P cannot be prime.
    const QString oddR300 = Text(PowerOfTen(299) + 1);
    QTest::newRow("R 2, bit size 10: P = 20015 = 5*4003") << "10"
                                                          << "2"
                                                          << "1" << 8;
    QTest::newRow("R odd: P is even") << "10"
                                      << "3"
                                      << "1" << 9;
    QTest::newRow("R odd of 300 digits: P is even") << "10" << oddR300 << "1" << 7;
    QTest::newRow("R 0: P = 1") << "10"
                                << "0"
                                << "1" << 11;
    QTest::newRow("R 0, S 0: P = 1") << "10"
                                     << "0"
                                     << "0" << 6;
    QTest::newRow("R 1, S 0: P = 2") << "10"
                                     << "1"
                                     << "0" << 10;
    // P = 3 here, like P = 2 and P = 5 in the neighbouring rows, is prime, yet these runs too are
    // expected to go on until they are stopped.
    QTest::newRow("R 2, S 0: P = 3") << "10"
                                     << "2"
                                     << "0" << 2;
    QTest::newRow("R 3, S 0: P = 4") << "10"
                                     << "3"
                                     << "0" << 5;
    QTest::newRow("R 4, S 0: P = 5") << "10"
                                     << "4"
                                     << "0" << 3;
    // Bit size 2 gives the same Y as bit size 10, so P is again 20015. Stopping at point 12 falls
    // on the start of the third candidate.
    QTest::newRow("R 2, bit size 2") << "2"
                                     << "2"
                                     << "1" << 12;
}

// After "Стоп!" the run finishes the candidate under test, whose remaining processing points are
// the rest of its five bases and the one after its rejection, and then ends.
void HostileInputTest::stopEndsEveryEndlessRunWithinOneCandidate() {
    QFETCH(QString, bits);
    QFETCH(QString, r);
    QFETCH(QString, s);
    QFETCH(int, stopAt);
    Fill(bits, r, s);

    std::vector<ScriptStep> steps = WaitsThenStop(*form_, stopAt);
    // Twelve more waits are two candidates' worth. At most five are needed, so a run that goes on
    // too long shows up in the count of steps done.
    steps.insert(steps.end(), 12, kWait);
    const ScriptOutcome outcome = ClickGenerateDuring(*form_, steps);

    QVERIFY(!outcome.overran);
    // The stop is step stopAt + 1, and what follows must just fill up the candidate. With stopAt =
    // 8, 8 % 6 = 2, so 5 - 2 = 3 steps remain and 9 + 3 = 12 steps make two whole candidates.
    QCOMPARE(outcome.stepsDone - (stopAt + 1), 5 - stopAt % 6);
    // The bar stands at 5 because the last candidate went through all its bases. No message is
    // expected for a run that was stopped.
    ExpectIdleWithEarlierResults(5);
}

// The test class is declared in a source file, so its moc output has to be included here, after
// the full declaration.
FGINT_GUI_TEST_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
