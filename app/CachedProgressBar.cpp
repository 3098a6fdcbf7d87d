#include "CachedProgressBar.h"

#include <QPainter>
#include <QStyle>

CachedProgressBar::CachedProgressBar(QWidget* parent) : QProgressBar(parent) {}

bool CachedProgressBar::Look::operator==(const Look& other) const {
    const QStyleOptionProgressBar& a = option;
    const QStyleOptionProgressBar& b = other.option;
    return a.state == b.state && a.direction == b.direction && a.rect == b.rect &&
           a.palette == b.palette && a.fontMetrics == b.fontMetrics && a.minimum == b.minimum &&
           a.maximum == b.maximum && a.textAlignment == b.textAlignment &&
           a.textVisible == b.textVisible && a.invertedAppearance == b.invertedAppearance &&
           a.bottomToTop == b.bottomToTop && background == other.background &&
           scale == other.scale && style == other.style;
}

CachedProgressBar::Look CachedProgressBar::CurrentLook(
    const QStyleOptionProgressBar& option) const {
    Look look;
    look.option = option;
    look.option.progress = 0;
    look.option.text.clear();  // follows the position
    const QWidget* under = parentWidget();
    look.background = under->palette().brush(under->backgroundRole());
    look.scale = devicePixelRatio();
    look.style = style();
    return look;
}

// The bar as the style draws it, on the parent's background as the parent paints it.
QPixmap CachedProgressBar::Picture(const QStyleOptionProgressBar& option) const {
    QPixmap picture(size() * devicePixelRatio());
    picture.setDevicePixelRatio(devicePixelRatio());
    QPainter painter(&picture);
    painter.setBrushOrigin(-pos());
    painter.fillRect(rect(), look_.background);
    painter.setBrushOrigin(0, 0);
    // What a painter on the widget itself starts with; the style draws with that pen.
    painter.setPen(palette().color(foregroundRole()));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    return picture;
}

void CachedProgressBar::paintEvent(QPaintEvent* event) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // Only a parent that fills its own background tells what lies beneath; the busy indicator
    // (no range) is animated.
    const QWidget* under = parentWidget();
    const bool knownBeneath =
        under != nullptr && (under->autoFillBackground() || under->isWindow());
    if (option.minimum == option.maximum || !knownBeneath) {
        QProgressBar::paintEvent(event);
        return;
    }
    const Look look = CurrentLook(option);
    if (!(look == look_)) {
        look_ = look;
        pictures_.clear();
    }
    const Position position{option.progress, option.text};
    auto picture = pictures_.find(position);
    if (picture == pictures_.end()) {
        if (pictures_.size() == kMostPictures) pictures_.clear();  // a bar of many positions
        picture = pictures_.emplace(position, Picture(option)).first;
    }
    QPainter(this).drawPixmap(0, 0, picture->second);
}
