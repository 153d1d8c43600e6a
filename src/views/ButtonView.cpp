/*
 * Shows a caption in one or two lines, depending on the room the button has. show() passes the
 * text through fitted(), and applyPlacement() calls show() again after the base class has set the
 * geometry, because the break depends on the button's size.
 */
#include "views/ButtonView.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <algorithm>

namespace isdnta::qt {

ButtonView::ButtonView(Control& control, QWidget* parent)
    : ControlView(control, new QPushButton(parent)), button_(static_cast<QPushButton*>(widget())) {
    button_->setAutoDefault(false);
    applyFont(button_);
    QObject::connect(button_, &QPushButton::clicked, this,
                     [this] { input([this] { this->control().userClick(); }); });
}

QString ButtonView::fitted(const QPushButton& button, const QString& caption) {
    QStyleOptionButton opt;
    opt.initFrom(&button);
    opt.text = caption;
    const QRect inside =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &opt, &button);
    const QFontMetrics m = button.fontMetrics();
    // Two lines need twice the font height: at 14 pixels a line, an inside 27 pixels high keeps
    // the caption whole, 28 lets it break.
    if (caption.contains('\n') || m.horizontalAdvance(caption) <= inside.width() ||
        2 * m.height() > inside.height())
        return caption;
    // Stays whole unless a break is narrower. At 10 pixels a character "Read all settings" is 170
    // wide; breaking gives 120, then 80, which wins.
    QString best = caption;
    int narrowest = m.horizontalAdvance(caption);
    for (qsizetype at = caption.indexOf(' '); at > 0; at = caption.indexOf(' ', at + 1)) {
        const QString first = caption.left(at), second = caption.mid(at + 1).trimmed();
        const int widest = std::max(m.horizontalAdvance(first), m.horizontalAdvance(second));
        if (widest < narrowest) {
            narrowest = widest;
            best = first + '\n' + second;
        }
    }
    return best;
}

void ButtonView::show(Prop p) {
    if (p == Prop::Text)
        button_->setText(fitted(*button_, QString::fromStdString(control().Text())));
}

void ButtonView::applyPlacement() {
    ControlView::applyPlacement();
    show(Prop::Text);
}

}  // namespace isdnta::qt
