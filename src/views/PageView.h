// PageView: one page of the notebook, shown only while it is the
// notebook's current page.
#pragma once

#include "views/ControlView.h"

namespace isdnta::qt {

class NotebookView;

class PageView : public ControlView {
  public:
    PageView(Control& control, NotebookView& notebook);

  protected:
    bool shown() const override;

  private:
    NotebookView& notebook_;
    int index_;
};

}  // namespace isdnta::qt
