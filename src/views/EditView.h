// EditView: a one-line edit field.
//
// How it works: a QLineEdit whose typed text goes to Control::userEdit; the
// model's text is put back into the field only when it differs, so typing
// keeps its cursor. Clicks and double clicks raise the control's events.
#pragma once

#include "views/ControlView.h"

class QLineEdit;

namespace isdnta::qt {

class EditView : public ControlView {
  public:
    EditView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;
    void resync() override { show(Prop::Text); }

  private:
    QLineEdit* edit_;
};

}  // namespace isdnta::qt
