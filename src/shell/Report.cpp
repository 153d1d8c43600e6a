#include "shell/Report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/Printable.h"
#include "core/Utf8.h"
#include "upgrade/Schedule.h"

namespace isdnta::shell {

namespace {
std::string wrapped(const std::string& text, std::size_t width);
}  // namespace
std::string lead(const std::string& label, std::size_t width);

// 1999 ms counts as 1000, and a negative time as 0.
std::string duration(long long ms) {
    // Whole seconds gone, where the count of what is left rounds up.
    return clockText(ms < 0 ? 0 : ms / 1000 * 1000);
}

namespace {

// The code point of the valid sequence at s[i] of n bytes.
char32_t codePoint(std::string_view s, std::size_t i, std::size_t n) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (n == 1)
        return b(0);
    char32_t c = b(0) & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        c = c << 6 | (b(k) & 0x3F);
    return c;
}

int columnsOf(char32_t c) {
    struct Range {
        char32_t from, to;
    };
    // Combining marks and joiners add nothing to the character before them.
    static constexpr Range kZero[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},
                                      {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0E31, 0x0E31},
                                      {0x0E34, 0x0E3A}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
                                      {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};
    // East Asian wide and fullwidth characters, and the emoji.
    static constexpr Range kWide[] = {{0x1100, 0x115F},   {0x231A, 0x231B},   {0x2E80, 0x303E},
                                      {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
                                      {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
                                      {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
                                      {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
                                      {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    for (const Range& r : kZero)
        if (c >= r.from && c <= r.to)
            return 0;
    for (const Range& r : kWide)
        if (c >= r.from && c <= r.to)
            return 2;
    return 1;
}

// At most `cols` columns of the text's start, cut between characters.
std::string headOf(std::string_view s, std::size_t cols) {
    std::size_t used = 0, i = 0;
    while (i < s.size()) {
        const std::size_t n = std::max<std::size_t>(utf8Length(s, i), 1);
        const std::size_t w = displayWidth(s.substr(i, n));
        if (used + w > cols)
            break;
        used += w;
        i += n;
    }
    return std::string(s.substr(0, i));
}

// At most `cols` columns of the text's end.
std::string tailOf(std::string_view s, std::size_t cols) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); i += std::max<std::size_t>(utf8Length(s, i), 1))
        starts.push_back(i);
    std::size_t used = 0, from = s.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const std::size_t w = displayWidth(s.substr(*it, from - *it));
        if (used + w > cols)
            break;
        used += w;
        from = *it;
    }
    return std::string(s.substr(from));
}

constexpr std::string_view kCut = "...";

// The text in `cols` columns: its start and, longer, its end kept, its
// middle "..."; where names differ at their end (a device's port, a URL's
// port, a version's number) they stay told apart.
std::string middleCut(std::string_view s, std::size_t cols) {
    if (displayWidth(s) <= cols)
        return std::string(s);
    if (cols <= kCut.size())
        return headOf(s, cols);
    const std::size_t room = cols - kCut.size();
    std::string out = headOf(s, room / 3) + std::string(kCut);
    return out + tailOf(s, cols - displayWidth(out));
}

// The text in `cols` columns, its end given up for "...".
std::string endCut(std::string_view s, std::size_t cols) {
    if (displayWidth(s) <= cols)
        return std::string(s);
    if (cols <= kCut.size())
        return headOf(s, cols);
    return headOf(s, cols - kCut.size()) + std::string(kCut);
}

}  // namespace

std::size_t displayWidth(std::string_view text) {
    std::size_t cols = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        if (n == 0) {
            ++cols;  // as the terminal shows a stray byte: one replacement sign
            ++i;
            continue;
        }
        cols += static_cast<std::size_t>(columnsOf(codePoint(text, i, n)));
        i += n;
    }
    return cols;
}

// Each line made printable, the line breaks kept: a profile to paste back.
std::string printableLines(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        out += printable(std::string_view(text).substr(from, nl - from)) + "\n";
    return out + printable(std::string_view(text).substr(from));
}

std::string oneLine(const std::string& text) {
    std::string out;
    std::size_t from = 0;  // the part since the last line break
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        out += printable(std::string_view(text).substr(from, i - from));
        while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n'))
            ++i;
        if (!out.empty() && i + 1 < text.size())
            out += "; ";
        from = i + 1;
    }
    return out + printable(std::string_view(text).substr(std::min(from, text.size())));
}

