/*
 * Turns the remembered window choices into key=value text and back, and decides which of them
 * apply at start. parseLastChoices() reads a line at a time and stops at the first bad one, while
 * formatLastChoices() leaves out values the parser would refuse; both rely on the same language
 * table and control-character test. startChoices() then lets what was given at start win over what
 * was remembered.
 */
#include "core/LastChoices.h"

#include <algorithm>
#include <array>

namespace isdnta {

namespace {

// In the Language list's order; the words outlive any renaming of the sets.
constexpr std::array<const char*, 6> kLanguages = {
    "english", "spanish", "chinese-traditional", "chinese-simplified", "norwegian", "dutch"};

bool hasControl(std::string_view s) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and count as controls.
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::optional<int> portNumber(std::string_view v) {
    // Exact and case-sensitive: "COM3" gives 3, while "com3" and "COM10" give nothing.
    if (v.size() == 4 && v.substr(0, 3) == "COM" && v[3] >= '1' && v[3] <= '8')
        return v[3] - '0';
    return std::nullopt;
}

}  // namespace

const char* languageWord(int index) {
    return index >= 0 && index < static_cast<int>(kLanguages.size()) ? kLanguages[index] : nullptr;
}

std::optional<int> languageIndex(std::string_view word) {
    for (std::size_t i = 0; i < kLanguages.size(); ++i)
        if (word == kLanguages[i])
            return static_cast<int>(i);
    return std::nullopt;
}

ParsedLastChoices parseLastChoices(std::string_view text) {
    ParsedLastChoices out;
    if (text.size() > kMaxLastChoices) {
        out.why = "longer than " + std::to_string(kMaxLastChoices) + " bytes";
        return out;
    }
    LastChoices c;
    int lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        // find() gives npos on a last line without a newline, and min() turns that into the text's
        // end; at then passes size() and the loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (line.empty() || line.front() == '#')
            continue;
        const auto bad = [&](const std::string& what) {
            out.why = "line " + std::to_string(lineNo) + ": " + what;
            return out;
        };
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return bad("no \"=\"");
        // Splits at the first "=", so a file name may hold more of them. A key that matches none
        // below is skipped without complaint.
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "language") {
            const auto i = languageIndex(value);
            if (!i || c.language)
                return bad(c.language ? "language twice" : "no such language");
            c.language = i;
        } else if (key == "port") {
            const auto n = portNumber(value);
            if (!n || c.port)
                return bad(c.port ? "port twice" : "not COM1 to COM8");
            c.port = n;
        } else if (key == "file") {
            if (value.empty() || hasControl(value) || c.file)
                return bad(c.file ? "file twice" : "not a file name");
            c.file = std::string(value);
        }
    }
    // Filled in only here, so a bad line never hands back the choices read before it.
    out.choices = std::move(c);
    return out;
}

std::string formatLastChoices(const LastChoices& c) {
    std::string out = "# isdnta: the last language, port and file chosen in the window\n";
    if (const char* word = c.language ? languageWord(*c.language) : nullptr)
        out += std::string("language=") + word + "\n";
    if (c.port && *c.port >= 1 && *c.port <= 8)
        out += "port=COM" + std::to_string(*c.port) + "\n";
    // A name the file cannot hold is not remembered rather than garbling it.
    if (c.file && !c.file->empty() && !hasControl(*c.file))
        out += "file=" + *c.file + "\n";
    return out;
}

StartChoices startChoices(const LastChoices& last, const StartGiven& given,
                          const std::function<bool(const std::string&)>& fileExists) {
    StartChoices out;
    if (!given.chinese)
        out.language = last.language;
    if (!given.scan)
        out.port = last.port;
    // The file is looked up only when one is remembered and none was given; one that is gone is
    // dropped.
    if (!given.file && last.file && fileExists(*last.file))
        out.file = last.file;
    return out;
}

}  // namespace isdnta
