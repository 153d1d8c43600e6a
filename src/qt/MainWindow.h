// MainWindow: the program's one window, showing the form.
//
// How it works: the window's client area holds the views of all the form's
// controls (a ViewTree). It gives the form its closeWindow (a queued close,
// so a handler that asks for it finishes first, as with the window
// library's Close) and repaint (an immediate repaint, since the main thread
// may be about to block). Closing the window, by its close box, by the form
// or by SIGINT/SIGTERM, runs the form's FormDestroy once. Resize events go
// to the form's FormResize. The client size is fixed at the form's size.
//
// Interface:
//   MainWindow(form)   build the views and hook the form
//   showCentered()     fix the size (after FormCreate) and show on screen
//   views()            the views, for tests and the screenshot tool
#pragma once

#include <QWidget>

#include "qt/QuitSignals.h"
#include "qt/ViewTree.h"

namespace isdnta {
class TForm1;
}

namespace isdnta::qt {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(TForm1& form);
    ~MainWindow() override;

    void fixClientSize();
    void showCentered();
    const ViewTree& views() const { return views_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void closeOnSignal();

    TForm1& form_;
    ViewTree views_;
    QuitSignals quitSignals_;
};

}  // namespace isdnta::qt
