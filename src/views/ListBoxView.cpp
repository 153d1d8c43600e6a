/*
 * Carries state both ways between a list widget and its control. User selections and double clicks
 * go through input() to the control, and show() copies items and selection back.
 */
#include "views/ListBoxView.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace isdnta::qt {

ListBoxView::ListBoxView(Control& control, QWidget* parent)
    : ControlView(control, new QListWidget(parent)), list_(static_cast<QListWidget*>(widget())) {
    applyFont(list_);
    QObject::connect(list_, &QListWidget::currentRowChanged, this,
                     [this](int row) { input([this, row] { this->control().userSelect(row); }); });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this,
                     [this] { input([this] { this->control().userDblClick(); }); });
}

void ListBoxView::show(Prop p) {
    if (p != Prop::Items && p != Prop::ItemIndex)
        return;
    // clear() and setCurrentRow() emit currentRowChanged, which would otherwise come back as a
    // selection by the user.
    const QSignalBlocker block(list_);
    QStringList items;
    for (const auto& s : control().Items())
        items << QString::fromStdString(s);
    // Rows are rebuilt only when the count or a text differs, so a mere selection change leaves
    // them in place.
    bool same = list_->count() == items.size();
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->item(i)->text() == items[i];
    if (!same) {
        list_->clear();
        list_->addItems(items);
    }
    if (list_->currentRow() != control().ItemIndex())
        list_->setCurrentRow(control().ItemIndex());
}

}  // namespace isdnta::qt
