/*
 * Binds a push button to a control: the model's text becomes the caption, and clicks pass through
 * input().
 */
#include "qt/ButtonView.h"

#include <QPushButton>

namespace isdnta::qt {

ButtonView::ButtonView(Control& control, QWidget* parent)
    : ControlView(control, new QPushButton(parent)), button_(static_cast<QPushButton*>(widget())) {
    // In a dialog, Enter would press an auto-default button that has the focus.
    button_->setAutoDefault(false);
    applyFont(button_);
    QObject::connect(button_, &QPushButton::clicked, this,
                     [this] { input([this] { this->control().userClick(); }); });
}

void ButtonView::show(Prop p) {
    if (p == Prop::Text)
        button_->setText(QString::fromStdString(control().Text()));
}

}  // namespace isdnta::qt
