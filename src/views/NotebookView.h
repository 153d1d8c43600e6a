// NotebookView: the tabbed notebook.
//
// How it works: a plain widget holding a tab bar along its top (captions
// from the control's items, in the notebook's own small font), a frame
// behind the pages, and the pages themselves, each placed at its design
// geometry. Only the page at the model's item index is shown. A tab chosen
// by the user goes to Control::userSelect; the model's item index then
// decides which page shows.
#pragma once

#include <vector>

#include "views/ControlView.h"

class QFrame;
class QTabBar;

namespace isdnta::qt {

class PageView;

class NotebookView : public ControlView {
  public:
    NotebookView(Control& control, QWidget* parent);

    // Pages register in design order; returns the page's index.
    int addPage(PageView* page);
    QTabBar* tabBar() const { return tabs_; }

  protected:
    void show(Prop p) override;
    void applyPlacement() override;
    void resync() override { show(Prop::ItemIndex); }

  private:
    QTabBar* tabs_;
    QFrame* frame_;
    std::vector<PageView*> pages_;
};

}  // namespace isdnta::qt
