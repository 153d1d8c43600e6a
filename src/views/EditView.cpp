/*
 * Binds a line edit's typing and mouse clicks to the model; setText() raises no textEdited signal,
 * so what show() writes does not come back as user input.
 */
#include "views/EditView.h"

#include <QLineEdit>

namespace isdnta::qt {

EditView::EditView(Control& control, QWidget* parent)
    : ControlView(control, new QLineEdit(parent)), edit_(static_cast<QLineEdit*>(widget())) {
    applyFont(edit_);
    watchMouse(edit_);
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& s) {
        input([this, s] { this->control().userEdit(s.toStdString()); });
    });
}

void EditView::show(Prop p) {
    if (p != Prop::Text)
        return;
    const QString text = QString::fromStdString(control().Text());
    if (edit_->text() != text)
        edit_->setText(text);
}

}  // namespace isdnta::qt
