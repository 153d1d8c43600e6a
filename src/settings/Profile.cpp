#include "settings/Profile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <span>

#include "core/Ascii.h"
#include "core/Nearest.h"
#include "core/Printable.h"
#include "core/Utf8.h"
#include "settings/Fields.h"
#include "settings/Replies.h"

namespace isdnta {

namespace {

constexpr std::size_t kRoom = kValueRoom;
// A profile has fourteen keys; past this many problems the file is no profile.
constexpr std::size_t kMostProblems = 50;

// The rows of the settings table, in the order a profile file has them.
enum Key : int {
    kSwitchType,
    kSpid1,
    kSpid2,
    kDialStandby,
    kCodec,
    kCallType,
    kMsn1,  // then sad1, msn2, sad2, ... sad4
    kKeyCount = kMsn1 + 8
};
static_assert(kKeyCount == kFieldCount);
static_assert(fieldIndex("switch_type") == kSwitchType && fieldIndex("spid1") == kSpid1 &&
              fieldIndex("spid2") == kSpid2 && fieldIndex("dial_standby") == kDialStandby &&
              fieldIndex("codec") == kCodec && fieldIndex("call_type") == kCallType &&
              fieldIndex("msn1") == kMsn1 && fieldIndex("sad4") == kKeyCount - 1);

constexpr const char* keyName(int k) {
    return kSettingFields[k].key;
}

// Spellings read besides the list entries, for hand-written files.
struct Alias {
    const char* text;
    int index;
};
constexpr Alias kCodecAliases[] = {{"alaw", 0}, {"ulaw", 1}};
constexpr Alias kCallTypeAliases[] = {{"speech", 0}, {"audio31k", 1}, {"3.1k", 1}};

const std::vector<std::string>& codecNames() {
    static const std::vector<std::string> names(std::begin(kCodecNames), std::end(kCodecNames));
    return names;
}

const std::vector<std::string>& callTypeNames() {
    static const std::vector<std::string> names(std::begin(kCallTypeNames),
                                                std::end(kCallTypeNames));
    return names;
}

bool isMsn(int k) {
    return k >= kMsn1 && (k - kMsn1) % 2 == 0;
}

// The field a key's value goes to; null for a key of another kind.
template <class P>
auto textOf(P& p, int k) -> decltype(&p.spid1) {
    if (k == kSpid1)
        return &p.spid1;
    if (k == kSpid2)
        return &p.spid2;
    if (k >= kMsn1 && k < kKeyCount)
        return isMsn(k) ? &p.msn[(k - kMsn1) / 2] : &p.sad[(k - kMsn1) / 2];
    return nullptr;
}

template <class P>
auto numberOf(P& p, int k) -> decltype(&p.switchType) {
    switch (k) {
        case kSwitchType:
            return &p.switchType;
        case kDialStandby:
            return &p.dialStandby;
        case kCodec:
            return &p.codec;
        case kCallType:
            return &p.callType;
        default:
            return nullptr;
    }
}

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Outside text quoted in a problem: short, and only printable ASCII.
std::string shown(std::string_view s) {
    constexpr std::size_t kMost = 24;
    std::string out;
    for (const char c : s.substr(0, kMost)) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7F ? c : '?';
    }
    if (s.size() > kMost)
        out += "...";
    return out;
}

int keyIndex(std::string_view key) {
    for (int k = 0; k < kKeyCount; ++k)
        if (equalsIgnoreCase(key, keyName(k)))
            return k;
    return -1;
}

std::optional<int> listIndex(std::string_view v, const std::vector<std::string>& names,
                             std::span<const Alias> aliases) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equalsIgnoreCase(v, names[i]))
            return static_cast<int>(i);
    for (const Alias& a : aliases)
        if (equalsIgnoreCase(v, a.text))
            return a.index;
    return std::nullopt;
}

std::string switchRange() {
    return "0.." + std::to_string(static_cast<int>(switchTypeNames().size()) - 1);
}

std::string eitherOf(const std::vector<std::string>& names) {
    return names.size() == 2 ? names[0] + " or " + names[1] : "a list entry";
}