Report::Report(Style style, std::function<void(const std::string&)> write,
               std::function<std::string()> clock)
    : style_(style), write_(std::move(write)), clock_(std::move(clock)) {}

Report::Row& Report::row(const std::string& port) {
    for (Row& r : rows_)
        if (r.port == port)
            return r;
    // A run on no port named looks for the adapter on every port; the port
    // it finds, or none, goes on in the row its search had.
    for (Row& r : rows_)
        if (r.port.empty() && !r.hasResult) {
            r.port = port;
            r.label = oneLine(port);
            return r;
        }
    rows_.push_back({});
    rows_.back().port = port;
    rows_.back().label = port.empty() ? "COM1-8" : oneLine(port);
    return rows_.back();
}

void Report::add(const Event& e) {
    const std::lock_guard lock(lock_);
    // A port's device is told once, though a worker and its parent both tell it.
    if (e.event == "device")
        for (const Row& r : rows_)
            if (r.port == e.port && r.device == e.text && !e.text.empty())
                return;
    if (heard_)
        heard_(e);
    // Every style keeps the rows: the exit status is read off them.
    if (style_ == Style::Json)
        write_(toJson(e) + "\n");
    Row& r = row(e.port);
    r.t = std::max(r.t, e.t);
    r.heardAt = mono_ ? mono_() : 0;
    if (e.left >= 0) {
        r.left = e.left;
        r.leftT = e.t;
    }
    std::string plain;
    if (e.event == "device") {
        r.device = e.text;
    } else if (e.event == "identified") {
        r.ident = e.text;
        plain = "identified: " + oneLine(e.text) + (e.adapter ? "" : " (not the adapter)");
    } else if (e.event == "open") {
        r.opened = true;
    } else if (e.event == "unopened") {
        r.status = oneLine(e.text);
        r.unopened = r.status;
        plain = "not opened: " + r.status;
    } else if (e.event == "phase") {
        r.phase = oneLine(e.step);
        plain = phaseWords(r.phase);
        if (e.left >= 0)
            plain += ", " + clockText(e.left) + " left";
    } else if (e.event == "step") {
        r.step = oneLine(e.step.empty() ? e.text : e.step);
        // A status and a phase were their step's; the new one says its own.
        r.phase.clear();
        r.status.clear();
        r.line = r.lines = 0;
        r.plainTenth = -1;
        plain = "step " + r.step;
        if (r.step != oneLine(e.text))
            plain += " (" + oneLine(e.text) + ")";
        if (e.left >= 0)
            plain += ", " + clockText(e.left) + " left";
    } else if (e.event == "line") {
        r.line = e.line;
        r.lines = e.lines;
        const int tenth = e.lines > 0 ? static_cast<int>(10LL * e.line / e.lines) : 0;
        if (tenth != r.plainTenth) {
            r.plainTenth = tenth;
            plain = "line " + std::to_string(e.line) + "/" + std::to_string(e.lines) + " " +
                    std::to_string(e.lines > 0 ? 100LL * e.line / e.lines : 0) + "%";
        }
    } else if (e.event == "status") {
        r.status = oneLine(e.text);
        plain = r.status;
    } else if (e.event == "erasing") {
        // Said once and kept: what was erased for what, above the live
        // lines, broken to the terminal's width.
        if (style_ == Style::Live) {
            if (widthOf_)
                width_ = widthOf_().value_or(width_);
            above(wrapped(lead(r.label, width_) + ": " + oneLine(e.text), width_));
            return;
        }
        plain = oneLine(e.text);
    } else if (e.event == "settings") {
        r.settings = e.text;
        plain = "settings: " + oneLine(e.text);
    } else if (e.event == "before") {
        r.before = e.text;
    } else if (e.event == "dialog") {
        // A box is the window's prompt; the result says the same in our words.
    } else if (e.event == "result") {
        r.hasResult = true;
        r.result = e;
        plain = oneLine(e.result);
        // Why a port did not open was said a line ago; the advice once is enough.
        if (!e.text.empty() && oneLine(e.text) != r.unopened)
            plain += ": " + oneLine(e.text);
    }
    if (style_ == Style::Plain) {
        if (!plain.empty())
            write_(clock_() + " " + r.label + " " + plain + "\n");
    } else if (style_ == Style::Live) {
        redraw();
    }
}

