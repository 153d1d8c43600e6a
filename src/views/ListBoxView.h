// ListBoxView: a list box.
//
// How it works: a QListWidget showing the model's items and item index; a
// row chosen by the user goes to Control::userSelect, a double click to
// userDblClick.
#pragma once

#include "views/ControlView.h"

class QListWidget;

namespace isdnta::qt {

class ListBoxView : public ControlView {
  public:
    ListBoxView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;
    void resync() override { show(Prop::Items); }

  private:
    QListWidget* list_;
};

}  // namespace isdnta::qt
