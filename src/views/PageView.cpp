/*
 * Registers with the notebook on construction and is shown only while its own control is visible
 * and the notebook's index matches.
 */
#include "views/PageView.h"

#include <QWidget>

#include "views/NotebookView.h"

namespace isdnta::qt {

PageView::PageView(Control& control, NotebookView& notebook)
    : ControlView(control, new QWidget(notebook.childArea())),
      notebook_(notebook),
      index_(notebook.addPage(this)) {}

bool PageView::shown() const {
    return control().Visible() && notebook_.control().ItemIndex() == index_;
}

}  // namespace isdnta::qt
