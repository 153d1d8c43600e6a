#include "shell/Report.h"

#include <algorithm>
#include <cstdio>

#include "core/Printable.h"
#include "upgrade/Schedule.h"

namespace isdnta::shell {

std::string duration(long long ms) {
    // Whole seconds gone, where the count of what is left rounds up.
    return clockText(ms < 0 ? 0 : ms / 1000 * 1000);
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
    rows_.push_back({});
    rows_.back().port = port;
    rows_.back().label = oneLine(port);
    return rows_.back();
}

void Report::add(const Event& e) {
    // A port's device is told once, though a worker and its parent both tell it.
    if (e.event == "device")
        for (const Row& r : rows_)
            if (r.port == e.port && r.device == e.text && !e.text.empty())
                return;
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
    } else if (e.event == "step") {
        r.step = oneLine(e.step.empty() ? e.text : e.step);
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

std::string Report::liveLine(const Row& r) const {
    std::string s = r.label;
    // The clocks go on from the row's last event.
    const long long now = r.t + (mono_ ? std::max(0LL, mono_() - r.heardAt) : 0);
    if (r.hasResult) {
        s += "  " + oneLine(r.result.result);
        if (!r.result.text.empty())
            s += ": " + oneLine(r.result.text);
        s += "  " + duration(r.result.ms);
    } else {
        if (!r.step.empty())
            s += "  " + r.step;
        if (r.lines > 0)
            s += "  line " + std::to_string(r.line) + "/" + std::to_string(r.lines) + "  " +
                 std::to_string(100LL * r.line / r.lines) + "%";
        else if (!r.status.empty())
            s += "  " + r.status;
        s += "  " + duration(now);
        if (r.left >= 0)
            s += "  " + clockText(r.left - (now - r.leftT)) + " left, keep the adapter on";
    }
    // A live line must not wrap, or the block could not be redrawn in place;
    // a cut falls between characters, not inside one.
    std::size_t cut = std::max<std::size_t>(width_, 2) - 1;
    if (s.size() > cut) {
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s.resize(cut);
    }
    return s;
}

void Report::redraw() {
    std::string out;
    if (drawn_ > 0)
        out += "\x1b[" + std::to_string(drawn_) + "F";
    for (const Row& r : rows_)
        out += "\x1b[2K" + liveLine(r) + "\n";
    drawn_ = rows_.size();
    write_(out);
}

bool Report::ticking() const {
    return style_ == Style::Live && mono_ &&
           std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return !r.hasResult; });
}

void Report::tick() {
    if (ticking())
        redraw();
}

void Report::finish() {
    drawn_ = 0;
}

void Report::note(const std::string& port, const std::string& text) {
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
        std::string out;
        if (drawn_ > 0)
            out += "\x1b[" + std::to_string(drawn_) + "F\x1b[J";
        drawn_ = 0;
        write_(out + line);
        if (!rows_.empty())
            redraw();
    }
}

bool Report::anyResult() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.hasResult; });
}

bool Report::anyDone() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const Row& r) { return r.hasResult && r.result.code == 0; });
}

int Report::exitCode(int none) const {
    if (!anyResult())
        return none;
    for (const Row& r : rows_)
        if (r.hasResult && r.result.code != 0)
            return r.result.code;
    return 0;
}

namespace {

// Columns two blanks apart, each as wide as its widest cell.
std::string columns(const std::vector<std::vector<std::string>>& cells) {
    std::vector<std::size_t> width;
    for (const auto& row : cells) {
        width.resize(std::max(width.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], row[i].size());
    }
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line += std::string(width[i] - row[i].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

}  // namespace

std::string Report::scanTable() const {
    std::vector<std::vector<std::string>> cells = {{"PORT", "DEVICE", "OPENED", "IDENTIFICATION"}};
    for (const Row& r : rows_) {
        // Opened, and nothing answered it.
        const bool silent = r.opened && r.ident.empty() && r.hasResult && r.result.code != 0;
        cells.push_back({r.label, oneLine(r.device), r.opened ? "yes" : "no",
                         silent ? "(no reply)" : oneLine(r.ident)});
    }
    std::string out = columns(cells);
    // Why a port did not open, under the table: a reason with its advice
    // would make the column as wide as the terminal.
    for (const Row& r : rows_)
        if (!r.opened && !r.unopened.empty())
            out += r.label + ": not opened: " + oneLine(r.unopened) + "\n";
    // An adapter whose upgrade was interrupted: what to do, under the table.
    for (const Row& r : rows_)
        if (r.hasResult && r.result.interruptedUpgrade)
            out += r.label + ": " + oneLine(r.result.text) + "\n";
    return out;
}

std::string Report::table() const {
    std::vector<std::vector<std::string>> cells = {
        {"PORT", "DEVICE", "RESULT", "OLD", "NEW", "TIME"}};
    for (const Row& r : rows_) {
        if (!r.hasResult)
            continue;
        const Event& e = r.result;
        std::string result = oneLine(e.result) + (e.erased ? " (left erased)" : "");
        cells.push_back({r.label, oneLine(r.device), result, oneLine(e.oldVersion),
                         oneLine(e.newVersion), duration(e.ms)});
    }
    std::string out = columns(cells);
    for (const Row& r : rows_) {
        if (!r.hasResult || r.result.code == 0)
            continue;
        out += r.label + ": " + oneLine(r.result.result);
        if (!r.result.text.empty())
            out += ": " + oneLine(r.result.text);
        out += "\n";
        if (r.result.erased)
            // Its driver takes whatever comes as firmware records until it restarts.
            out += r.label +
                   ": the adapter is left without whole firmware, waiting for the rest of it: "
                   "switch it off and on, then upgrade it again\n";
    }
    // What became of the settings, with the way back where they changed.
    for (const Row& r : rows_)
        if (r.hasResult && !r.settings.empty())
            out += r.label + ": settings: " + oneLine(r.settings) + "\n";
    // Upgraded, and still saying what it said before: the wrong file, or
    // the same firmware again.
    for (const Row& r : rows_)
        if (r.hasResult && r.result.code == 0 && !r.result.newVersion.empty() &&
            r.result.newVersion == r.result.oldVersion)
            out += r.label + ": the new version is the old one (" + oneLine(r.result.newVersion) +
                   "): was the file the firmware meant?\n";
    // No copy was saved: the profile itself, last, to be given back by hand.
    for (const Row& r : rows_)
        if (r.hasResult && !r.before.empty())
            out +=
                r.label + ": the settings as read before the upgrade:\n" + printableLines(r.before);
    return out;
}

}  // namespace isdnta::shell