// What a key takes, for the problems that name it.
std::string accepted(int k) {
    switch (k) {
        case kSwitchType:
            return "a switch type " + switchRange() + " or its name";
        case kDialStandby:
            return "a whole number of seconds (up to nine digits)";
        case kCodec:
            return eitherOf(codecNames());
        case kCallType:
            return eitherOf(callTypeNames());
        default:
            return "digits or empty";
    }
}

// "6", "euro isdn" or "6 Euro ISDN"; *why says what is wrong.
std::optional<int> readSwitchType(std::string_view v, std::string* why) {
    const auto& names = switchTypeNames();
    const std::size_t blank = v.find(' ');
    const std::string_view number = v.substr(0, blank);
    if (!number.empty() && isDigits(number)) {
        const auto n = wholeNumber(number);
        if (!n || static_cast<std::size_t>(*n) >= names.size()) {
            *why = shown(number) + " is not " + switchRange();
            return std::nullopt;
        }
        const std::string_view name =
            blank == std::string_view::npos ? std::string_view() : trim(v.substr(blank));
        if (!name.empty() && !equalsIgnoreCase(name, names[*n])) {
            *why = shown(number) + " is \"" + names[*n] + "\", not \"" + shown(name) + "\"";
            return std::nullopt;
        }
        return n;
    }
    if (const auto n = listIndex(v, names, {}))
        return n;
    // A name a letter or two off one in the list ("Euro-ISDN"): that one.
    const auto near = nearestWord(v, names);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " " + names[i];
    const std::size_t at =
        near
            ? static_cast<std::size_t>(std::find(names.begin(), names.end(), *near) - names.begin())
            : 0;
    *why = (v.empty() ? std::string("no switch type given")
                      : "\"" + shown(v) + "\" is no switch type") +
           (near ? "; did you mean \"" + std::to_string(at) + " " + *near + "\"?" : ".") +
           " The switch types: " + list;
    return std::nullopt;
}

// Reads one key's value into p; empty when taken, else why not.
std::string readValue(int k, std::string_view v, SettingsProfile& p) {
    if (std::any_of(v.begin(), v.end(), isControl))
        return "a control character in the value; it takes " + accepted(k);
    if (!isUtf8(v))
        return "the value is not UTF-8; it takes " + accepted(k);
    if (auto* text = textOf(p, k)) {
        if (!isDigits(v))
            return "not " + accepted(k);
        if (!fitsNumbers(v, {}, kRoom))
            return "more than " + std::to_string(kRoom) + " digits";
        *text = std::string(v);
        return {};
    }
    std::string why;
    std::optional<int> n;
    switch (k) {
        case kSwitchType:
            n = readSwitchType(v, &why);
            break;
        case kDialStandby:
            n = wholeNumber(v);
            break;
        case kCodec:
            n = listIndex(v, codecNames(), kCodecAliases);
            break;
        case kCallType:
            n = listIndex(v, callTypeNames(), kCallTypeAliases);
            break;
    }
    if (!n)
        return why.empty() ? "not " + accepted(k) : why;
    *numberOf(p, k) = n;
    return {};
}

std::string pairTooLong(int k) {
    const int other = isMsn(k) ? k + 1 : k - 1;
    return "more than " + std::to_string(kRoom) + " digits together with " + keyName(other);
}

class Problems {
  public:
    void add(int line, std::string text) {
        if (list_.size() < kMostProblems)
            list_.push_back({line, std::move(text)});
        else
            full_ = true;
    }
    bool full() const { return full_; }
    bool empty() const { return list_.empty() && !full_; }
    std::vector<ProfileProblem> take() {
        // The file as a whole last, after the lines in order.
        std::stable_sort(list_.begin(), list_.end(), [](const auto& a, const auto& b) {
            return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
        });
        if (full_)
            list_.push_back({0, "more than " + std::to_string(kMostProblems) +
                                    " problems; the rest are not listed"});
        return std::move(list_);
    }

  private:
    std::vector<ProfileProblem> list_;
    bool full_ = false;
};

