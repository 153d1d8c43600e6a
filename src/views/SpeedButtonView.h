// SpeedButtonView: a flat tool button; a click goes to Control::userClick.
#pragma once

#include "views/ControlView.h"

class QToolButton;

namespace isdnta::qt {

class SpeedButtonView : public ControlView {
  public:
    SpeedButtonView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;

  private:
    QToolButton* button_;
};

}  // namespace isdnta::qt