namespace {

// A live line's part and how it gives way when the line is too long:
// shortened (at its end or in its middle) down to `least` columns, then
// dropped, unless it must stay; `order`: the lower, the sooner it goes. A
// part that stays may give way again later, in `then`, down to `floor`.
struct Part {
    enum Cut { End, Middle };
    static constexpr std::size_t kWhole = std::string::npos;  // never shortened, only dropped
    std::string text;
    int order = 0;
    Cut cut = End;
    std::size_t least = kWhole;
    bool stays = false;
    int then = 0;
    std::size_t floor = kWhole;
    std::string brief = {};  // said instead where the text must go, if it fits
};

// The parts in `cols` columns, in their order on the line, two blanks apart.
std::string fitted(std::vector<Part> parts, std::size_t cols) {
    auto width = [&] {
        std::size_t w = 0, n = 0;
        for (const Part& p : parts)
            if (!p.text.empty()) {
                w += displayWidth(p.text);
                ++n;
            }
        return w + (n > 1 ? 2 * (n - 1) : 0);
    };
    std::vector<bool> done(parts.size(), false);
    for (std::size_t w; (w = width()) > cols;) {
        std::size_t next = parts.size();
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (!done[i] && !parts[i].text.empty() &&
                (next == parts.size() || parts[i].order < parts[next].order))
                next = i;
        if (next == parts.size())
            break;
        Part& p = parts[next];
        const std::size_t have = displayWidth(p.text);
        const std::size_t want = have > w - cols ? have - (w - cols) : 0;
        const std::size_t least = std::min(p.least, have);
        if (want >= least || p.stays) {
            const std::size_t to = std::max(want, least);
            p.text = p.cut == Part::Middle ? middleCut(p.text, to) : endCut(p.text, to);
            // Still too long: it has given what it can, for now.
            done[next] = to > want || p.stays;
            if (done[next] && p.floor < to) {
                done[next] = false;
                p.least = p.floor;
                p.order = p.then;
                p.floor = Part::kWhole;
            }
        } else if (!p.brief.empty() && displayWidth(p.brief) < have) {
            // Tried next time round, and dropped then if it does not fit either.
            p.text = std::exchange(p.brief, std::string());
        } else {
            p.text.clear();
        }
    }
    std::string out;
    for (const Part& p : parts)
        if (!p.text.empty())
            out += (out.empty() ? "" : "  ") + p.text;
    if (displayWidth(out) <= cols)
        return out;
    // Nothing left to give way: what the screen holds of it, the safety
    // words at its end kept.
    const bool keepsEnd = !parts.empty() && parts.back().stays && !parts.back().text.empty();
    out = keepsEnd ? tailOf(out, cols) : headOf(out, cols);
    return keepsEnd && out.starts_with(' ') ? out.substr(out.find_first_not_of(' ')) : out;
}

}  // namespace

std::string phaseWords(const std::string& phase) {
    if (phase == "identify")
        return "identifying";
    if (phase == "read")
        return "reading the settings";
    if (phase == "write")
        return "writing the settings";
    if (phase == "program")
        return "programming the flash";
    return phase;
}

namespace {

// A phase's words where the whole do not fit: the verb alone.
std::string phaseBrief(const std::string& phase) {
    const std::string words = phaseWords(phase);
    return words.substr(0, words.find(' '));
}

}  // namespace