// What a value is written as; out-of-list numbers alone, for the reader to refuse.
std::string formatted(const SettingsProfile& p, int k) {
    if (const auto* text = textOf(p, k))
        return **text;
    const int n = **numberOf(p, k);
    const std::vector<std::string>* names = k == kSwitchType ? &switchTypeNames()
                                            : k == kCodec    ? &codecNames()
                                            : k == kCallType ? &callTypeNames()
                                                             : nullptr;
    const bool listed = names && n >= 0 && static_cast<std::size_t>(n) < names->size();
    if (!listed)
        return std::to_string(n);
    return k == kSwitchType ? std::to_string(n) + " " + (*names)[n] : (*names)[n];
}

bool present(const SettingsProfile& p, int k) {
    if (const auto* text = textOf(p, k))
        return text->has_value();
    return numberOf(p, k)->has_value();
}

// A comment line: breaks and tabs as blanks; other controls, C1 ones too,
// and bytes that are not UTF-8 as escapes, so the file stays UTF-8 and
// printing it steers no terminal.
std::string commentLine(std::string_view s) {
    std::string flat(s);
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    std::string out = "# " + printable(flat);
    while (out.back() == ' ')
        out.pop_back();
    return out + "\n";
}

std::string noteLine(const ProfileNote& note) {
    return commentLine(note.key.empty() ? note.why : note.key + ": " + note.why);
}

}  // namespace

const std::vector<std::string>& switchTypeNames() {
    static const std::vector<std::string> names(std::begin(kSwitchTypeNames),
                                                std::end(kSwitchTypeNames));
    return names;
}

std::optional<std::string>* textValue(SettingsProfile& p, int row) {
    return textOf(p, row);
}
const std::optional<std::string>* textValue(const SettingsProfile& p, int row) {
    return textOf(p, row);
}
std::optional<int>* numberValue(SettingsProfile& p, int row) {
    return numberOf(p, row);
}
const std::optional<int>* numberValue(const SettingsProfile& p, int row) {
    return numberOf(p, row);
}

std::vector<std::string> profileKeys() {
    std::vector<std::string> keys;
    for (const SettingField& f : kSettingFields)
        keys.emplace_back(f.key);
    return keys;
}

ParsedProfile parseProfile(std::string_view text) {
    ParsedProfile out;
    Problems problems;
    std::array<int, kKeyCount> lineOf{};  // 0: not given
    enum class Place { Before, Settings, Other } place = Place::Before;
    std::string section;
    bool sawSettings = false;
    bool sawKeyBefore = false;

    if (text.starts_with("\xEF\xBB\xBF"))  // what some editors put first
        text.remove_prefix(3);
    int lineNo = 0;
    for (std::size_t pos = 0; pos < text.size() && !problems.full();) {
        const std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        const std::size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? "" : trim(line.substr(0, eq));
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            section = shown(trim(line.substr(1, line.size() - 2)));
            sawSettings = sawSettings || equalsIgnoreCase(section, "settings");
            place = equalsIgnoreCase(section, "settings") ? Place::Settings : Place::Other;
            if (place == Place::Other)
                problems.add(
                    lineNo, "unknown section [" + section + "], its keys not read: " +
                                (nearestWord(section, {"settings"}) ? "did you mean [settings]?"
                                                                    : "the keys go in [settings]"));
            continue;
        }
        if (key.empty()) {
            problems.add(lineNo, "not a \"key = value\" line, a comment or [settings]");
            continue;
        }
        const int k = keyIndex(key);
        const std::string name = k < 0 ? "\"" + shown(key) + "\"" : keyName(k);
        // Keys out of place are one fault, said once: at the first of
        // them before [settings], by its heading in another section.
        if (place == Place::Before) {
            if (!sawKeyBefore)
                problems.add(lineNo, name + " before [settings]; the keys go under it");
            sawKeyBefore = true;
            continue;
        }
        if (place == Place::Other)
            continue;
        if (k < 0) {
            problems.add(lineNo, "unknown key " + name +
                                     "; the keys are switch_type, spid1, spid2, "
                                     "dial_standby, codec, call_type, msn1..4 and sad1..4");
            continue;
        }
        if (lineOf[k] != 0) {
            problems.add(lineNo,
                         name + " given twice (first on line " + std::to_string(lineOf[k]) + ")");
            continue;
        }
        lineOf[k] = lineNo;
        const std::string why = readValue(k, trim(line.substr(eq + 1)), out.profile);
        if (!why.empty())
            problems.add(lineNo, name + ": " + why);
    }

    // An MSN and its sub-address go to the adapter in one command.
    SettingsProfile& p = out.profile;
    for (std::size_t i = 0; i < p.msn.size(); ++i) {
        if (!p.msn[i] || !p.sad[i] || fitsNumbers(*p.msn[i], *p.sad[i], kRoom))
            continue;
        const int msnKey = kMsn1 + 2 * static_cast<int>(i);
        problems.add(std::max(lineOf[msnKey], lineOf[msnKey + 1]),
                     std::string(keyName(msnKey)) + " and " + keyName(msnKey + 1) + ": more than " +
                         std::to_string(kRoom) + " digits together");
        p.msn[i].reset();
        p.sad[i].reset();
    }
    // The file as a whole only where no line says what is wrong: a value
    // refused, or a key out of place, is the one fault.
    if (problems.empty() && !sawSettings)
        problems.add(0, "no [settings] section");
    else if (problems.empty() && p == SettingsProfile{})
        problems.add(0, "no setting to use under [settings]");
    out.problems = problems.take();
    return out;
}

