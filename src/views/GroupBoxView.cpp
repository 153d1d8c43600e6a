#include "views/GroupBoxView.h"

#include <QGroupBox>

namespace isdnta::qt {

GroupBoxView::GroupBoxView(Control& control, QWidget* parent)
    : ControlView(control, new QGroupBox(parent)), box_(static_cast<QGroupBox*>(widget())) {
    // A group box hides what lies under it (the POTS panel covers its page).
    box_->setAutoFillBackground(true);
    applyFont(box_);
    watchMouse(box_);
}

void GroupBoxView::show(Prop p) {
    if (p == Prop::Text)
        box_->setTitle(QString::fromStdString(control().Text()));
}

}  // namespace isdnta::qt