std::string Report::liveLine(const Row& r) const {
    // The clocks go on from the row's last event.
    const long long now = r.t + (mono_ ? std::max(0LL, mono_() - r.heardAt) : 0);
    // A live line must not wrap, or the block could not be redrawn in place.
    const std::size_t cols = std::max<std::size_t>(width_, 2) - 1;
    const std::string& label = r.label;
    if (r.hasResult) {
        std::string said = oneLine(r.result.result);
        if (!r.result.text.empty())
            said += ": " + oneLine(r.result.text);
        return fitted({{label, 1, Part::Middle, 16, true, 3, 10},
                       {said, 0, Part::End, 10},
                       {duration(r.result.ms), 2}},
                      cols);
    }
    std::string lines, percent;
    if (r.lines > 0 && r.phase.empty()) {
        lines = "line " + std::to_string(r.line) + "/" + std::to_string(r.lines);
        percent = std::to_string(100LL * r.line / r.lines) + "%";
    }
    // What must not go: the time left and that the adapter must stay on.
    std::string keep;
    if (r.left >= 0)
        keep = clockText(r.left - (now - r.leftT)) + " left, keep the adapter on";
    // Given up first: the status (the window's words), then the port's
    // name down to 16 columns, the line count, the time gone, the name down
    // to 10, the percentage, the step.
    return fitted({{label, 1, Part::Middle, 16, true, 4, 10},
                   {r.phase.empty() ? r.step : phaseWords(r.phase), 6, Part::End, Part::kWhole,
                    false, 0, Part::kWhole, r.phase.empty() ? "" : phaseBrief(r.phase)},
                   {lines, 2},
                   {percent, 5},
                   {lines.empty() ? r.status : std::string(), 0, Part::End, 16},
                   {duration(now), 3},
                   {keep, 9, Part::End, Part::kWhole, true}},
                  cols);
}

void Report::redraw() {
    if (widthOf_)
        width_ = widthOf_().value_or(width_);
    std::string out;
    if (drawn_ > 0)
        out += "\x1b[" + std::to_string(drawn_) + "F";
    for (const Row& r : rows_)
        out += "\x1b[2K" + liveLine(r) + "\n";
    drawn_ = rows_.size();
    write_(out);
}

// Tells whether tick() would still change anything: there must be a clock and at least one row
// without a result.
bool Report::ticking() const {
    return style_ == Style::Live && mono_ &&
           std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return !r.hasResult; });
}

void Report::tick() {
    const std::lock_guard lock(lock_);
    if (ticking())
        redraw();
}

void Report::finish(bool tableFollows) {
    const std::lock_guard lock(lock_);
    if (tableFollows && drawn_ > 0)
        write_("\x1b[" + std::to_string(drawn_) + "F\x1b[J");
    drawn_ = 0;
}

void Report::note(const std::string& port, const std::string& text) {
    const std::lock_guard lock(lock_);
    // A child's line that names its port already needs no second name.
    const std::string said = oneLine(text);
    const std::string name = oneLine(port);
    const bool named = port.empty() || said.find(name + ":") != std::string::npos;
    const std::string line = (named ? "" : name + ": ") + said + "\n";
    if (style_ == Style::Json) {
        (notes_ ? notes_ : write_)(line);
    } else if (style_ == Style::Plain) {
        write_(clock_() + " " + line);
    } else {
        above(line);
    }
}

void Report::say(const std::string& lines) {
    const std::lock_guard lock(lock_);
    if (style_ != Style::Live) {
        (notes_ ? notes_ : write_)(lines);
        return;
    }
    // Each line made safe for the terminal as the report's own are.
    std::string safe;
    for (std::size_t from = 0; from < lines.size();) {
        const std::size_t end = std::min(lines.find('\n', from), lines.size());
        safe += oneLine(lines.substr(from, end - from)) + "\n";
        from = end + 1;
    }
    above(safe);
}

void Report::above(const std::string& lines) {
    std::string out;
    if (drawn_ > 0)
        out += "\x1b[" + std::to_string(drawn_) + "F\x1b[J";
    drawn_ = 0;
    write_(out + lines);
    if (!rows_.empty())
        redraw();
}

bool Report::anyResult() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.hasResult; });
}

bool Report::anyDone() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const Row& r) { return r.hasResult && r.result.code == 0; });
}

