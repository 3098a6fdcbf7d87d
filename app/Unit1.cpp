#include "Unit1.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QTextDocument>

#include <cstddef>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "Application.h"
#include "CachedProgressBar.h"
#include "FGInt.h"
#include "GenerationRoad.h"
#include "IntegerText.h"
#include "RandomSources.h"

TForm1* Form1 = nullptr;
std::int32_t StopRequested = 0;

namespace {

// --- Layout ------------------------------------------------------------------------------------

// "MS Sans Serif" is not on Linux; Liberation Sans has Arial's metrics, close enough that every
// caption fits the place laid out for it (DejaVu Sans, fontconfig's pick, is too wide).
QFont LayoutFont(int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// A label at (left, top) sized to its caption.
QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top, const QFont& font) {
    auto* label = new QLabel(caption, parent);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    // A glyph may reach past its advance (the bold "S" of "Y^S" by a pixel): keep its ink whole.
    const int inkRight = label->fontMetrics().tightBoundingRect(caption).right();
    if (inkRight >= label->width()) label->resize(inkRight + 1, label->height());
    return label;
}

QFrame* MakePanel(QWidget* parent, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(left, top, width, height);
    return panel;
}

QLineEdit* MakeEdit(QWidget* parent, int left, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, 49, 21);
    edit->setMaxLength(std::numeric_limits<int>::max());  // R and S have no limit on their digits
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top, int width) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, 25);
    button->setAutoDefault(true);  // Enter, like Space, clicks the focused button
    return button;
}

// A read-only box on the button-face colour that wraps at its width and never scrolls.
QPlainTextEdit* MakeOutputBox(QWidget* parent, int left, int top, int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setGeometry(left, top, 361, height);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setTabChangesFocus(true);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAnywhere);  // a long number breaks at the box's edge
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->document()->setDocumentMargin(1);  // one line fits the 17-pixel box of Y
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

