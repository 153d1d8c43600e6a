/*
 * Mirrors the control's text in a plain text editor that never edits by itself. The event filter
 * takes key presses before the editor sees them and passes their characters to the control, whose
 * changed text comes back through show(). There shown_, the raw model text last displayed, decides
 * between appending and replacing. While the memo is hidden shown_ lags behind, and applyVisible()
 * closes the gap.
 */
#include "views/MemoView.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace isdnta::qt {

MemoView::MemoView(Control& control, QWidget* parent)
    : ControlView(control, new QPlainTextEdit(parent)),
      memo_(static_cast<QPlainTextEdit*>(widget())) {
    // Menu, drops, undo and input methods could change the text without a key press, so they are
    // turned off.
    memo_->setContextMenuPolicy(Qt::NoContextMenu);
    memo_->setAcceptDrops(false);
    memo_->setUndoRedoEnabled(false);
    // The event filter lets Tab through, and without this the editor would insert it as text.
    memo_->setTabChangesFocus(true);
    memo_->setAttribute(Qt::WA_InputMethodEnabled, false);
    applyFont(memo_);
    memo_->installEventFilter(this);
    watchMouse(memo_->viewport());
}

// For "a CR CR LF b" the third branch writes one line break and skips to b, giving two lines; "a
// CR b" gives "ab".
QString MemoView::displayText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            out += '\n';
            i += 2;
        }
    }
    return QString::fromStdString(out);
}

char MemoView::keyChar(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return '\r';
        case Qt::Key_Backspace:
            return '\b';
        default:
            break;
    }
    const QString text = event.text();
    if (text.size() != 1)
        return 0;
    const char16_t c = text.at(0).unicode();
    // Only 0x20 to 0x7E pass, so the cast keeps the value; a letter such as é gives 0.
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : 0;
}

void MemoView::show(Prop p) {
    // Shaping text nobody sees took half the time of a burst of received data.
    if (p != Prop::Text || !shown())
        return;
    const std::string& text = control().Text();
    // The comparison uses the model's raw text, since the displayed text has lost its CRs and
    // would not match as a prefix.
    if (text != shown_) {
        // A CR at the end of what is shown may pair with what follows it.
        const bool appended = !shown_.empty() && text.size() > shown_.size() &&
                              text.compare(0, shown_.size(), shown_) == 0 && shown_.back() != '\r';
        if (appended) {
            QTextCursor end(memo_->document());
            end.movePosition(QTextCursor::End);
            end.insertText(displayText(text.substr(shown_.size())));
        } else {
            memo_->setPlainText(displayText(text));
        }
        shown_ = text;
    }
    memo_->moveCursor(QTextCursor::End);
    memo_->ensureCursorVisible();
}

// show() ignored the text changes made while hidden; as shown_ still holds the last displayed
// text, often just the missed tail is added.
void MemoView::applyVisible() {
    ControlView::applyVisible();
    show(Prop::Text);  // catch up, in the same event: no paint comes between
}

bool MemoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Focus moves and copying change nothing in the model.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                key->matches(QKeySequence::Copy))
                return false;
            if (const char ch = keyChar(*key))
                input([this, ch] { control().userKey(ch); });
            // Keys without a character are swallowed too, so arrow keys cannot move the cursor
            // away from the end.
            return true;
        }
        if (event->type() == QEvent::InputMethod)
            return true;
        return false;
    }
    return ControlView::eventFilter(watched, event);
}

}  // namespace isdnta::qt
