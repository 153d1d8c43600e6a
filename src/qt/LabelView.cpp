/*
 * Shows a control's text in a QLabel, left-aligned and vertically centred, and widens the label
 * where the text needs more room than the control's own rectangle.
 */
#include "qt/LabelView.h"

#include <QLabel>
#include <algorithm>

namespace isdnta::qt {

LabelView::LabelView(Control& control, QWidget* parent)
    : ControlView(control, new QLabel(parent)), label_(static_cast<QLabel*>(widget())) {
    // Markup in a text, such as "<b>", appears as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyFont(label_);
    watchMouse(label_);
}

void LabelView::show(Prop p) {
    if (p != Prop::Text)
        return;
    // Set before the placement, since placement() measures the text the label holds.
    label_->setText(QString::fromStdString(control().Text()));
    applyPlacement();
}

QRect LabelView::placement() const {
    QRect r = ControlView::placement();
    // A label as wide as its text's widest line.
    int textWidth = 0;
    for (const QString& line : label_->text().split('\n'))
        textWidth = std::max(textWidth, label_->fontMetrics().horizontalAdvance(line) + 1);
    if (textWidth > r.width())
        r.setWidth(textWidth);
    return r;
}

}  // namespace isdnta::qt
