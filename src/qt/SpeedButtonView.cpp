#include "qt/SpeedButtonView.h"

#include <QToolButton>

namespace isdnta::qt {

SpeedButtonView::SpeedButtonView(Control& control, QWidget* parent)
    : ControlView(control, new QToolButton(parent)), button_(static_cast<QToolButton*>(widget())) {
    applyFont(button_);
    QObject::connect(button_, &QToolButton::clicked, this,
                     [this] { input([this] { this->control().userClick(); }); });
}

// Reacts to Text alone; a change of another property has no effect here.
void SpeedButtonView::show(Prop p) {
    if (p == Prop::Text)
        button_->setText(QString::fromStdString(control().Text()));
}

}  // namespace isdnta::qt
