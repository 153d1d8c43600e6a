/*
 * Keeps the properties of each control and turns changes, whether from the program or from the
 * user, into notifications and events. Setters compare before they store, so observers hear of a
 * property only when its value really differs, and they can already read the new one. User calls
 * that change text or selection go the same way, and the control's handler runs before they
 * return. The registry owns the controls and gives each one a callback that passes its changes on
 * to the observers. Memo text is a single string, cut into lines only when someone asks for them.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <stdexcept>

namespace isdnta {

const char* propName(ControlKind kind, Prop p) {
    switch (p) {
        case Prop::Text:
            switch (kind) {
                case ControlKind::Edit:
                case ControlKind::ComboBox:
                case ControlKind::Memo:
                    return "Text";
                default:
                    return "Caption";
            }
        case Prop::Hint:
            return "Hint";
        case Prop::Visible:
            return "Visible";
        case Prop::Enabled:
            return "Enabled";
        case Prop::Left:
            return "Left";
        case Prop::Top:
            return "Top";
        case Prop::Width:
            return "Width";
        case Prop::Height:
            return "Height";
        case Prop::Items:
            return "Items";
        case Prop::ItemIndex:
            return "ItemIndex";
        case Prop::Min:
            return "Min";
        case Prop::Max:
            return "Max";
        case Prop::Value:
            return "Value";
        case Prop::Marked:
            return "Marked";
    }
    // Reached only with a value outside the enumerators, as each of them returns above.
    return "?";
}

// `notify` must hold a function, because the setters call it without checking. Construction itself
// notifies nobody.
Control::Control(ControlDesign d, Control* parent, std::function<void(const Control&, Prop)> notify)
    : d_(std::move(d)), parent_(parent), notify_(std::move(notify)) {}

namespace {
// True only when the field changed. A view that writes back the value it was just told therefore
// causes no second notification, which keeps the two from calling each other endlessly.
template <typename T>
bool assign(T& field, T value) {
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}
}  // namespace

void Control::setText(std::string s) {
    if (assign(d_.text, std::move(s)))
        notify_(*this, Prop::Text);
}
void Control::setMarked(bool v) {
    if (assign(d_.marked, v))
        notify_(*this, Prop::Marked);
}

void Control::setHint(std::string s) {
    if (assign(d_.hint, std::move(s)))
        notify_(*this, Prop::Hint);
}
void Control::setVisible(bool v) {
    if (assign(d_.visible, v))
        notify_(*this, Prop::Visible);
}
void Control::setEnabled(bool v) {
    if (assign(d_.enabled, v))
        notify_(*this, Prop::Enabled);
}
void Control::setLeft(int v) {
    if (assign(d_.left, v))
        notify_(*this, Prop::Left);
}
void Control::setTop(int v) {
    if (assign(d_.top, v))
        notify_(*this, Prop::Top);
}
void Control::setWidth(int v) {
    if (assign(d_.width, v))
        notify_(*this, Prop::Width);
}
void Control::setHeight(int v) {
    if (assign(d_.height, v))
        notify_(*this, Prop::Height);
}

void Control::setItem(int i, std::string s) {
    if (i < 0 || i >= static_cast<int>(d_.items.size()))
        return;
    if (assign(d_.items[static_cast<std::size_t>(i)], std::move(s)))
        notify_(*this, Prop::Items);
}

void Control::setItemIndex(int i) {
    if (i < -1 || i >= static_cast<int>(d_.items.size()))
        i = -1;
    const bool changed = assign(d_.itemIndex, i);
    // Done even when the index is unchanged: setText() leaves the index alone, so choosing item 2
    // again must still bring its text back. Index -1 leaves the text as it is.
    if (d_.kind == ControlKind::ComboBox && i >= 0)
        setText(d_.items[static_cast<std::size_t>(i)]);
    if (changed)
        notify_(*this, Prop::ItemIndex);
}

void Control::setMax(int v) {
    if (assign(d_.gaugeMax, v))
        notify_(*this, Prop::Max);
    // With value 70, a new maximum of 40 is told first, then the value drops to 40 and is told as
    // well.
    if (value_ > d_.gaugeMax)
        setValue(d_.gaugeMax);
}

void Control::setValue(int v) {
    // std::clamp needs its lower bound not above its upper one, so a maximum below min_ counts as
    // min_.
    v = std::clamp(v, min_, std::max(min_, d_.gaugeMax));
    if (assign(value_, v))
        notify_(*this, Prop::Value);
}

void Control::appendLine(const std::string& s) {
    std::string t = d_.text;
    // Text left open by appendText() gets its break first: "ab" plus "cd" gives "ab\r\ncd\r\n".
    // The size test keeps `t.size() - 2` from wrapping around.
    if (!t.empty() && (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0))
        t += "\r\n";
    t += s;
    t += "\r\n";
    setText(std::move(t));
}

void Control::appendText(const std::string& s) {
    if (!s.empty())
        setText(d_.text + s);
}

std::vector<std::string> Control::lines() const {
    return splitMemoLines(d_.text, kMemoWrap);
}

void Control::userClick() {
    if (d_.enabled && onClick)
        onClick();
}
void Control::userDblClick() {
    if (d_.enabled && onDblClick)
        onDblClick();
}

void Control::userEdit(std::string s) {
    // A disabled field takes no input, whatever a frontend lets through.
    if (!d_.enabled)
        return;
    setText(std::move(s));
    if (d_.kind == ControlKind::ComboBox) {
        // Typed text that equals an item selects it, the first one among duplicates; other text
        // gives -1. This is settled before onChange, so the handler sees text and index agree.
        auto it = std::find(d_.items.begin(), d_.items.end(), d_.text);
        const int idx = it == d_.items.end() ? -1 : static_cast<int>(it - d_.items.begin());
        if (assign(d_.itemIndex, idx))
            notify_(*this, Prop::ItemIndex);
    }
    if (onChange)
        onChange();
}

void Control::userSelect(int index) {
    if (!d_.enabled)
        return;
    setItemIndex(index);
    if (onChange)
        onChange();
}

void Control::userKey(char ch) {
    if (acceptsKey && !acceptsKey(ch))
        return;
    // The handler runs before the key is in the text. The copy below is taken afterwards, so lines
    // the handler appends are kept and the key lands behind them.
    if (onKeyPress)
        onKeyPress(ch);
    std::string t = d_.text;
    if (ch == '\r') {
        t += "\r\n";
    } else if (ch == '\b') {
        // A line break goes as a whole, so no lone CR stays behind.
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0)
            t.resize(t.size() - 2);
        else if (!t.empty())
            t.pop_back();
    } else {
        t += ch;
    }
    setText(std::move(t));
}

Control& Controls::add(ControlDesign d) {
    // A parent must be added before its children, or get() throws. The lookup also has to come
    // before `d` is moved from.
    Control* parent = d.parent.empty() ? nullptr : &get(d.parent);
    // Reads the observer list at each change, so observers added later also hear of controls that
    // already exist. It holds `this`, so the registry must stay at its address.
    auto notify = [this](const Control& c, Prop p) {
        for (auto& o : observers_)
            o(c, p);
    };
    list_.push_back(std::make_unique<Control>(std::move(d), parent, notify));
    return *list_.back();
}

Control* Controls::find(const std::string& name) const {
    for (const auto& c : list_)
        if (c->name() == name)
            return c.get();
    return nullptr;
}

Control& Controls::get(const std::string& name) const {
    Control* c = find(name);
    if (!c)
        throw std::logic_error("no control named " + name);
    return *c;
}

std::vector<std::string> splitMemoLines(const std::string& text, std::size_t wrap) {
    std::vector<std::string> raw;
    std::string cur;
    const std::size_t n = text.size();
    bool endsWithBreak = false;
    for (std::size_t i = 0; i < n; ++i) {
        endsWithBreak = false;
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            raw.push_back(cur);
            cur.clear();
            ++i;
            endsWithBreak = true;
        } else if (text[i] == '\r' && i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
            raw.push_back(cur);
            cur.clear();
            i += 2;
            endsWithBreak = true;
        } else {
            cur += text[i];
        }
    }
    // Adds the unfinished last line: "a\r\nb" gives two lines, "a\r\n" one, and empty text none.
    if (!endsWithBreak && !text.empty())
        raw.push_back(cur);

    std::vector<std::string> out;
    for (auto& line : raw) {
        std::string rest = line;
        while (rest.size() > wrap) {
            // The search starts at wrap - 1 so that the blank itself still fits. With wrap 10,
            // "hello world foo" becomes "hello " and "world foo". A blank found only at position 0
            // is ignored, as it would make a line of its own. `wrap` must be at least 1, or the
            // loop makes no progress.
            std::size_t cut = rest.rfind(' ', wrap - 1);
            cut = (cut == std::string::npos || cut == 0) ? wrap : cut + 1;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
        }
        out.push_back(rest);
    }
    return out;
}

}  // namespace isdnta
