/*
 * Joins a tab bar, a frame and the page views into one notebook driven by the model's item index.
 * Each PageView registers through addPage() while it is constructed, and the index it gets must
 * match its tab's position. A tab click only informs the control; show() then sets the current tab
 * and has every page work out its visibility again.
 */
#include "views/NotebookView.h"

#include <QFrame>
#include <QSignalBlocker>
#include <QTabBar>

#include "views/PageView.h"

namespace isdnta::qt {

NotebookView::NotebookView(Control& control, QWidget* parent)
    : ControlView(control, new QWidget(parent)),
      tabs_(new QTabBar(widget())),
      frame_(new QFrame(widget())) {
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    applyFont(tabs_);
    frame_->setFrameShape(QFrame::StyledPanel);
    frame_->setFrameShadow(QFrame::Raised);
    QObject::connect(tabs_, &QTabBar::currentChanged, this,
                     [this](int i) { input([this, i] { this->control().userSelect(i); }); });
}

int NotebookView::addPage(PageView* page) {
    pages_.push_back(page);
    return static_cast<int>(pages_.size()) - 1;
}

void NotebookView::show(Prop p) {
    if (p == Prop::Items) {
        // Adding the first tab or removing the current one emits currentChanged, which would reach
        // the control as a user's choice.
        const QSignalBlocker block(tabs_);
        const auto& items = control().Items();
        while (tabs_->count() > static_cast<int>(items.size()))
            tabs_->removeTab(tabs_->count() - 1);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QString caption = QString::fromStdString(items[i]);
            if (static_cast<int>(i) < tabs_->count())
                tabs_->setTabText(static_cast<int>(i), caption);
            else
                tabs_->addTab(caption);
        }
        applyPlacement();
        // Changing tabs can shift the bar's current one, so the model's index is applied again.
        p = Prop::ItemIndex;
    }
    if (p == Prop::ItemIndex) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(control().ItemIndex());
        for (PageView* page : pages_)
            page->update(Prop::Visible);
    }
}

void NotebookView::applyPlacement() {
    ControlView::applyPlacement();
    const int w = control().Width();
    const int h = control().Height();
    const int tabHeight = tabs_->sizeHint().height();
    tabs_->setGeometry(2, 0, std::min(w - 4, tabs_->sizeHint().width()), tabHeight);
    // With tabs 24 pixels high the frame starts at 23, overlapping them by one pixel so that they
    // join.
    frame_->setGeometry(0, tabHeight - 1, w, h - tabHeight + 1);
    frame_->lower();
}

}  // namespace isdnta::qt
