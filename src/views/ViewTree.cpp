/*
 * Builds one view per control and afterwards routes every model change to the right one. The
 * constructor makes all views first, brings them up to date, and only then starts observing. From
 * there changed() updates a view and collects the affected area in dirty_, which repaintDirty()
 * paints and empties. views_ owns the views, while byControl_ only points into it, for finding
 * parents during the build and targets afterwards.
 */
#include "views/ViewTree.h"

#include <QWidget>
#include <stdexcept>

#include "views/ButtonView.h"
#include "views/ComboBoxView.h"
#include "views/EditView.h"
#include "views/FormView.h"
#include "views/GaugeView.h"
#include "views/GroupBoxView.h"
#include "views/LabelView.h"
#include "views/ListBoxView.h"
#include "views/MemoView.h"
#include "views/NotebookView.h"
#include "views/PageView.h"
#include "views/PanelView.h"
#include "views/RadioGroupView.h"
#include "views/SpeedButtonView.h"

namespace isdnta::qt {

ViewTree::ViewTree(Controls& controls, QWidget* root)
    : root_(root), self_(std::make_shared<ViewTree*>(this)) {
    for (const auto& c : controls.all()) {
        views_.push_back(makeView(*c, root));
        byControl_[c.get()] = views_.back().get();
    }
    // Updating one view can reach others, as a notebook updates its pages, so this pass waits
    // until all of them exist.
    for (const auto& v : views_) {
        v->updateAll();
        // Controls on the form itself (the wait sign) lie over the notebook.
        if (v->control().parent() && !v->control().parent()->parent())
            v->widget()->raise();
    }
    controls.addObserver([self = self_](const Control& c, Prop p) {
        if (*self)
            (*self)->changed(c, p);
    });
}

ViewTree::~ViewTree() {
    *self_ = nullptr;
}

// The parent's view must already be in byControl_, otherwise at() throws; this is why the registry
// has to list parents before their children.
std::unique_ptr<ControlView> ViewTree::makeView(Control& c, QWidget* root) {
    if (!c.parent())
        return std::make_unique<FormView>(c, root);
    ControlView* parent = byControl_.at(c.parent());
    QWidget* area = parent->childArea();
    switch (c.kind()) {
        case ControlKind::Form:
            return std::make_unique<FormView>(c, root);
        case ControlKind::Notebook:
            return std::make_unique<NotebookView>(c, area);
        case ControlKind::Page: {
            // A page registers itself with its notebook, so a plain parent widget is not enough
            // for it.
            auto* notebook = dynamic_cast<NotebookView*>(parent);
            if (!notebook)
                throw std::logic_error("page " + c.name() + " outside a notebook");
            return std::make_unique<PageView>(c, *notebook);
        }
        case ControlKind::GroupBox:
            return std::make_unique<GroupBoxView>(c, area);
        case ControlKind::Label:
            return std::make_unique<LabelView>(c, area);
        case ControlKind::Edit:
            return std::make_unique<EditView>(c, area);
        case ControlKind::ComboBox:
            return std::make_unique<ComboBoxView>(c, area);
        case ControlKind::ListBox:
            return std::make_unique<ListBoxView>(c, area);
        case ControlKind::Memo:
            return std::make_unique<MemoView>(c, area);
        case ControlKind::Panel:
            return std::make_unique<PanelView>(c, area);
        case ControlKind::Gauge:
            return std::make_unique<GaugeView>(c, area);
        case ControlKind::RadioGroup:
            return std::make_unique<RadioGroupView>(c, area);
        case ControlKind::Button:
            return std::make_unique<ButtonView>(c, area);
        case ControlKind::SpeedButton:
            return std::make_unique<SpeedButtonView>(c, area);
    }
    throw std::logic_error("no view for " + c.name());
}

// The area is measured on both sides of the update because the update itself may move, resize,
// show or hide the widget. A label growing from 50 to 80 pixels marks both areas, which merge into
// the wider one; a widget being hidden marks only its old place, since its new area is empty.
void ViewTree::changed(const Control& c, Prop p) {
    auto it = byControl_.find(&c);
    // Controls that the constructor did not see have no view and are passed over.
    if (it == byControl_.end())
        return;
    ControlView* v = it->second;
    const QRect before = shownArea(v->widget());
    v->update(p);
    const QRect after = shownArea(v->widget());
    if (after != before) {
        // What it covered before shows its parent again.
        dirty_ += before;
        dirty_ += after;
    } else if (v->paints(p)) {
        dirty_ += after;
    }
}

// isVisibleTo() ignores whether the root itself is on screen but does notice a hidden parent in
// between, so a control on a page not currently shown yields an empty area and marks nothing.
QRect ViewTree::shownArea(const QWidget* w) const {
    if (w == root_)
        return root_->rect();
    if (!w->isVisibleTo(root_))
        return {};
    return {w->mapTo(root_, QPoint(0, 0)), w->size()};
}

void ViewTree::repaintDirty() {
    // One repaint of the window, limited to what changed: widgets that paint
    // every pixel of theirs spare their parents, and one flush reaches the
    // screen however many widgets changed.
    if (!dirty_.isEmpty())
        root_->repaint(dirty_);
    dirty_ = QRegion();
}

// Searches in build order and returns the first match; the tree keeps ownership of the view.
ControlView* ViewTree::view(const std::string& name) const {
    for (const auto& v : views_)
        if (v->control().name() == name)
            return v.get();
    return nullptr;
}

QWidget* ViewTree::widget(const std::string& name) const {
    ControlView* v = view(name);
    return v ? v->widget() : nullptr;
}

}  // namespace isdnta::qt