// The first nonzero code in row order wins: rows with 0, 4 and 6 give 4. Rows without a result are
// left out, and if none has one the caller's value is returned.
int Report::exitCode(int none) const {
    if (!anyResult())
        return none;
    for (const Row& r : rows_)
        if (r.hasResult && r.result.code != 0)
            return r.result.code;
    return 0;
}

namespace {

// A table's column: its heading, and whether a cell too wide for the
// terminal may be shortened in its middle (names, paths, versions) or must
// stay whole (a result, a time).
struct Column {
    enum Gives { Never, Name, Text };
    std::string heading;
    Gives gives = Name;
};

// Columns two blanks apart, each as wide as its widest cell; where that is
// wider than `width`, the widest column that may give way loses a column at
// a time: the names down to 16, then the other texts down to 10, then the
// names down to 10; where even that is too wide, a block a row of
// "HEADING  value" lines, a blank line after each. Width 0: no limit.
std::string columns(const std::vector<Column>& heads,
                    const std::vector<std::vector<std::string>>& rows, std::size_t width) {
    constexpr std::size_t kLeast = 10;
    std::vector<std::size_t> natural(heads.size(), 0);
    for (std::size_t i = 0; i < heads.size(); ++i) {
        natural[i] = displayWidth(heads[i].heading);
        for (const auto& row : rows)
            natural[i] = std::max(natural[i], displayWidth(row[i]));
    }
    std::vector<std::size_t> w = natural;
    auto total = [&] {
        std::size_t t = 0;
        for (std::size_t x : w)
            t += x;
        return t + 2 * (w.size() - 1);
    };
    const std::pair<Column::Gives, std::size_t> stages[] = {
        {Column::Name, 16}, {Column::Text, kLeast}, {Column::Name, kLeast}};
    for (const auto& [gives, least] : stages) {
        while (width > 0 && total() > width) {
            std::size_t widest = heads.size();
            for (std::size_t i = 0; i < heads.size(); ++i)
                if (heads[i].gives == gives &&
                    w[i] > std::max(least, displayWidth(heads[i].heading)) &&
                    (widest == heads.size() || w[i] > w[widest]))
                    widest = i;
            if (widest == heads.size())
                break;
            --w[widest];
        }
    }
    std::string out;
    if (width > 0 && total() > width) {
        std::size_t headWidth = 0;
        for (const Column& c : heads)
            headWidth = std::max(headWidth, displayWidth(c.heading));
        const std::size_t room = width > headWidth + 2 ? width - headWidth - 2 : kLeast;
        for (const auto& row : rows) {
            if (!out.empty())
                out += "\n";
            for (std::size_t i = 0; i < heads.size(); ++i) {
                if (row[i].empty())
                    continue;
                out += heads[i].heading +
                       std::string(headWidth - displayWidth(heads[i].heading) + 2, ' ') +
                       (heads[i].gives != Column::Never ? middleCut(row[i], room) : row[i]) + "\n";
            }
        }
        return out + "\n";
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string cell = middleCut(cells[i], w[i]);
            l += cell;
            if (i + 1 < cells.size())
                l += std::string(w[i] - displayWidth(cell) + 2, ' ');
        }
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
        return l + "\n";
    };
    std::vector<std::string> headings;
    for (const Column& c : heads)
        headings.push_back(c.heading);
    out = line(headings);
    for (const auto& row : rows)
        out += line(row);
    return out;
}

// A line under the table, broken between words to fit `width`; its further
// lines indented. A word wider than the width (a path) stays whole.
std::string wrapped(const std::string& text, std::size_t width) {
    if (width == 0 || displayWidth(text) <= width)
        return text + "\n";
    const std::string indent = "    ";
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line != indent &&
            displayWidth(line) + 1 + displayWidth(word) > width) {
            out += line + "\n";
            line = indent;
        }
        line += (line.empty() || line == indent ? "" : " ") + word;
    }
    return out + line + "\n";
}

