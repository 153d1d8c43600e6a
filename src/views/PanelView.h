// PanelView: a panel (the version table's cells and the status line).
//
// How it works: a raised PanelWidget showing the caption in the design font
// (blue for the status line). Clicks raise the control's events.
#pragma once

#include "views/ControlView.h"

namespace isdnta::qt {

class PanelWidget;

class PanelView : public ControlView {
  public:
    PanelView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;

  private:
    PanelWidget* panel_;
};

}  // namespace isdnta::qt
