// ButtonView: a push button; a click goes to Control::userClick.
//
// How it works: the button shows the control's caption on one line; one too
// wide for the button's inside (a longer word of another language set) is
// shown on two, broken at the space that leaves the narrower longest line,
// where two lines fit its height. The control keeps its caption as it is.
#pragma once

#include <QString>

#include "views/ControlView.h"

class QPushButton;

namespace isdnta::qt {

class ButtonView : public ControlView {
  public:
    ButtonView(Control& control, QWidget* parent);

    // The caption as the button shows it.
    static QString fitted(const QPushButton& button, const QString& caption);

  protected:
    void show(Prop p) override;
    void applyPlacement() override;

  private:
    QPushButton* button_;
};

}  // namespace isdnta::qt