// The device behind a port only where it says more than the port's name:
// a device path or URL named as the port is the port.
std::string deviceCell(const std::string& label, const std::string& device) {
    const std::string d = oneLine(device);
    auto bare = [](std::string s) {
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return bare(d) == bare(label) ? std::string() : d;
}

// The table without the DEVICE column (index 1) where no row has a device.
std::string withDevices(std::vector<Column> heads, std::vector<std::vector<std::string>> rows,
                        std::size_t width) {
    const bool any = std::any_of(rows.begin(), rows.end(),
                                 [](const std::vector<std::string>& r) { return !r[1].empty(); });
    if (!any) {
        heads.erase(heads.begin() + 1);
        for (auto& r : rows)
            r.erase(r.begin() + 1);
    }
    return columns(heads, rows, width);
}

}  // namespace

// A port's name leading a line under the table, no wider than half of it.
std::string lead(const std::string& label, std::size_t width) {
    return width == 0 ? label : middleCut(label, std::max<std::size_t>(16, width / 2));
}

std::string Report::scanTable(std::size_t width) const {
    std::vector<std::vector<std::string>> cells;
    for (const Row& r : rows_) {
        // Opened, and nothing answered it.
        const bool silent = r.opened && r.ident.empty() && r.hasResult && r.result.code != 0;
        cells.push_back({r.label, deviceCell(r.label, r.device), r.opened ? "yes" : "no",
                         silent ? "(no reply)" : oneLine(r.ident)});
    }
    std::string out = withDevices(
        {{"PORT"}, {"DEVICE"}, {"OPENED", Column::Never}, {"IDENTIFICATION", Column::Text}}, cells,
        width);
    // Why a port did not open, under the table: a reason with its advice
    // would make the column as wide as the terminal.
    for (const Row& r : rows_)
        if (!r.opened && !r.unopened.empty())
            out += wrapped(lead(r.label, width) + ": not opened: " + oneLine(r.unopened), width);
    // An adapter whose upgrade was interrupted: what to do, under the table.
    for (const Row& r : rows_)
        if (r.hasResult && r.result.interruptedUpgrade)
            out += wrapped(lead(r.label, width) + ": " + oneLine(r.result.text), width);
    return out;
}

std::string Report::table(std::size_t width) const {
    std::vector<std::vector<std::string>> cells;
    for (const Row& r : rows_) {
        if (!r.hasResult)
            continue;
        const Event& e = r.result;
        std::string result = oneLine(e.result) + (e.erased ? " (left erased)" : "");
        cells.push_back({r.label, deviceCell(r.label, r.device), result, oneLine(e.oldVersion),
                         oneLine(e.newVersion), duration(e.ms)});
    }
    std::string out = withDevices({{"PORT"},
                                   {"DEVICE"},
                                   {"RESULT", Column::Never},
                                   {"OLD", Column::Text},
                                   {"NEW", Column::Text},
                                   {"TIME", Column::Never}},
                                  cells, width);
    for (const Row& r : rows_) {
        if (!r.hasResult || r.result.code == 0)
            continue;
        std::string why = lead(r.label, width) + ": " + oneLine(r.result.result);
        if (!r.result.text.empty())
            why += ": " + oneLine(r.result.text);
        out += wrapped(why, width);
        if (r.result.erased)
            // Its driver takes whatever comes as firmware records until it restarts.
            out += wrapped(lead(r.label, width) +
                               ": the adapter is left without whole firmware, waiting for the "
                               "rest of it: switch it off and on, then upgrade it again",
                           width);
    }
    // What became of the settings, with the way back where they changed.
    for (const Row& r : rows_)
        if (r.hasResult && !r.settings.empty())
            out += wrapped(lead(r.label, width) + ": settings: " + oneLine(r.settings), width);
    // Upgraded, and still saying what it said before: the wrong file, or
    // the same firmware again.
    for (const Row& r : rows_)
        if (r.hasResult && r.result.code == 0 && !r.result.newVersion.empty() &&
            r.result.newVersion == r.result.oldVersion)
            out += wrapped(lead(r.label, width) + ": the new version is the old one (" +
                               oneLine(r.result.newVersion) + "): was the file the firmware meant?",
                           width);
    // No copy was saved: the profile itself, last, to be given back by hand.
    for (const Row& r : rows_)
        if (r.hasResult && !r.before.empty())
            out +=
                r.label + ": the settings as read before the upgrade:\n" + printableLines(r.before);
    return out;
}

}  // namespace isdnta::shell
