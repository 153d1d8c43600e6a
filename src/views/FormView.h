// FormView: the form's own control, shown by the top-level window: its
// caption is the window title. The window keeps its own fixed size and
// place, so the control's geometry and visibility are not applied.
#pragma once

#include "views/ControlView.h"

namespace isdnta::qt {

class FormView : public ControlView {
  public:
    FormView(Control& control, QWidget* window);
    // The caption is the title, which the window system draws.
    bool paints(Prop p) const override { return p == Prop::Enabled; }

  protected:
    void show(Prop p) override;
    void applyPlacement() override {}
    void applyVisible() override {}
};

}  // namespace isdnta::qt
