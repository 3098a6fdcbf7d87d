// A QProgressBar that paints each of its positions once and then only copies the picture.
//
// A run sets the position six times a candidate and QProgressBar repaints at once on every change;
// the style's drawing of the bar (antialiased rounded rectangles and gradients) then costs more
// than the arithmetic of a small candidate. A bar has few positions, so the picture of each is
// kept, together with the background it lies on, for as long as nothing else that shapes it
// (size, palette, state, style, scale, the parent's background) changes. What is on screen stays
// exactly what QProgressBar would draw.
#pragma once

#include <QBrush>
#include <QPixmap>
#include <QProgressBar>
#include <QString>
#include <QStyleOptionProgressBar>

#include <cstddef>
#include <map>
#include <utility>

class CachedProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit CachedProgressBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything but the position that the picture depends on.
    struct Look {
        QStyleOptionProgressBar option;  // with its progress cleared
        QBrush background;
        qreal scale = 1;
        const QStyle* style = nullptr;

        bool operator==(const Look& other) const;
    };

    Look CurrentLook(const QStyleOptionProgressBar& option) const;
    QPixmap Picture(const QStyleOptionProgressBar& option) const;

    using Position = std::pair<int, QString>;  // the progress and the text it gives
    static constexpr std::size_t kMostPictures = 64;

    Look look_;
    std::map<Position, QPixmap> pictures_;  // all of look_
};
