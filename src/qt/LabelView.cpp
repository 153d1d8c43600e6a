#include "qt/LabelView.h"

#include <QLabel>

namespace isdnta::qt {

LabelView::LabelView(Control& control, QWidget* parent)
    : ControlView(control, new QLabel(parent)), label_(static_cast<QLabel*>(widget())) {
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyFont(label_);
    watchMouse(label_);
}

void LabelView::show(Prop p) {
    if (p != Prop::Text)
        return;
    label_->setText(QString::fromStdString(control().Text()));
    applyPlacement();
}

QRect LabelView::placement() const {
    QRect r = ControlView::placement();
    const int textWidth = label_->fontMetrics().horizontalAdvance(label_->text()) + 1;
    if (textWidth > r.width())
        r.setWidth(textWidth);
    return r;
}

}  // namespace isdnta::qt
