// MemoView: the memo (the debug terminal's screen).
//
// How it works: a QPlainTextEdit showing the model's text with its CR LF
// breaks as lines. It takes no edits of its own: each key press goes to
// Control::userKey (Enter as CR, Backspace as BS, printable characters as
// typed, keys without a character not at all) and the view then shows the
// model's text again with the cursor at its end. Text the model only
// appended to is appended, so a long log does not cost a full redraw.
// A hidden memo (no DEBUG) lays nothing out: the model keeps the text, and
// the view catches up at once when the memo is shown.
#pragma once

#include <string>

#include "views/ControlView.h"

class QPlainTextEdit;
class QKeyEvent;

namespace isdnta::qt {

class MemoView : public ControlView {
  public:
    MemoView(Control& control, QWidget* parent);

    // The memo's text as shown: CR LF (and CR CR LF) break lines, other CRs
    // show nothing.
    static QString displayText(const std::string& text);
    // The character a key press gives the memo, or 0 for none.
    static char keyChar(const QKeyEvent& event);

  protected:
    void show(Prop p) override;
    void resync() override { show(Prop::Text); }
    void applyVisible() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPlainTextEdit* memo_;
    std::string shown_;  // the model text the widget shows
};

}  // namespace isdnta::qt
