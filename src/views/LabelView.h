// LabelView: a label, clickable when the form gives it a click handler.
//
// How it works: a QLabel at the design place; like an auto-sized label it
// grows to the right when its caption is wider than the design width, so no
// language's caption is cut off; a text that would still run past the
// window's edge is cut in its middle with an ellipsis (the hint has it
// whole). Mouse clicks raise the control's events.
#pragma once

#include "views/ControlView.h"

class QLabel;

namespace isdnta::qt {

class LabelView : public ControlView {
  public:
    LabelView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;
    QRect placement() const override;

  private:
    QLabel* label_;
};

}  // namespace isdnta::qt
