// The main window as laid out: components, captions that fit, window settings, the state at
// start, the focus cycle and the keys that click a focused button.
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "Application.h"
#include "GuiTesting.h"
#include "Unit1.h"

// The slots share the window and run in the order of their declaration, so a test that needs the
// untouched state has to stand early or rely on the others putting things back.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // One window serves every test; none leaves it changed.
    void initTestCase() {
        form_ = std::make_unique<TForm1>();
        form_->show();
        form_->activateWindow();  // there may be no window manager to do it
        // Only an active window has a focus widget, so without this wait the focus tests could
        // read null.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    // Destroys the window at the end of the tests, without leaving it to the destructor of the
    // test object.
    void cleanupTestCase() { form_.reset(); }

    // Has to be the first test, because later ones move the focus.
    void focusStartsOnExit() { QCOMPARE(QApplication::focusWidget(), form_->Button11); }
    void componentsAreWhereTheLayoutPutsThem_data();
    void componentsAreWhereTheLayoutPutsThem();
    void everyCaptionFitsItsPlace();
    void windowIsFixedWithoutMaximise();
    void outputBoxesAreReadOnlyWrappingAndUnscrolled();
    void startsIdleAndEmpty();
    void focusCycles_data();
    void focusCycles();
    void keyClicksTheFocusedButton_data();
    void keyClicksTheFocusedButton();

private:
    std::unique_ptr<TForm1> form_;
};

// Each row gives a component's parent, position and size in the parent's coordinates, caption and
// font.
void WindowTest::componentsAreWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");  // width 0: a label that sizes itself to its caption
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    // Most components use the plain 11-pixel font, so rows name size and weight only where they
    // differ.
    const auto row = [](const char* name, const char* parent, QRect place, const QString& caption,
                        int pixelSize = 11, bool bold = false) {
        // The name serves as the row's tag and, in the test, as the object name to look for, so it
        // has to match exactly.
        QTest::newRow(name) << QString::fromLatin1(parent) << place << caption << pixelSize << bold;
    };
    row("Panel1", "Form1", {9, 16, 168, 33}, "");
    row("Label4", "Panel1", {8, 12, 0, 0}, "Размер Y в битах: ");
    row("Edit1", "Panel1", {112, 8, 49, 21}, "");
    row("Panel2", "Form1", {192, 16, 105, 33}, "");
    row("Label6", "Panel2", {19, 8, 0, 0}, "R = ");
    row("Edit3", "Panel2", {48, 8, 49, 21}, "");
    row("Panel3", "Form1", {312, 16, 97, 33}, "");
    row("Label7", "Panel3", {16, 8, 0, 0}, "S = ");
    row("Edit4", "Panel3", {40, 8, 49, 21}, "");
    row("Label5", "Form1", {15, 60, 0, 0}, "P=R*(Y^S)+1", 16, true);
    row("Button2", "Form1", {192, 64, 121, 25}, "Генерировать P");
    row("Button1", "Form1", {336, 64, 75, 25}, "Стоп!");
    row("ProgressBar1", "Form1", {8, 104, 401, 17}, "");
    row("Label2", "Form1", {16, 133, 0, 0}, "P", 16, true);
    row("Memo2", "Form1", {48, 136, 361, 41}, "");
    // Unlike the other labels this one has a fixed size, so its whole rectangle is compared.
    row("Label1", "Form1", {16, 192, 17, 17}, "Y", 16, true);
    row("Memo1", "Form1", {48, 192, 361, 17}, "");
    row("Label10", "Form1", {16, 233, 0, 0}, "Y^S", 13, true);
    row("Memo8", "Form1", {48, 232, 361, 33}, "");
    // An empty caption for a label means that its text is not compared here. That this label does
    // have text is checked with the window settings.
    row("Label26", "Form1", {16, 280, 0, 0}, "", 11, true);  // a notice of our own
    row("Button11", "Form1", {336, 272, 75, 25}, "Выход");
}

