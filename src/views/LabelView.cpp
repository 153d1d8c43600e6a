#include "views/LabelView.h"

#include <QLabel>
#include <algorithm>

namespace isdnta::qt {

namespace {

int widestLine(const QFontMetrics& m, const QString& text) {
    int w = 0;
    for (const QString& line : text.split('\n'))
        w = std::max(w, m.horizontalAdvance(line) + 1);
    return w;
}

}  // namespace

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
    QString text = QString::fromStdString(control().Text());
    // A text wider than the room to the window's edge (a path in it) is cut
    // in its middle rather than at the edge; the hint holds it whole.
    const QWidget* parent = label_->parentWidget();
    const int room = parent ? parent->width() - control().Left() - 4 : 0;
    if (room > 0 && widestLine(label_->fontMetrics(), text) > room) {
        QStringList lines = text.split('\n');
        for (QString& line : lines)
            line = label_->fontMetrics().elidedText(line, Qt::ElideMiddle, room);
        text = lines.join('\n');
    }
    label_->setText(text);
    applyPlacement();
}

QRect LabelView::placement() const {
    QRect r = ControlView::placement();
    // As wide as its text's widest line.
    const int textWidth = widestLine(label_->fontMetrics(), label_->text());
    if (textWidth > r.width())
        r.setWidth(textWidth);
    return r;
}

}  // namespace isdnta::qt
