#include "views/GaugeWidget.h"

#include <QPainter>
#include <algorithm>

namespace isdnta::qt {

namespace {
const QColor kNavy(0x00, 0x00, 0x80);
}

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent) {
    // It paints every pixel, so a repaint of it need not paint what lies behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GaugeWidget::setRange(int min, int max) {
    min_ = min;
    max_ = max;
    update();
}

void GaugeWidget::setValue(int value) {
    // Only the percentage is drawn: a transfer moves the value every line,
    // the picture every hundredth of the way.
    const int before = percent();
    value_ = value;
    if (percent() != before)
        update();
}

int GaugeWidget::percent(int min, int max, int value) {
    if (max <= min)
        return 0;
    const long long done = static_cast<long long>(value) - min;
    return static_cast<int>(
        std::clamp(done * 100 / (static_cast<long long>(max) - min), 0LL, 100LL));
}

void GaugeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), Qt::white);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int pct = percent();
    QRect bar = inner;
    bar.setWidth(inner.width() * pct / 100);
    p.fillRect(bar, kNavy);
    const QString text = QString::number(pct) + QLatin1Char('%');
    p.setClipRect(inner);
    p.setPen(kNavy);
    p.drawText(inner, Qt::AlignCenter, text);
    p.setClipRect(bar);
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter, text);
}

}  // namespace isdnta::qt
