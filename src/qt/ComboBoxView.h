// ComboBoxView: a combo box with an edit field.
//
// How it works: an editable QComboBox showing the model's items, item index
// and text (in that order, since choosing an item also sets the text).
// Picking from the list goes to Control::userSelect, typing to userEdit;
// the combo box never adds typed text to its list.
#pragma once

#include "qt/ControlView.h"

class QComboBox;

namespace isdnta::qt {

class ComboBoxView : public ControlView {
  public:
    ComboBoxView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;
    void resync() override { show(Prop::Items); }

  private:
    QComboBox* combo_;
};

}  // namespace isdnta::qt
