// Controls: the retained model of the form's controls.
//
// How it works: every control of the form is a Control held by one Controls
// registry, in design order, each with a parent. A control holds exactly the
// properties the form's handlers read and write (text or caption, hint,
// visibility, enabled state, a mark on a value in doubt, geometry, items, item index, gauge range
// and value). Every change is told to the observers (the Qt views, the trace); user input enters
// through the user*() calls, which update the model first and then raise the control's event. The
// memo's lines are computed here with a fixed wrap width, so what the handlers read does not depend
// on a font.
//
// Interface:
//   Controls::add(design) / get(name) / all()    the registry
//   Controls::addObserver(fn)                    told of every change
//   Control getters/setters                      one per property
//   Control memo calls                           appendLine, appendText, clear,
//                                                lines
//   Control user calls                           userClick, userDblClick,
//                                                userEdit, userSelect, userKey
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace isdnta {

enum class ControlKind {
    Form,
    Notebook,
    Page,
    GroupBox,
    Label,
    Edit,
    ComboBox,
    ListBox,
    Memo,
    Panel,
    Gauge,
    RadioGroup,
    Button,
    SpeedButton,
};

enum class Prop {
    Text,
    Hint,
    Visible,
    Enabled,
    Left,
    Top,
    Width,
    Height,
    Items,
    ItemIndex,
    Min,
    Max,
    Value,
    Marked
};

// The property's name as the trace and the form use it ("Caption" for
// controls that show a caption, "Text" for those holding editable text).
const char* propName(ControlKind kind, Prop p);

enum class Align { None, Right, Bottom };

// The picture a speed button shows.
enum class Glyph { None, Detect, OpenFile };

struct Font {
    int pixelSize = 13;
    bool bold = false;
    std::string family;       // empty: the window's font
    std::uint32_t color = 0;  // 0xRRGGBB
};

struct ControlDesign {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string parent;
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;
    std::string hint;
    bool visible = true;
    bool enabled = true;
    bool showHint = false;
    bool marked = false;  // its value is in doubt; the hint says why
    std::vector<std::string> items;
    int itemIndex = -1;
    int columns = 1;  // radio groups
    Font font;
    Align align = Align::None;
    int gaugeMax = 100;
    Glyph glyph = Glyph::None;
};

class Control {
  public:
    // Characters per memo line before it wraps.
    static constexpr std::size_t kMemoWrap = 120;

    Control(ControlDesign d, Control* parent, std::function<void(const Control&, Prop)> notify);

    const std::string& name() const { return d_.name; }
    ControlKind kind() const { return d_.kind; }
    Control* parent() const { return parent_; }
    const ControlDesign& design() const { return d_; }

    const std::string& Text() const { return d_.text; }
    const std::string& Hint() const { return d_.hint; }
    bool Visible() const { return d_.visible; }
    bool Enabled() const { return d_.enabled; }
    bool Marked() const { return d_.marked; }
    int Left() const { return d_.left; }
    int Top() const { return d_.top; }
    int Width() const { return d_.width; }
    int Height() const { return d_.height; }
    const std::vector<std::string>& Items() const { return d_.items; }
    int ItemIndex() const { return d_.itemIndex; }
    int Min() const { return min_; }
    int Max() const { return d_.gaugeMax; }
    int Value() const { return value_; }

    void setText(std::string s);
    void setHint(std::string s);
    void setVisible(bool v);
    void setEnabled(bool v);
    void setMarked(bool v);
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    void setItem(int i, std::string s);
    void setItemIndex(int i);  // combo box: also shows the item's text
    void setMax(int v);
    void setValue(int v);  // kept within Min..Max

    // Memo
    void appendLine(const std::string& s);
    void appendText(const std::string& s);  // continues the last line
    void clear() { setText({}); }
    std::size_t textLength() const { return d_.text.size(); }
    std::vector<std::string> lines() const;

    // User input (from the frontend or a test)
    std::function<void()> onClick, onDblClick, onChange;
    std::function<void(char)> onKeyPress;
    // When set and false for a key, the key is dropped: not handled, not shown.
    std::function<bool(char)> acceptsKey;
    void userClick();
    void userDblClick();
    void userEdit(std::string s);  // typed into an edit field or combo box
    void userSelect(int index);    // picked from a list
    void userKey(char ch);         // typed into the memo

  private:
    ControlDesign d_;
    Control* parent_;
    std::function<void(const Control&, Prop)> notify_;
    int min_ = 0;
    int value_ = 0;
};

class Controls {
  public:
    using Observer = std::function<void(const Control&, Prop)>;

    Control& add(ControlDesign d);
    Control& get(const std::string& name) const;
    Control* find(const std::string& name) const;
    const std::vector<std::unique_ptr<Control>>& all() const { return list_; }
    void addObserver(Observer o) { observers_.push_back(std::move(o)); }

  private:
    std::vector<std::unique_ptr<Control>> list_;
    std::vector<Observer> observers_;
};

// The log's line rules, usable on their own: a line break is CR LF, and
// CR CR LF counts as one; a line longer than `wrap` breaks after its last
// blank within `wrap` characters, or at `wrap`; the empty line after a final
// break is not a line.
std::vector<std::string> splitMemoLines(const std::string& text, std::size_t wrap);

}  // namespace isdnta