QIcon PadlockIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 128}) {
        icon.addFile(QStringLiteral(":/icons/padlock-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// --- The input filter and the run's steps --------------------------------------------------

void KeepDigitsOnly(char& key) {
    if (key < '0' || key > '9') key = '\0';
}

// Only pasting can bring a character other than a digit into an input; such a text is refused
// as the conversion of a text to an integer would refuse it.
void RequireDigitsOnly(const QLineEdit* input) {
    const std::string text = input->text().toStdString();
    for (const char c : text) {
        if (c < '0' || c > '9') throw ConversionError(text);
    }
}

// The window cannot respond during a candidate, whose next-prime search costs about n^4 digit
// operations: half an hour at this size, hours one doubling further. Larger sizes are refused.
constexpr std::int32_t kLargestWindowBitSize = 16384;

// The bit size n, read afresh for every candidate; the bit generator needs n >= 2.
std::int32_t ReadBitSize(const QLineEdit* input) {
    return CheckedBitSize(StrToInt(input->text().toStdString()), kLargestWindowBitSize);
}

void ReadNumber(const QLineEdit* input, TFGInt& value) {
    FGIntFromDecimalText(input->text().toStdString(), value);
}

// SearchForPrime, with the one error of the unit that the inputs can cause told in the user's
// terms: Y^S, the only value of the run that can outgrow what a number holds (2^31 - 1 digits of
// 31 bits), refused for an S that is too large.
bool SearchForPrimeForUser(const TFGInt& r, const TFGInt& s, const TSearchHooks& hooks,
                           TCandidate& found) {
    try {
        return SearchForPrime(r, s, hooks, found);
    } catch (const std::length_error&) {
        constexpr std::int64_t kLargestBits =
            std::int64_t{31} * std::numeric_limits<std::int32_t>::max();
        throw std::length_error(
            "S is too large: Y^S has about S times as many bits as Y, and a "
            "number holds at most " +
            IntToStr(kLargestBits) + " bits");
    }
}

void ShowText(QPlainTextEdit* box, const TFGInt& value) {
    std::string text;
    FGIntToDecimalText(value, text);
    box->setPlainText(QString::fromStdString(text));
    // The view keeps the scroll position of the text it held, which may lie past the end of a
    // shorter one: show the new text from its first line.
    box->verticalScrollBar()->setValue(0);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    CreateComponents();
    BindEvents();
    FormCreate(this);
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateComponents() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Генератор простых P = R·Y^S + 1 на FGInt"));
    Q_INIT_RESOURCE(icons);
    setWindowIcon(PadlockIcon());
    const QFont windowFont = LayoutFont(11, false);
    setFont(windowFont);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    move(193, 117);
    setFixedSize(417, 305);

    // Qt already draws with the style that the platform's theme names; this object stands for the
    // manifest that asks for it.
    XPManifest1 = new QObject(this);

    const QFont formulaFont = LayoutFont(16, true);

    Panel1 = MakePanel(this, 9, 16, 168, 33);
    Label4 = MakeLabel(Panel1, QStringLiteral("Размер Y в битах: "), 8, 12, windowFont);
    Edit1 = MakeEdit(Panel1, 112, 8);
    Panel2 = MakePanel(this, 192, 16, 105, 33);
    Label6 = MakeLabel(Panel2, QStringLiteral("R = "), 19, 8, windowFont);
    Edit3 = MakeEdit(Panel2, 48, 8);
    Panel3 = MakePanel(this, 312, 16, 97, 33);
    Label7 = MakeLabel(Panel3, QStringLiteral("S = "), 16, 8, windowFont);
    Edit4 = MakeEdit(Panel3, 40, 8);

    Label5 = MakeLabel(this, QStringLiteral("P=R*(Y^S)+1"), 15, 60, formulaFont);
    Button2 = MakeButton(this, QStringLiteral("Генерировать P"), 192, 64, 121);
    Button1 = MakeButton(this, QStringLiteral("Стоп!"), 336, 64, 75);
    Button1->setEnabled(false);

    ProgressBar1 = new CachedProgressBar(this);
    ProgressBar1->setGeometry(8, 104, 401, 17);
    ProgressBar1->setRange(0, kFermatBaseCount);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // The bar formats its (hidden) text at every step; in the C locale that asks no system locale.
    ProgressBar1->setLocale(QLocale::c());

    Label2 = MakeLabel(this, QStringLiteral("P"), 16, 133, formulaFont);
    Memo2 = MakeOutputBox(this, 48, 136, 41);
    Label1 = new QLabel(QStringLiteral("Y"), this);
    Label1->setFont(formulaFont);
    Label1->setGeometry(16, 192, 17, 17);
    Memo1 = MakeOutputBox(this, 48, 192, 17);
    Label10 = MakeLabel(this, QStringLiteral("Y^S"), 16, 233, LayoutFont(13, true));
    Memo8 = MakeOutputBox(this, 48, 232, 33);

    Label26 = MakeLabel(this, QStringLiteral("P проверено тестом Ферма по основаниям 2–6"), 16, 280,
                        LayoutFont(11, true));
    Label26->setEnabled(false);
    Button11 = MakeButton(this, QStringLiteral("Выход"), 336, 272, 75);

    // The designer's names, for anyone who looks the components up.
    const std::pair<QObject*, const char*> names[] = {{XPManifest1, "XPManifest1"},
                                                      {Button11, "Button11"},
                                                      {Label26, "Label26"},
                                                      {Label1, "Label1"},
                                                      {Memo1, "Memo1"},
                                                      {Label10, "Label10"},
                                                      {Memo8, "Memo8"},
                                                      {Label5, "Label5"},
                                                      {Button2, "Button2"},
                                                      {Panel1, "Panel1"},
                                                      {Label4, "Label4"},
                                                      {Panel2, "Panel2"},
                                                      {Label6, "Label6"},
                                                      {Edit1, "Edit1"},
                                                      {Edit3, "Edit3"},
                                                      {Panel3, "Panel3"},
                                                      {Label7, "Label7"},
                                                      {Edit4, "Edit4"},
                                                      {Label2, "Label2"},
                                                      {Memo2, "Memo2"},
                                                      {ProgressBar1, "ProgressBar1"},
                                                      {Button1, "Button1"}};
    for (const auto& [component, name] : names) component->setObjectName(QLatin1String(name));

    // The focus cycle; panels, labels and the progress bar take no focus.
    QWidget* const cycle[] = {Button11, Memo1, Memo8, Button2, Edit1, Edit3, Edit4, Memo2, Button1};
    for (std::size_t i = 1; i < std::size(cycle); ++i) QWidget::setTabOrder(cycle[i - 1], cycle[i]);
    Button11->setFocus();
}

void TForm1::BindEvents() {
    BindClick(Button2, [this](QObject* sender) { Button2Click(sender); });
    BindClick(Button11, [this](QObject* sender) { Button11Click(sender); });
    BindClick(Button1, [this](QObject* sender) { Button1Click(sender); });
    BindKeyPress(Edit1, [this](QObject* sender, char& key) { Edit1KeyPress(sender, key); });
    BindKeyPress(Edit3, [this](QObject* sender, char& key) { Edit3KeyPress(sender, key); });
    BindKeyPress(Edit4, [this](QObject* sender, char& key) { Edit4KeyPress(sender, key); });
}

void TForm1::FormCreate(QObject* /*Sender*/) { BlumModulusText = CreateBlumModulus(); }

void TForm1::Button2Click(QObject* /*Sender*/) {
    if (Edit1->text().isEmpty() || Edit3->text().isEmpty() || Edit4->text().isEmpty()) return;
    RequireDigitsOnly(Edit1);
    RequireDigitsOnly(Edit3);
    RequireDigitsOnly(Edit4);

    StopRequested = 0;
    Button2->setEnabled(false);
    Button1->setEnabled(true);

    TFGInt s;
    TFGInt r;
    ReadNumber(Edit4, s);
    ReadNumber(Edit3, r);

    // Each base steps the bar before its power and processes pending events after it; a rejected
    // candidate processes them once more before the next one.
    TSearchHooks hooks;
    hooks.Stopped = [] { return StopRequested == 1; };
    hooks.BitSize = [this] {
        ProgressBar1->setValue(0);
        return ReadBitSize(Edit1);
    };
    hooks.Bases.BeforeBase = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    hooks.Bases.AfterBase = [] { TApplication::ProcessMessages(); };
    hooks.Rejected = [] { TApplication::ProcessMessages(); };
    TCandidate found;
    if (SearchForPrimeForUser(r, s, hooks, found)) {
        ShowText(Memo1, found.Y);
        ShowText(Memo8, found.YPowerS);
        ShowText(Memo2, found.P);
        Button2->setEnabled(true);
    }
}

void TForm1::Button1Click(QObject* /*Sender*/) {
    StopRequested = 1;
    Button2->setEnabled(true);
    Button1->setEnabled(false);
}

void TForm1::Button11Click(QObject* /*Sender*/) { TApplication::Terminate(); }

void TForm1::Edit1KeyPress(QObject* /*Sender*/, char& Key) { KeepDigitsOnly(Key); }
void TForm1::Edit3KeyPress(QObject* /*Sender*/, char& Key) { KeepDigitsOnly(Key); }
void TForm1::Edit4KeyPress(QObject* /*Sender*/, char& Key) { KeepDigitsOnly(Key); }

void TForm1::closeEvent(QCloseEvent* event) {
    event->ignore();
    TApplication::Terminate();
}
