// The progress bar that keeps the picture of each position must show, pixel for pixel, what a
// plain QProgressBar shows, also after whatever shapes the picture has changed.
#include <QImage>
#include <QPalette>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include <functional>

#include "CachedProgressBar.h"

// Puts a plain and a caching progress bar side by side in one window and compares their pictures
// at every position, twice. The first pass makes the caching bar draw each position; the row's
// change is then made to both bars, and the second pass fails if a picture from before the change
// still shows. The window is built anew for each data row, so no change reaches the next row.
class CachedProgressBarTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsWhatThePlainBarShows_data();
    void showsWhatThePlainBarShows();

private:
    // Both bars' pictures, as their parent paints them.
    void CompareAtEveryPosition();

    QWidget* window_ = nullptr;
    QProgressBar* plain_ = nullptr;
    CachedProgressBar* cached_ = nullptr;
};

void CachedProgressBarTest::init() {
    // The window as the main window sets it up: filled with the button colour.
    window_ = new QWidget;
    window_->setBackgroundRole(QPalette::Button);
    window_->setAutoFillBackground(true);
    window_->resize(420, 60);
    plain_ = new QProgressBar(window_);
    cached_ = new CachedProgressBar(window_);
    for (QProgressBar* bar : {plain_, static_cast<QProgressBar*>(cached_)}) {
        bar->setRange(0, 5);
        bar->setTextVisible(false);
    }
    // The bars differ only in their top edge, so equal pictures are expected; they cover rows 4 to
    // 20 and 32 to 48 of the window and never overlap.
    plain_->setGeometry(8, 4, 401, 17);
    cached_->setGeometry(8, 32, 401, 17);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

// The bars are children of the window and are deleted with it.
void CachedProgressBarTest::cleanup() { delete window_; }

void CachedProgressBarTest::CompareAtEveryPosition() {
    // The maximum is read from the bar, so the pass follows a changed range: 0 to 5 gives six
    // positions, 0 to 200 gives 201.
    for (int position = 0; position <= cached_->maximum(); ++position) {
        plain_->setValue(position);
        cached_->setValue(position);
        // Grabbing from the window includes its background wherever a bar leaves pixels unpainted.
        const QImage plain = window_->grab(plain_->geometry()).toImage();
        const QImage cached = window_->grab(cached_->geometry()).toImage();
        QVERIFY2(plain == cached, qPrintable(QStringLiteral("position %1").arg(position)));
    }
}

using Change = std::function<void(QProgressBar&)>;

void CachedProgressBarTest::showsWhatThePlainBarShows_data() {
    QTest::addColumn<Change>("change");  // made to both bars once the first pictures are kept
    QTest::newRow("nothing") << Change([](QProgressBar&) {});
    QTest::newRow("the highlight colour") << Change([](QProgressBar& bar) {
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Highlight, Qt::darkRed);
        bar.setPalette(palette);
    });
    QTest::newRow("disabled") << Change([](QProgressBar& bar) { bar.setEnabled(false); });
    QTest::newRow("a narrower bar") << Change([](QProgressBar& bar) { bar.resize(150, 17); });
    // The first pass leaves the value at 5, outside the new range, so this also resets the bar
    // before position 0 is set again.
    QTest::newRow("another range") << Change([](QProgressBar& bar) { bar.setRange(0, 3); });
    QTest::newRow("inverted") << Change([](QProgressBar& bar) { bar.setInvertedAppearance(true); });
    QTest::newRow("text shown") << Change([](QProgressBar& bar) {
        bar.setTextVisible(true);
        bar.setFormat(QStringLiteral("%v of %m"));
    });
    QTest::newRow("another text") << Change([](QProgressBar& bar) {
        bar.setTextVisible(true);
        bar.setFormat(QStringLiteral("%p%"));
        bar.setFormat(QStringLiteral("base %v"));
    });
    QTest::newRow("more positions than pictures kept")
        << Change([](QProgressBar& bar) { bar.setRange(0, 200); });
    // Both calls change the one shared parent; the second sets the same colour again.
    QTest::newRow("the window's colour") << Change([](QProgressBar& bar) {
        QPalette palette = bar.parentWidget()->palette();
        palette.setColor(QPalette::Button, Qt::darkCyan);
        bar.parentWidget()->setPalette(palette);
    });
}

void CachedProgressBarTest::showsWhatThePlainBarShows() {
    QFETCH(Change, change);
    CompareAtEveryPosition();
    change(*plain_);
    change(*cached_);
    CompareAtEveryPosition();
}

QTEST_MAIN(CachedProgressBarTest)
#include "CachedProgressBarTest.moc"
