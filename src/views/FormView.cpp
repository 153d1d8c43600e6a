/*
 * Puts the control's text in the window title; show() ignores the other properties it is handed.
 */
#include "views/FormView.h"

#include <QWidget>

namespace isdnta::qt {

FormView::FormView(Control& control, QWidget* window) : ControlView(control, window) {}

void FormView::show(Prop p) {
    if (p == Prop::Text)
        widget()->setWindowTitle(QString::fromStdString(control().Text()));
}

}  // namespace isdnta::qt
