/*
 * Shows a control's items as radio buttons in a titled box. A button's position in buttons_ is
 * also its id in the button group and its item index, so a click can be passed to the control as
 * it is. New items adjust the number of buttons, then their texts, layout and checked state; a new
 * placement only repeats the layout.
 */
#include "views/RadioGroupView.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <algorithm>

namespace isdnta::qt {

RadioGroupView::RadioGroupView(Control& control, QWidget* parent)
    : ControlView(control, new QGroupBox(parent)),
      box_(static_cast<QGroupBox*>(widget())),
      group_(new QButtonGroup(box_)) {
    // A group box hides what lies under it (the POTS panel covers its page).
    box_->setAutoFillBackground(true);
    applyFont(box_);
    QObject::connect(group_, &QButtonGroup::idClicked, this,
                     [this](int i) { input([this, i] { this->control().userSelect(i); }); });
}

void RadioGroupView::show(Prop p) {
    if (p == Prop::Text)
        box_->setTitle(QString::fromStdString(control().Text()));
    if (p == Prop::Items) {
        const auto& items = control().Items();
        while (buttons_.size() > items.size()) {
            // The button group drops a deleted button by itself, and removing from the end keeps
            // the other ids valid.
            delete buttons_.back();
            buttons_.pop_back();
        }
        while (buttons_.size() < items.size()) {
            auto* b = new QRadioButton(box_);
            group_->addButton(b, static_cast<int>(buttons_.size()));
            // A child added to a parent already on screen stays hidden until it is shown
            // explicitly.
            b->show();
            buttons_.push_back(b);
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            buttons_[i]->setText(QString::fromStdString(items[i]));
        layoutButtons();
        p = Prop::ItemIndex;
    }
    if (p == Prop::ItemIndex) {
        // An exclusive group cannot uncheck its last button.
        group_->setExclusive(false);
        // An item index of -1 matches no button and leaves all unchecked. setChecked() does not
        // emit idClicked, so no signal needs blocking.
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            buttons_[i]->setChecked(static_cast<int>(i) == control().ItemIndex());
        group_->setExclusive(true);
    }
}

void RadioGroupView::applyPlacement() {
    ControlView::applyPlacement();
    layoutButtons();
}

// Five items in two columns give (5 + 1) / 2 = 3 per column. In a box of 210 by 100 with text 15
// high, buttons are 100 wide, space is 80, each is 26 high and the top margin is 17; item 4 lands
// at x 108, y 43.
void RadioGroupView::layoutButtons() {
    if (buttons_.empty())
        return;
    const int count = static_cast<int>(buttons_.size());
    const int columns = std::max(1, control().design().columns);
    const int perColumn = (count + columns - 1) / columns;
    const int buttonWidth = (box_->width() - 10) / columns;
    const int textHeight = box_->fontMetrics().height();
    const int space = box_->height() - textHeight - 5;
    const int buttonHeight = space / perColumn;
    const int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[static_cast<std::size_t>(i)]->setGeometry(
            (i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
            buttonWidth, buttonHeight);
}

}  // namespace isdnta::qt
