// The main window: the bit size of Y, R and S as digit-only inputs, "Генерировать P" to search for
// a probable prime P = R*Y^S + 1, "Стоп!" to end the search between candidates, "Выход", the
// progress over the five Fermat bases and the three read-only boxes for Y, Y^S and P.
#pragma once

#include <QWidget>

#include <cstdint>

class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds every component, then runs FormCreate; the window is not shown.
    explicit TForm1(QWidget* parent = nullptr);
    // Clears Form1 when it names this window.
    ~TForm1() override;

    QObject* XPManifest1 = nullptr;
    QPushButton* Button11 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label10 = nullptr;
    QPlainTextEdit* Memo8 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button2 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;

    // "Генерировать P": one whole generation run; returns when it succeeds, is stopped, or fails
    // to read its inputs (ConversionError, std::out_of_range for a bit size outside 2..16384, or
    // std::length_error for an S too large for Y^S to be held).
    void Button2Click(QObject* Sender = nullptr);
    // "Выход": asks the application to terminate.
    void Button11Click(QObject* Sender = nullptr);
    // Builds the Blum modulus into BlumModulusText.
    void FormCreate(QObject* Sender = nullptr);
    // The input filters: Key passes when it is '0'..'9' and becomes '\0' (discarded) otherwise.
    void Edit1KeyPress(QObject* Sender, char& Key);
    void Edit3KeyPress(QObject* Sender, char& Key);
    void Edit4KeyPress(QObject* Sender, char& Key);
    // "Стоп!": the run in progress ends before its next candidate.
    void Button1Click(QObject* Sender = nullptr);

protected:
    // Closing the window asks the application to terminate; the window stays until the event
    // loop ends, so a run in progress keeps its window.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    void BindEvents();
};

// The main window, filled by TApplication::CreateForm; null again once that window is gone.
extern TForm1* Form1;

// 1 once "Стоп!" is pressed; a run sets it to 0 at its start and reads it before each candidate.
extern std::int32_t StopRequested;
