// The three digit-only inputs: what typing, editing keys, shortcuts and pasting do to their text.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTestEventList>

#include <algorithm>
#include <memory>

#include "Application.h"
#include "GuiTesting.h"
#include "Unit1.h"

namespace {

// Typing a character that QTest's Latin-1 key clicks cannot express.
class TypedCharacter : public QTestEvent {
public:
    explicit TypedCharacter(QChar character) : character_(character) {}
    void simulate(QWidget* widget) override {
        // Qt's key codes for letters are those of the capitals, while the text keeps the typed
        // case: for "я" the key is that of "Я" and the text is "я". The filter can only judge the
        // character if the text is sent along.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character_.toUpper().unicode()),
                            QString(character_), Qt::NoModifier);
    }
    // A QTestEventList copies itself by cloning its events, and the lists here are copied into the
    // cases and again into the test data.
    QTestEvent* clone() const override { return new TypedCharacter(*this); }

private:
    QChar character_;
};

// Opens the input's own context menu with a right click and chooses Paste in it.
void PasteFromContextMenu(QLineEdit* input) {
    // The event needs the point twice, in the widget's own coordinates and in those of the screen.
    const QPoint middle = input->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, middle, input->mapToGlobal(middle));
    QApplication::sendEvent(input, &rightClick);
    // The event is delivered before sendEvent returns and the menu opens without blocking, so it
    // is already the active popup here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    const QList<QAction*> actions = menu->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        // Compares only the beginning, because the action's text may go on with its shortcut.
        return action->text().startsWith(QLatin1String("&Paste"));
    });
    QVERIFY(paste != actions.end());
    (*paste)->trigger();
    // Triggering an action from code does not close the menu, and an open popup would be in the
    // way of the next row.
    menu->close();
}

}  // namespace

// All rows share one window, so each test sets the text, the focus and, where it matters, the
// clipboard itself before it acts.
class InputFilterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Built here and not with the test object, since a widget can only be created once the
        // application object exists.
        form_ = std::make_unique<TForm1>();
        form_->show();
    }
    void keyStrokes_data();
    void keyStrokes();
    void contextMenuPasteIsNotFiltered_data();
    void contextMenuPasteIsNotFiltered();
    void longPasteIsKeptWhole();
    void keyPressHandlerMayReplaceTheCharacter();

private:
    // Finds the input by its object name, which lets the data rows name it as text.
    QLineEdit* Input(const QString& name) { return form_->findChild<QLineEdit*>(name); }
    std::unique_ptr<TForm1> form_;
};

void InputFilterTest::keyStrokes_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("before");  // text before the strokes, caret at its end
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QTestEventList>("strokes");
    QTest::addColumn<QString>("after");

    // One filter case without its input; the loop at the end adds each case for all three inputs.
    struct Case {
        const char* name;
        QString before;
        QString clipboard;
        QTestEventList strokes;
        QString after;
    };
    // Turns a string into one key click per character, for characters within Latin-1.
    const auto typed = [](const char* text) {
        QTestEventList strokes;
        strokes.addKeyClicks(QString::fromUtf8(text));
        return strokes;
    };
    // For keys that carry no character or need a modifier, as pairs clicked in the given order.
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList strokes;
        for (const auto& [key, modifiers] : list) strokes.addKeyClick(key, modifiers);
        return strokes;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTestEventList cyrillic;
    // The list takes ownership of the new events and deletes them.
    for (const QChar letter : QStringLiteral("яЖ")) cyrillic.append(new TypedCharacter(letter));
    // The caret starts at the end of the text before. For "Delete removes the selection", Left
    // puts it between 2 and 3, Shift+Home selects "12", and Delete leaves "3". For the arrow keys,
    // Left in "13" puts it before the 3, so the 2 gives "123". Shift+Insert after "1" with "-2x"
    // in the clipboard gives "1-2x".
    const Case cases[] = {
        {"digits are inserted at the caret", "", "", typed("0123456789"), "0123456789"},
        {"letters, minus, plus, space and punctuation are discarded", "7", "", typed("a-+ Z.,"),
         "7"},
        {"Cyrillic letters are discarded", "7", "", cyrillic, "7"},
        {"digits among other characters get through alone", "", "", typed("1a2-3 4"), "1234"},
        {"Backspace does nothing", "123", "", keys({{Qt::Key_Backspace, none}}), "123"},
        {"Enter, Escape and Tab insert nothing", "12", "",
         keys({{Qt::Key_Return, none}, {Qt::Key_Escape, none}}), "12"},
        {"Delete removes the character after the caret", "123", "",
         keys({{Qt::Key_Home, none}, {Qt::Key_Delete, none}}), "23"},
        {"Delete removes the selection", "123", "",
         keys({{Qt::Key_Left, none}, {Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_Delete, none}}),
         "3"},
        {"arrow keys move the caret for the next digit", "13", "",
         keys({{Qt::Key_Left, none}, {Qt::Key_2, none}}), "123"},
        {"Ctrl+V pastes nothing", "1", "99", keys({{Qt::Key_V, Qt::ControlModifier}}), "1"},
        {"Ctrl+X cuts nothing", "12", "",
         keys({{Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_X, Qt::ControlModifier}}), "12"},
        {"Ctrl+Z undoes nothing", "", "",
         keys({{Qt::Key_4, none}, {Qt::Key_Z, Qt::ControlModifier}}), "4"},
        {"Shift+Insert pastes the clipboard unfiltered", "1", "-2x",
         keys({{Qt::Key_Insert, Qt::ShiftModifier}}), "1-2x"},
    };
    for (const char* input : {"Edit1", "Edit3", "Edit4"}) {
        for (const Case& c : cases) {
            QTest::addRow("%s: %s", input, c.name)
                << QString::fromLatin1(input) << c.before << c.clipboard << c.strokes << c.after;
        }
    }
}

