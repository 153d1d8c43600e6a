/*
 * Feeds the gauge widget from the model; a change of either limit sends both, and updateAll()
 * sends them before the value.
 */
#include "views/GaugeView.h"

#include "views/GaugeWidget.h"

namespace isdnta::qt {

GaugeView::GaugeView(Control& control, QWidget* parent)
    : ControlView(control, new GaugeWidget(parent)), gauge_(static_cast<GaugeWidget*>(widget())) {
    applyFont(gauge_);
    watchMouse(gauge_);
}

void GaugeView::show(Prop p) {
    if (p == Prop::Min || p == Prop::Max)
        gauge_->setRange(control().Min(), control().Max());
    if (p == Prop::Value)
        gauge_->setValue(control().Value());
}

}  // namespace isdnta::qt
