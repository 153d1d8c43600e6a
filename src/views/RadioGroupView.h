// RadioGroupView: a radio group.
//
// How it works: a QGroupBox titled with the control's caption holding one
// radio button per item, laid out in the design's number of columns the way
// the window library spreads them (items fill a column top-down, rows share
// the height under the caption). A button clicked by the user goes to
// Control::userSelect; the checked button follows the model's item index.
#pragma once

#include <vector>

#include "views/ControlView.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace isdnta::qt {

class RadioGroupView : public ControlView {
  public:
    RadioGroupView(Control& control, QWidget* parent);

  protected:
    void show(Prop p) override;
    void applyPlacement() override;
    void resync() override { show(Prop::ItemIndex); }

  private:
    void layoutButtons();

    QGroupBox* box_;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace isdnta::qt
