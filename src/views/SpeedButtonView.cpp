/*
 * Shows a tool button whose icon is chosen once, from the design, while its text follows the
 * control. Clicks reach the control through input().
 */
#include "views/SpeedButtonView.h"

#include <QStyle>
#include <QToolButton>

namespace isdnta::qt {

SpeedButtonView::SpeedButtonView(Control& control, QWidget* parent)
    : ControlView(control, new QToolButton(parent)), button_(static_cast<QToolButton*>(widget())) {
    applyFont(button_);
    // The icons come from the button's current style, so no image files are needed; Glyph::None
    // leaves the button with text alone.
    switch (control.design().glyph) {
        case Glyph::Detect:
            button_->setIcon(button_->style()->standardIcon(QStyle::SP_BrowserReload));
            break;
        case Glyph::OpenFile:
            button_->setIcon(button_->style()->standardIcon(QStyle::SP_DirOpenIcon));
            break;
        case Glyph::None:
            break;
    }
    QObject::connect(button_, &QToolButton::clicked, this,
                     [this] { input([this] { this->control().userClick(); }); });
}

void SpeedButtonView::show(Prop p) {
    if (p == Prop::Text)
        button_->setText(QString::fromStdString(control().Text()));
}

}  // namespace isdnta::qt
