// GaugeView: the progress gauge, drawn by GaugeWidget from the model's
// minimum, maximum and value.
#pragma once

#include "views/ControlView.h"

namespace isdnta::qt {

class GaugeWidget;

class GaugeView : public ControlView {
  public:
    GaugeView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;

  private:
    GaugeWidget* gauge_;
};

}  // namespace isdnta::qt