void WindowTest::componentsAreWhereTheLayoutPutsThem() {
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const auto* component = form_->findChild<QWidget*>(name);
    QVERIFY(component != nullptr);
    // The place is relative to the parent, so a component under the wrong parent could have the
    // right numbers and still be elsewhere.
    QCOMPARE(component->parentWidget()->objectName(), parent);
    // A label that sizes itself depends on the font in use, so only its top left corner can be
    // fixed.
    if (place.width() == 0) {
        QCOMPARE(component->pos(), place.topLeft());
    } else {
        QCOMPARE(component->geometry(), place);
    }
    // Captions are compared for labels and buttons only; panels, inputs and the bar have no
    // caption to compare.
    if (const auto* label = qobject_cast<const QLabel*>(component)) {
        if (!caption.isEmpty()) QCOMPARE(label->text(), caption);
    } else if (const auto* button = qobject_cast<const QPushButton*>(component)) {
        QCOMPARE(button->text(), caption);
    }
    // pixelSize gives -1 for a font set in points, so this also requires that the size was set in
    // pixels.
    QCOMPARE(component->font().pixelSize(), pixelSize);
    QCOMPARE(component->font().bold(), bold);
}

// Every caption is drawn whole inside its own place, inside its parent, over no other component.
void WindowTest::everyCaptionFitsItsPlace() {
    for (const QLabel* label : form_->findChildren<QLabel*>()) {
        // The ink of the caption, drawn left-aligned and centred vertically as a label draws it.
        const QFontMetrics metrics = label->fontMetrics();
        // The line of text is centred in the label, and its baseline lies one ascent below the top
        // of the line. With a label 17 high, a line of 13 and an ascent of 10, this gives (17 -
        // 13) / 2 + 10 = 12.
        const int baseline = (label->height() - metrics.height()) / 2 + metrics.ascent();
        // The tight rectangle is measured from the baseline, with negative y above it, so it has
        // to be moved down to be comparable with the label's own rectangle.
        const QRect ink = metrics.tightBoundingRect(label->text()).translated(0, baseline);
        QVERIFY2(label->rect().contains(ink), qPrintable(QString("%1: ink %2,%3 %4x%5 in %6x%7")
                                                             .arg(label->objectName())
                                                             .arg(ink.x())
                                                             .arg(ink.y())
                                                             .arg(ink.width())
                                                             .arg(ink.height())
                                                             .arg(label->width())
                                                             .arg(label->height())));
        // The geometry is in the parent's coordinates, and so is compared with the parent's
        // rectangle and not with the window's.
        QVERIFY2(label->parentWidget()->rect().contains(label->geometry()),
                 qPrintable(label->objectName()));
        // Only direct children share the label's coordinate system; deeper widgets would be
        // compared with numbers of another origin.
        for (const QWidget* sibling :
             label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A label intersects itself, so it is left out of the comparison.
            QVERIFY2(sibling == label || !sibling->geometry().intersects(label->geometry()),
                     qPrintable(label->objectName() + " overlaps " + sibling->objectName()));
        }
    }
    for (const QPushButton* button : form_->findChildren<QPushButton*>()) {
        constexpr int kMargins = 2 * 6;  // bevel and breathing space on both sides
        // The caption may take the width less 12 pixels: at most 63 in a button 75 wide.
        QVERIFY2(
            button->fontMetrics().horizontalAdvance(button->text()) + kMargins <= button->width(),
            qPrintable(button->objectName()));
    }
    // The metric-close stand-in for "MS Sans Serif" is the one in use.
    const QString family = QFontInfo(form_->font()).family();
    // QFontInfo tells which font is really used, while the form's own font would only repeat the
    // name that was asked for. Other families have other widths, and the caption checks above
    // would then measure something else.
    QVERIFY2(family == "MS Sans Serif" || family == "Liberation Sans", qPrintable(family));
}

void WindowTest::windowIsFixedWithoutMaximise() {
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    QCOMPARE(form_->minimumSize(), QSize(417, 305));
    QCOMPARE(form_->maximumSize(), QSize(417, 305));
    QCOMPARE(form_->pos(), QPoint(193, 117));
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!form_->windowTitle().isEmpty());
    const QList<QSize> iconSizes = form_->windowIcon().availableSizes();
    // The icon must hold each of these sizes itself, so that none has to be scaled from another.
    for (const int size : {16, 24, 32, 48, 128}) QVERIFY(iconSizes.contains(QSize(size, size)));
    // The label stands out as inactive but still has to show some text.
    QVERIFY(!form_->Label26->isEnabled());
    QVERIFY(!form_->Label26->text().isEmpty());
    QCOMPARE(form_->palette().color(form_->backgroundRole()),
             form_->palette().color(QPalette::Button));
}

