/*
 * Keeps an editable combo box in step with the model and picks a font in which its items fit.
 * Picks and typed text go through input(), whose resync() calls show() to put the model's state
 * back. fitItems() runs after the list changes and after the box is placed, since its result
 * depends on both the item texts and the box's width.
 */
#include "views/ComboBoxView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace isdnta::qt {

ComboBoxView::ComboBoxView(Control& control, QWidget* parent)
    : ControlView(control, new QComboBox(parent)), combo_(static_cast<QComboBox*>(widget())) {
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would change the text behind the model's back.
    combo_->setCompleter(nullptr);
    combo_->setMaxVisibleItems(12);
    applyFont(combo_);
    font_ = combo_->font();
    QObject::connect(combo_, &QComboBox::activated, this,
                     [this](int i) { input([this, i] { this->control().userSelect(i); }); });
    QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& s) {
        input([this, s] { this->control().userEdit(s.toStdString()); });
    });
}

// A change of any of the three properties reapplies all of them, because changing the list or the
// index also changes the edit field.
void ComboBoxView::show(Prop p) {
    if (p != Prop::Text && p != Prop::Items && p != Prop::ItemIndex)
        return;
    const QSignalBlocker block(combo_);
    QLineEdit* edit = combo_->lineEdit();
    // Text and cursor are taken before the steps below, since clear(), setCurrentIndex() and
    // setText() can each move the cursor.
    const QString before = edit->text();
    const int cursor = edit->cursorPosition();
    QStringList items;
    for (const auto& s : control().Items())
        items << QString::fromStdString(s);
    QStringList current;
    for (int i = 0; i < combo_->count(); ++i)
        current << combo_->itemText(i);
    // An unchanged list is left alone, because clear() also drops the selection and the text.
    if (current != items) {
        combo_->clear();
        combo_->addItems(items);
        fitItems();
    }
    if (combo_->currentIndex() != control().ItemIndex())
        combo_->setCurrentIndex(control().ItemIndex());
    const QString text = QString::fromStdString(control().Text());
    if (edit->text() != text)
        edit->setText(text);
    // Typing keeps its cursor; a text set by the program shows from its start.
    if (text == before)
        edit->setCursorPosition(cursor);
    else if (!combo_->hasFocus())
        edit->setCursorPosition(0);
}

}  // namespace isdnta::qt

namespace isdnta::qt {

// The style gives the edit field's rectangle for the box's present size. A field 100 pixels wide
// without text margins leaves 100 - 4 - 1 = 95.
int ComboBoxView::textRoom(const QComboBox& combo) {
    QStyleOptionComboBox opt;
    opt.initFrom(&combo);
    opt.editable = true;
    opt.frame = combo.hasFrame();
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    const QMargins m = combo.lineEdit() ? combo.lineEdit()->textMargins() : QMargins();
    // The edit field's own margin of 2 pixels a side, and the cursor.
    return field.width() - m.left() - m.right() - 2 * 2 - 1;
}

void ComboBoxView::applyPlacement() {
    ControlView::applyPlacement();
    fitItems();
}

void ComboBoxView::fitItems() {
    const int room = textRoom(*combo_);
    // Starting from the design font, not the present one, lets a wider box or a shorter list get
    // its larger size back.
    QFont font = font_;
    for (;;) {
        const QFontMetrics m(font);
        int widest = 0;
        for (int i = 0; i < combo_->count(); ++i)
            widest = std::max(widest, m.horizontalAdvance(combo_->itemText(i)));
        const int px = font.pixelSize();
        // A font sized in points reports -1 pixels and is left as it is. Items that fit first at
        // 10 pixels stop a 12 pixel font there after two steps; at kSmallestPixels it stops even
        // if they are still too wide.
        if (widest <= room || px <= kSmallestPixels || px < 0)
            break;
        font.setPixelSize(px - 1);
    }
    if (combo_->font() != font)
        combo_->setFont(font);
}

}  // namespace isdnta::qt