namespace {

// Why each value the reader would refuse is left out; empty for the rest.
std::array<std::string, kKeyCount> refusals(const SettingsProfile& p) {
    std::array<std::string, kKeyCount> refused;
    for (int k = 0; k < kKeyCount; ++k) {
        SettingsProfile scratch;
        if (present(p, k))
            refused[k] = readValue(k, formatted(p, k), scratch);
    }
    for (int k = kMsn1; k < kKeyCount; k += 2) {
        const auto* msn = textOf(p, k);
        const auto* sad = textOf(p, k + 1);
        if (*msn && *sad && refused[k].empty() && refused[k + 1].empty() &&
            !fitsNumbers(**msn, **sad, kRoom)) {
            refused[k] = pairTooLong(k);
            refused[k + 1] = pairTooLong(k + 1);
        }
    }
    return refused;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> profileValues(const SettingsProfile& p) {
    const std::array<std::string, kKeyCount> refused = refusals(p);
    std::vector<std::pair<std::string, std::string>> out;
    for (int k = 0; k < kKeyCount; ++k)
        if (present(p, k) && refused[k].empty())
            out.emplace_back(keyName(k), formatted(p, k));
    return out;
}

std::string writeProfile(const SettingsProfile& p, const std::vector<std::string>& headerLines,
                         const std::vector<ProfileNote>& notes) {
    // Values the reader would refuse stay out, each with a note: what is written reads back.
    const std::array<std::string, kKeyCount> refused = refusals(p);

    std::string out = "# isdnta settings profile\n";
    for (const std::string& h : headerLines)
        out += commentLine(h);
    out += "[settings]\n";
    for (int k = 0; k < kKeyCount; ++k) {
        if (k == kMsn1)
            out += "# POTS1's and POTS2's own numbers: msn1/sad1, msn2/sad2\n";
        if (k == kMsn1 + 4)
            out += "# calling-party numbers: msn3/sad3 for POTS1, msn4/sad4 for POTS2\n";
        for (const ProfileNote& note : notes)
            if (equalsIgnoreCase(note.key, keyName(k)))
                out += noteLine(note);
        if (!present(p, k))
            continue;
        if (!refused[k].empty()) {
            out += commentLine(std::string(keyName(k)) + ": left out, " + refused[k]);
            continue;
        }
        const std::string value = formatted(p, k);
        out += std::string(keyName(k)) + (value.empty() ? " =" : " = " + value) + "\n";
    }
    for (const ProfileNote& note : notes)
        if (keyIndex(note.key) < 0)
            out += noteLine(note);
    return out;
}

}  // namespace isdnta