void WindowTest::outputBoxesAreReadOnlyWrappingAndUnscrolled() {
    for (QPlainTextEdit* box : {form_->Memo1, form_->Memo8, form_->Memo2}) {
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The background of a text box is painted by its viewport, so that is the palette to look
        // at.
        QCOMPARE(box->viewport()->palette().color(QPalette::Base),
                 form_->palette().color(QPalette::Button));
        box->setFocus();
        // A read-only box still takes the focus, so the digits do arrive and must be ignored. The
        // box is expected to be empty before as well, which holds because no test in this class
        // fills it.
        QTest::keyClicks(box, "12");
        QCOMPARE(box->toPlainText(), QString());
    }
    // One line of digits in the Y box is drawn whole: its height fits the box's inside.
    const QFontMetrics metrics = form_->Memo1->fontMetrics();
    // contentsRect leaves out the frame, so this is the height that is left for the text in a box
    // only 17 pixels high.
    QVERIFY(form_->Memo1->contentsRect().height() >= metrics.height());
}

// Reads the state of the shared window, so it holds only as long as no earlier test has left text
// in it or started a run.
void WindowTest::startsIdleAndEmpty() {
    for (const QLineEdit* input : {form_->Edit1, form_->Edit3, form_->Edit4}) {
        QVERIFY(input->text().isEmpty());
        QVERIFY(input->isEnabled());
    }
    for (const QPlainTextEdit* box : {form_->Memo1, form_->Memo8, form_->Memo2}) {
        QVERIFY(box->toPlainText().isEmpty());
    }
    QVERIFY(form_->Button2->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
    QCOMPARE(form_->ProgressBar1->minimum(), 0);
    // The bar has one step for each of the five bases a candidate is tested with.
    QCOMPARE(form_->ProgressBar1->maximum(), 5);
    QCOMPARE(form_->ProgressBar1->value(), 0);
}

void WindowTest::focusCycles_data() {
    QTest::addColumn<bool>("stopEnabled");
    QTest::addColumn<QStringList>("cycle");
    // The order in which Tab visits the components after "Выход"; it is not their order on the
    // screen.
    const QStringList common = {"Memo1", "Memo8", "Button2", "Edit1", "Edit3", "Edit4", "Memo2"};
    // Tab passes over a disabled button, so the cycle is shorter by "Стоп!".
    QTest::newRow("Стоп! disabled") << false << (common + QStringList{"Button11"});
    QTest::newRow("Стоп! enabled") << true << (common + QStringList{"Button1", "Button11"});
}

void WindowTest::focusCycles() {
    QFETCH(bool, stopEnabled);
    QFETCH(QStringList, cycle);
    // The cycle is listed from the component after this one and ends with this one, so arriving
    // here again shows that it is closed.
    form_->Button11->setFocus();
    form_->Button1->setEnabled(stopEnabled);
    QStringList visited;
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        // The key goes to whichever component has the focus now, since each Tab moves it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // Put back before the comparison, because a failed QCOMPARE leaves the function at once and
    // the next tests would find the button enabled.
    form_->Button1->setEnabled(false);
    QCOMPARE(visited, cycle);
}

// The key is stored as a plain int and turned back into a Qt key in the test.
void WindowTest::keyClicksTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// A push button reacts to Space by itself, but to the two Enter keys only if it is a default or
// auto-default button, so the three keys do not take the same path.
void WindowTest::keyClicksTheFocusedButton() {
    QFETCH(int, key);
    form_->Button2->setFocus();  // with empty inputs, a click changes nothing
    QSignalSpy clicks(form_->Button2, &QPushButton::clicked);
    QTest::keyClick(form_->Button2, Qt::Key(key));
    // Exactly one click: a key that acted on both press and release would count twice.
    QCOMPARE(clicks.count(), 1);
}

FGINT_GUI_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
