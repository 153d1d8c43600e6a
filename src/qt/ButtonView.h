// ButtonView: a push button; a click goes to Control::userClick.
#pragma once

#include "qt/ControlView.h"

class QPushButton;

namespace isdnta::qt {

class ButtonView : public ControlView {
  public:
    ButtonView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;

  private:
    QPushButton* button_;
};

}  // namespace isdnta::qt
