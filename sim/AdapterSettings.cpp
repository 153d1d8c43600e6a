/*
 * Compares a command body with short patterns and turns a hit into a reply line or a changed
 * setting. A '#' in a pattern yields the index that picks an entry of a two-element array. Both
 * command functions use the same matcher: queryLine wants nothing left after the pattern,
 * applyWrite takes the remainder as the value. No state is kept here; the settings belong to the
 * caller.
 */
#include "sim/AdapterSettings.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "sim/Text.h"

namespace isdnta::sim {

namespace {

// The position is the switch type's number, so inserting or reordering names renumbers the rest;
// "Euro ISDN" at 6 is the power-up default. The array's size also sets the upper limit for P=.
constexpr std::array<std::string_view, 28> kSwitchTypes{
    "Auto",    "National 1", "Custom 5E", "Central", "Multipoint", "Point-Point", "Euro ISDN",
    "Nordic",  "Alpine",     "Iberia",    "Benelux", "Channel",    "Japan",       "Korea",
    "Formosa", "Oceania",    "Cathay",    "Harbour", "Euro NT",    "Lion City",   "Subcontinent",
    "Gulf",    "Andes",      "Pampas",    "Caribe",  "Baltic",     "Balkan",      "Test Line"};

constexpr std::size_t kMaxDigits = 20;

// Whether body is pattern with '#' standing for 0 or 1 (put in digit); what
// follows the pattern goes to rest.
bool matches(std::string_view body, std::string_view pattern, int& digit, std::string_view& rest) {
    if (body.size() < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only 0 and 1 pass for '#', which keeps the digit fit to index the two-element arrays:
        // SPID2= never matches.
        if (pattern[i] != '#' ? pattern[i] != body[i] : body[i] != '0' && body[i] != '1')
            return false;
        // Set before the rest of the pattern is compared, so the digit counts only after a true
        // return.
        if (pattern[i] == '#')
            digit = body[i] - '0';
    }
    rest = body.substr(pattern.size());
    return true;
}

bool digitsOnly(std::string_view s) {
    return s.size() <= kMaxDigits &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string_view switchTypeName(int type) {
    return type >= 0 && type < static_cast<int>(kSwitchTypes.size()) ? kSwitchTypes[type] : "";
}

std::optional<std::string> queryLine(std::string_view body, const AdapterSettings& s,
                                     const std::string& model, bool equals) {
    const std::string sep = equals ? "=" : " ";
    int d = 0;
    std::string_view rest;
    auto is = [&](std::string_view pattern) {
        return matches(body, pattern, d, rest) && rest.empty();
    };
    auto number = [&](const char* key, const AdapterSettings::Number& n) {
        return key + std::to_string(d) + sep + n.msn + ",SUB" + sep + n.sub;
    };
    // Does not use sep: here "=" is followed by a blank, and the mark before the name changes too.
    if (is("P?"))
        return "P" + std::string(equals ? "= " : " ") + std::to_string(s.switchType) +
               (equals ? ":" : " ") + std::string(switchTypeName(s.switchType));
    if (is("SPID#?"))
        return "SPID" + std::to_string(d) + sep + s.spid[d];
    if (is("&ZI#?"))
        return number("ZI", s.incoming[d]);
    if (is("&ZO#?"))
        return number("ZO", s.outgoing[d]);
    if (is("STBY?"))
        return "STBY" + sep + std::to_string(s.standby);
    if (is("CODEC?"))
        return "CODEC" + sep + (s.uLaw ? "U_LAW" : "A_LAW");
    if (is("&N?"))
        return "N" + sep + (s.audio31k ? "3.1K_AUDIO" : "SPEECH");
    if (is("I5"))
        return model;
    return std::nullopt;
}

std::optional<bool> applyWrite(std::string_view body, AdapterSettings& s) {
    int d = 0;
    std::string_view v;
    long long n = 0;
    if (matches(body, "P=", d, v)) {
        if (!parseNumber(v, 0, kSwitchTypes.size() - 1, n))
            return false;
        s.switchType = static_cast<int>(n);
    } else if (matches(body, "SPID#=", d, v)) {
        if (!digitsOnly(v))
            return false;
        s.spid[d] = std::string(v);
    } else if (matches(body, "&ZI#=", d, v) || matches(body, "&ZO#=", d, v)) {
        // "123*45" gives msn 123 and sub 45. Without a star, substr takes the whole value as msn
        // and sub is empty. A second star ends up in sub and fails the digit check.
        const auto star = v.find('*');
        const std::string_view msn = v.substr(0, star);
        const std::string_view sub = star == std::string_view::npos ? "" : v.substr(star + 1);
        if (!digitsOnly(msn) || !digitsOnly(sub))
            return false;
        (body[2] == 'I' ? s.incoming : s.outgoing)[d] = {std::string(msn), std::string(sub)};
    } else if (matches(body, "STBY=", d, v)) {
        if (!parseNumber(v, 0, 255, n))
            return false;
        s.standby = static_cast<int>(n);
    } else if (matches(body, "CODEC=", d, v)) {
        if (v != "0" && v != "1")
            return false;
        s.uLaw = v == "1";
    } else if (matches(body, "&N", d, v)) {
        // The pattern has no "=", so the query &N? also gets here, with "?" as its value, and
        // returns false, not nullopt. A caller has to try queryLine first.
        if (v != "0" && v != "1")
            return false;
        s.audio31k = v == "1";
    } else {
        return std::nullopt;
    }
    return true;
}

bool isStore(std::string_view body) {
    static constexpr std::string_view kStores[] = {"&W", "&W0", "&W1", "&W0&W1"};
    return std::find(std::begin(kStores), std::end(kStores), body) != std::end(kStores);
}

}  // namespace isdnta::sim
