// MainWindow: the program's one window, showing the form.
//
// How it works: the window's client area holds the views of all the form's
// controls (a ViewTree). It gives the form its closeWindow (a queued close,
// so a handler that asks for it finishes first, as with the window
// library's Close) and repaint, which the form calls while its main thread
// stays busy, e.g. once per firmware line. That repaint paints what changed
// since the last one, but at most once per interval: nobody reads more, and
// a paint on X costs up to a millisecond. With the Qt loop behind the form
// it paints first in the form's next sleep, within the sleep's time, so the
// firmware's pauses are not made longer by it; what changed is also painted
// before any sleep of kRepaintInterval or more, so the window does not lag
// while the thread blocks. On any other loop it paints at once. Closing the window runs the form's
// FormDestroy once. The close box and the form's own close requests ask the form first
// (FormCloseQuery: a question while an upgrade runs); one that comes while a handler sleeps (the
// sleep keeps the window alive) waits until that handler has returned, and is asked then. SIGINT
// and SIGTERM close without asking, modal boxes first, and cut a sleep short: the form is then
// destroyed from Qt's loop once the sleeping handler has returned. Resize events go to the form's
// FormResize. The client size is fixed at the form's size.
//
// Interface:
//   MainWindow(form)         build the views and hook the form
//   showCentered()           fix the size (after FormCreate) and show on screen
//   views()                  the views, for tests and the screenshot tool
//   setRepaintInterval(ms)   the least time between the form's repaints
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "platform/EventLoop.h"
#include "qt/QuitSignals.h"
#include "views/ViewTree.h"

namespace isdnta {
class TForm1;
}

namespace isdnta::qt {

class QtEventLoop;

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(TForm1& form);
    ~MainWindow() override;

    void fixClientSize();
    void showCentered();
    const ViewTree& views() const { return views_; }
    void setRepaintInterval(Millis ms) { repaintInterval_ = ms; }

    static constexpr Millis kRepaintInterval = 100;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void closeOnSignal();
    void closeLater();
    void repaintForForm();
    void paintChanges();
    QtEventLoop* qtLoop() const;

    TForm1& form_;
    ViewTree views_;
    Millis repaintInterval_ = kRepaintInterval;
    QElapsedTimer sinceRepaint_;
    bool inNextSleep_ = false;   // the form's repaint waits for its next sleep
    bool forced_ = false;        // closing on a signal: nothing is asked
    bool closePending_ = false;  // a close request waits for a handler to return
    QuitSignals quitSignals_;
};

}  // namespace isdnta::qt
