/*
 * Writes the adapter settings as key=value lines and reads them back. formatSettingsFile() emits
 * the keys in a fixed order; parseSettingsFile() takes them in any order and hands each key and
 * value to apply(), which stores a good value or returns the reason against it. apply() works on a
 * copy, which replaces the caller's settings only after the last line has passed. A new key
 * therefore needs a place in both the writer and apply().
 */
#include "sim/SettingsFile.h"

#include <algorithm>
#include <charconv>

namespace isdnta::sim {
namespace {

// What the adapter's own writes accept: up to 20 digits, or none.
bool digits(std::string_view v) {
    return v.size() <= 20 &&
           std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// from_chars stops at the first character that does not fit, so 12x is caught by the end check,
// while -1 parses and is refused by n < 0. out changes only on success.
bool number(std::string_view v, int most, int& out) {
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || n < 0 || n > most)
        return false;
    out = n;
    return true;
}

// Without a star the whole value is the msn and sub is empty. Only the first star splits, so
// 12*3*4 fails because digits() refuses the second.
bool msnSub(std::string_view v, AdapterSettings::Number& out) {
    const std::size_t star = v.find('*');
    const std::string_view msn = v.substr(0, star);
    const std::string_view sub = star == std::string_view::npos ? "" : v.substr(star + 1);
    if (!digits(msn) || !digits(sub))
        return false;
    out = {std::string(msn), std::string(sub)};
    return true;
}

// Empty when the value fits, else why not.
std::string apply(std::string_view key, std::string_view v, AdapterSettings& s) {
    if (key == "switchtype")
        return number(v, 27, s.switchType) ? "" : "not a switch type 0..27";
    if (key == "standby")
        return number(v, 255, s.standby) ? "" : "not 0..255 seconds";
    if (key == "spid0" || key == "spid1") {
        if (!digits(v))
            return "not up to 20 digits";
        s.spid[key.back() - '0'] = std::string(v);
        return "";
    }
    if (key.size() == 3 && (key.starts_with("zi") || key.starts_with("zo")) &&
        (key[2] == '0' || key[2] == '1')) {
        auto& side = key[1] == 'i' ? s.incoming : s.outgoing;
        return msnSub(v, side[key[2] - '0']) ? "" : "not msn*sub, each up to 20 digits";
    }
    if (key == "codec") {
        if (v != "alaw" && v != "ulaw")
            return "not alaw or ulaw";
        s.uLaw = v == "ulaw";
        return "";
    }
    if (key == "calltype") {
        if (v != "speech" && v != "audio31k")
            return "not speech or audio31k";
        s.audio31k = v == "audio31k";
        return "";
    }
    return "unknown key";
}

}  // namespace

std::string formatSettingsFile(const AdapterSettings& s) {
    std::string out = "switchtype=" + std::to_string(s.switchType) + "\n";
    for (int i = 0; i < 2; ++i)
        out += "spid" + std::to_string(i) + "=" + s.spid[i] + "\n";
    for (const auto& [name, side] : {std::pair{"zi", &s.incoming}, std::pair{"zo", &s.outgoing}})
        for (int i = 0; i < 2; ++i)
            out += name + std::to_string(i) + "=" + (*side)[i].msn + "*" + (*side)[i].sub + "\n";
    out += "standby=" + std::to_string(s.standby) + "\n";
    out += std::string("codec=") + (s.uLaw ? "ulaw" : "alaw") + "\n";
    out += std::string("calltype=") + (s.audio31k ? "audio31k" : "speech") + "\n";
    return out;
}

bool parseSettingsFile(std::string_view text, AdapterSettings& out, std::string* error) {
    // Keys not in the text keep the values that out came with; of a repeated key the last line
    // wins.
    AdapterSettings s = out;
    int lineNo = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? "" : text.substr(nl + 1);
        ++lineNo;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Blank lines are already counted, so the number in an error matches the text.
        if (line.empty())
            continue;
        const std::size_t eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        // The first = splits the line, so a second one lands in the value. Without one, key is the
        // whole line and is quoted in the error.
        const std::string why =
            eq == std::string_view::npos ? "not key=value" : apply(key, line.substr(eq + 1), s);
        if (!why.empty()) {
            if (error)
                *error = "line " + std::to_string(lineNo) + ": " + std::string(key) + ": " + why;
            return false;
        }
    }
    out = s;
    return true;
}

}  // namespace isdnta::sim
