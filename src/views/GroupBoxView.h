// GroupBoxView: a group box; its caption is the frame's title and its
// child controls are placed relative to its top-left corner.
#pragma once

#include "views/ControlView.h"

class QGroupBox;

namespace isdnta::qt {

class GroupBoxView : public ControlView {
  public:
    GroupBoxView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;

  private:
    QGroupBox* box_;
};

}  // namespace isdnta::qt
