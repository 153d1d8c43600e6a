// ViewTree: the views of every control in a registry.
//
// How it works: one view per control, made in design order (parents before
// children, so sibling widgets stack as the design stacks them), each under
// its parent's widget; the parentless control (the form) is shown by the
// root widget. The tree observes the registry and hands each change to the
// control's view. An observer cannot be removed from the registry, so it
// holds a shared pointer back to the tree that the tree clears when it goes.
// Each change also marks, in the root's coordinates, what it changed on
// screen: the widget's area, or where it was and is when it moved, grew,
// showed or hid; repaintDirty() repaints just that, at once.
//
// Interface:
//   ViewTree(controls, root)   build and bind
//   view(name), widget(name)   look up by control name (null if unknown)
//   repaintDirty()             repaint now what changed since the last call
#pragma once

#include <QRegion>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"

class QWidget;

namespace isdnta::qt {

class ControlView;

class ViewTree {
  public:
    ViewTree(Controls& controls, QWidget* root);
    ~ViewTree();
    ViewTree(const ViewTree&) = delete;
    ViewTree& operator=(const ViewTree&) = delete;

    ControlView* view(const std::string& name) const;
    QWidget* widget(const std::string& name) const;

    // For a main thread about to block, when no event loop would paint.
    void repaintDirty();

  private:
    std::unique_ptr<ControlView> makeView(Control& c, QWidget* root);
    void changed(const Control& c, Prop p);
    QRect shownArea(const QWidget* w) const;

    QWidget* root_;
    QRegion dirty_;  // in root_'s coordinates
    std::shared_ptr<ViewTree*> self_;
    std::vector<std::unique_ptr<ControlView>> views_;
    std::map<const Control*, ControlView*> byControl_;
};

}  // namespace isdnta::qt
