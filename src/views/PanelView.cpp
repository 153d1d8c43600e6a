/*
 * Passes the control's text to a PanelWidget, which does the drawing, and has the panel watched
 * for mouse events.
 */
#include "views/PanelView.h"

#include "views/PanelWidget.h"

namespace isdnta::qt {

PanelView::PanelView(Control& control, QWidget* parent)
    : ControlView(control, new PanelWidget(parent)), panel_(static_cast<PanelWidget*>(widget())) {
    applyFont(panel_);
    watchMouse(panel_);
}

void PanelView::show(Prop p) {
    if (p == Prop::Text)
        panel_->setCaption(QString::fromStdString(control().Text()));
}

}  // namespace isdnta::qt
