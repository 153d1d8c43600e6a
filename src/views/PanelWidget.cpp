/*
 * Draws a bevelled panel with one line of caption, using palette colours so that it follows the
 * style and the enabled state. setCaption() only schedules a paint; the fitting to the width
 * happens in paintEvent().
 */
#include "views/PanelWidget.h"

#include <QPainter>

namespace isdnta::qt {

PanelWidget::PanelWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent() fills no background, so without this the parent would show through.
    setAutoFillBackground(true);
}

void PanelWidget::setCaption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Dark comes second and so takes the bottom-left and top-right corners, which both colours
    // touch.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (caption_.isEmpty())
        return;
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    // Too wide to centre: its beginning says most, so it starts at the left
    // and ends in an ellipsis.
    const QFontMetrics metrics = p.fontMetrics();
    // A panel 100 pixels wide leaves 98: a caption of 98 is centred, one of 99 is shortened.
    if (metrics.horizontalAdvance(caption_) > inside.width()) {
        p.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(caption_, Qt::ElideRight, inside.width()));
        return;
    }
    p.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

}  // namespace isdnta::qt
