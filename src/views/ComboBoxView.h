// ComboBoxView: a combo box with an edit field.
//
// How it works: an editable QComboBox showing the model's items, item index
// and text (in that order, since choosing an item also sets the text).
// Picking from the list goes to Control::userSelect, typing to userEdit;
// the combo box never adds typed text to its list. A box too narrow for
// its longest item in the window's font (the Language box's "Chinese-Taiwan")
// shows its items a pixel smaller at a time, down to kSmallestPixels, so
// each reads whole in the edit field when chosen.
#pragma once

#include <QFont>

#include "views/ControlView.h"

class QComboBox;

namespace isdnta::qt {

class ComboBoxView : public ControlView {
  public:
    ComboBoxView(Control& control, QWidget* parent);

    static constexpr int kSmallestPixels = 9;
    // Pixels of the edit field an item's text can use, at the box's size.
    static int textRoom(const QComboBox& combo);

  protected:
    void show(Prop p) override;
    void resync() override { show(Prop::Items); }
    void applyPlacement() override;

  private:
    void fitItems();

    QComboBox* combo_;
    QFont font_;  // the design's
};

}  // namespace isdnta::qt
