/*
 * Paints a one-pixel bevelled frame with a centred single-line caption. The setters store the new
 * state and ask Qt for a repaint, and the paint handler draws from that state and the widget's
 * palette.
 */
#include "qt/PanelWidget.h"

#include <QPainter>

namespace isdnta::qt {

PanelWidget::PanelWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void PanelWidget::setCaption(const QString& caption) {
    // An unchanged caption costs no repaint, so callers may set it as often as they like.
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void PanelWidget::setBevel(Bevel bevel) {
    if (bevel == bevel_)
        return;
    bevel_ = bevel;
    update();
}

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor& topLeft = bevel_ == Bevel::Raised ? light : dark;
    const QColor& bottomRight = bevel_ == Bevel::Raised ? dark : light;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so this colour takes the top right and bottom left corner pixels that both
    // pairs share.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (caption_.isEmpty())
        return;
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

}  // namespace isdnta::qt