void InputFilterTest::keyStrokes() {
    QFETCH(QString, input);
    QFETCH(QString, before);
    QFETCH(QString, clipboard);
    QFETCH(QTestEventList, strokes);
    QFETCH(QString, after);

    QLineEdit* edit = Input(input);
    // setText leaves the caret at the end, which the cases count on.
    edit->setText(before);
    edit->setFocus();
    // Set in each row, even when empty, so that text from an earlier row cannot be pasted by this
    // one.
    QApplication::clipboard()->setText(clipboard);
    strokes.simulate(edit);
    QCOMPARE(edit->text(), after);
}

void InputFilterTest::contextMenuPasteIsNotFiltered_data() {
    QTest::addColumn<QString>("input");
    for (const char* input : {"Edit1", "Edit3", "Edit4"}) QTest::newRow(input) << input;
}

// The pasted text starts with a blank and ends with a letter, so filtering or trimming would show:
// "5" followed by " 6a" must read "5 6a".
void InputFilterTest::contextMenuPasteIsNotFiltered() {
    QFETCH(QString, input);
    QLineEdit* edit = Input(input);
    edit->setText("5");
    edit->setFocus();
    QApplication::clipboard()->setText(" 6a");
    PasteFromContextMenu(edit);
    QCOMPARE(edit->text(), QString("5 6a"));
}

void InputFilterTest::longPasteIsKeptWhole() {
    // A QLineEdit keeps at most 32767 characters unless told otherwise, so 100000 digits come
    // through whole only if the window has raised that limit.
    const QString digits(100000, u'7');
    QApplication::clipboard()->setText(digits);
    for (QLineEdit* edit : {form_->Edit1, form_->Edit3, form_->Edit4}) {
        edit->clear();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit->text(), digits);
    }
}

// The binding under the three filters inserts whatever character its handler leaves in Key.
void InputFilterTest::keyPressHandlerMayReplaceTheCharacter() {
    // A plain input with its own handler, so that the binding is tested without the window's digit
    // filter.
    QLineEdit edit;
    // The handler gets the character by reference, and what it leaves there is what the input goes
    // on with.
    BindKeyPress(&edit, [](QObject*, char& key) {
        if (key == '\x08') key = '#';
    });
    // "a" and "b" pass unchanged. Backspace reaches the handler as character 8 and leaves it as
    // '#', so nothing is deleted and the result is "ab#".
    QTest::keyClicks(&edit, "ab");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("ab#"));
}

FGINT_GUI_TEST_MAIN(InputFilterTest)
#include "InputFilterTest.moc"
