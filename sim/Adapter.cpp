#include "sim/Adapter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iterator>
#include <optional>

#include "sim/SRecord.h"

namespace isdnta::sim {

namespace {

using Step = AdapterOptions::Step;

constexpr long long kMaxMs = 600000;
constexpr long long kMaxCount = 10000000;
constexpr long long kMaxBaud = 4000000;
constexpr long long kMaxReply = 1000000;
// The longest record: 'S', type, and 255 bytes after the count byte.
constexpr std::size_t kMaxRecordLine = 2 + 2 * 256;

constexpr std::array<std::pair<Step, std::string_view>, 8> kSteps{{
    {Step::Atupg, "atupg"},
    {Step::Y, "y"},
    {Step::Transfer, "transfer"},
    {Step::N, "n"},
    {Step::At, "at"},
    {Step::Ati0, "ati0"},
    {Step::Ath3, "ath3"},
    {Step::Atz, "atz"},
}};

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Nothing that would end or garble a framed line.
bool printable(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7F; });
}

bool parseNumber(std::string_view s, long long lo, long long hi, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() && out >= lo && out <= hi;
}

std::string rangeText(long long lo, long long hi) {
    return std::to_string(lo) + ".." + std::to_string(hi);
}

constexpr std::array<std::string_view, 28> kSwitchTypes{
    "Auto",    "National 1", "Custom 5E", "Central", "Multipoint", "Point-Point", "Euro ISDN",
    "Nordic",  "Alpine",     "Iberia",    "Benelux", "Channel",    "Japan",       "Korea",
    "Formosa", "Oceania",    "Cathay",    "Harbour", "Euro NT",    "Lion City",   "Subcontinent",
    "Gulf",    "Andes",      "Pampas",    "Caribe",  "Baltic",     "Balkan",      "Test Line"};

// As the host sends them; the ATI5 line has no "=".
constexpr std::array<std::string_view, 11> kQueries{"ATP?",     "ATSPID0?", "ATSPID1?", "AT&ZI0?",
                                                    "AT&ZI1?",  "AT&ZO0?",  "AT&ZO1?",  "ATSTBY?",
                                                    "ATCODEC?", "AT&N?",    "ATI5"};

constexpr std::size_t kMaxDigits = 20;

std::string joined(auto first, auto last) {
    std::string out;
    for (auto it = first; it != last; ++it)
        out += (out.empty() ? "" : ", ") + std::string(*it);
    return out;
}

// Whether body is pattern with '#' standing for 0 or 1 (put in digit); what
// follows the pattern goes to rest.
bool matches(std::string_view body, std::string_view pattern, int& digit, std::string_view& rest) {
    if (body.size() < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '#' ? pattern[i] != body[i] : body[i] != '0' && body[i] != '1')
            return false;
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

// The query's line (body without "AT"), or nullopt when it is none.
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

// Applies a write (body without "AT") to s: nullopt when it is none, false
// for a malformed value, which changes nothing.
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

}  // namespace

std::string_view switchTypeName(int type) {
    return type >= 0 && type < static_cast<int>(kSwitchTypes.size()) ? kSwitchTypes[type] : "";
}

bool parseStep(std::string_view word, Step& out) {
    for (const auto& [step, name] : kSteps) {
        if (name == word) {
            out = step;
            return true;
        }
    }
    return false;
}

std::string_view stepName(Step s) {
    for (const auto& [step, name] : kSteps)
        if (step == s)
            return name;
    return "none";
}

bool parseAdapterOptions(std::string_view knobs, AdapterOptions& out, std::string* error) {
    std::string_view word;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    auto badValue = [&](std::string_view key, const std::string& rule) {
        return fail("adapter option " + std::string(word) + ": " + std::string(key) + " must be " +
                    rule);
    };
    while (!knobs.empty()) {
        const auto comma = knobs.find(',');
        word = knobs.substr(0, comma);
        knobs = comma == std::string_view::npos ? std::string_view{} : knobs.substr(comma + 1);
        if (word.empty() || word == "sim" || word == "adapter")
            continue;
        const auto eq = word.find('=');
        const bool valued = eq != std::string_view::npos;
        const std::string_view key = word.substr(0, eq);
        const std::string_view val = valued ? word.substr(eq + 1) : "";
        // A whole number within [lo, hi], or an error naming the knob and its range.
        long long n = 0;
        auto number = [&](long long lo, long long hi) { return parseNumber(val, lo, hi, n); };
        auto outOfRange = [&](long long lo, long long hi) {
            return badValue(key, "a whole number in " + rangeText(lo, hi));
        };

        if (word == "silent") {
            out.mode = AdapterOptions::Mode::Silent;
        } else if (word == "other") {
            out.mode = AdapterOptions::Mode::OtherDevice;
        } else if (word == "refuse") {
            out.upgradeStart = AdapterOptions::UpgradeStart::Refuse;
        } else if (word == "dollar") {
            out.upgradeStart = AdapterOptions::UpgradeStart::Dollar;
        } else if (key == "version" && valued) {
            out.versionLine = std::string(val);
        } else if (key == "newversion" && valued) {
            out.newVersionLine = std::string(val);
        } else if (key == "delay" || key == "gap") {
            if (!number(0, kMaxMs))
                return outOfRange(0, kMaxMs);
            (key == "delay" ? out.replyDelay : out.chunkGap) = n;
        } else if (key == "chunk") {
            if (!number(0, kMaxCount))
                return outOfRange(0, kMaxCount);
            out.chunk = static_cast<std::size_t>(n);
        } else if (key == "baud") {
            if (!number(0, kMaxBaud))
                return outOfRange(0, kMaxBaud);
            out.baud = static_cast<long>(n);
        } else if (key == "vanish") {
            if (!number(0, kMaxCount))
                return outOfRange(0, kMaxCount);
            out.vanishAfter = static_cast<long>(n);
        } else if (key == "hold") {
            const auto slash = val.find('/');
            long long every = 0, ms = 0;
            if (slash == std::string_view::npos ||
                !parseNumber(val.substr(0, slash), 0, kMaxCount, every) ||
                !parseNumber(val.substr(slash + 1), 0, kMaxMs, ms))
                return badValue(key, "N/MS with N in " + rangeText(0, kMaxCount) + " and MS in " +
                                         rangeText(0, kMaxMs));
            out.holdEvery = static_cast<int>(every);
            out.holdMs = ms;
        } else if (key == "vanishon") {
            if (val.empty())
                return badValue(key, "the beginning of a command, e.g. ATI3");
            out.vanishOn = upper(std::string(val));
        } else if (key == "noise") {
            unsigned byte = 0;
            const auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), byte, 16);
            if (val.size() != 2 || ec != std::errc() || p != val.data() + val.size())
                return badValue(key, "a byte in hex, 00..FF");
            out.noise = static_cast<int>(byte);
        } else if (word == "nolineends") {
            out.lineEnds = false;
        } else if (key == "bigreply") {
            if (!number(0, kMaxReply))
                return outOfRange(0, kMaxReply);
            out.bigReply = static_cast<std::size_t>(n);
        } else if (key == "program") {
            if (!number(0, kMaxMs))
                return outOfRange(0, kMaxMs);
            out.programMs = n;
        } else if (key == "ack") {
            if (val.empty() || !printable(val))
                return badValue(key, "some printable text, e.g. OK");
            out.ack = std::string(val);
        } else if (word == "echofw") {
            out.echoFirmware = true;
        } else if (key == "errorat") {
            if (!number(1, kMaxCount))
                return outOfRange(1, kMaxCount);
            out.errorAt = static_cast<long>(n);
        } else if (word == "retry") {
            out.retry = true;
        } else if (word == "driver") {
            out.inDriver = true;
        } else if (key == "sayat") {
            const auto slash = val.find('/');
            long long line = 0;
            if (slash == std::string_view::npos ||
                !parseNumber(val.substr(0, slash), 1, kMaxCount, line) || slash + 1 == val.size() ||
                !printable(val.substr(slash + 1)))
                return badValue(key, "N/TEXT with N from 1 to " + std::to_string(kMaxCount) +
                                         " and TEXT printable");
            out.sayAt = static_cast<long>(line);
            out.sayText = std::string(val.substr(slash + 1));
        } else if (word == "perror") {
            out.switchWrite = AdapterOptions::SwitchWrite::Error;
        } else if (word == "psilent") {
            out.switchWrite = AdapterOptions::SwitchWrite::Silent;
        } else if (key == "late" || key == "repeat") {
            // Said twice at the same time would be one longer answer.
            const long long lo = key == "late" ? 0 : 1;
            if (!number(lo, kMaxMs))
                return outOfRange(lo, kMaxMs);
            (key == "late" ? out.late : out.repeat) = n;
        } else if (key == "errorfor") {
            const std::string begins = upper(std::string(val));
            if (!begins.starts_with("AT") || !printable(val))
                return badValue(key, "the beginning of a settings command, e.g. ATSPID0=");
            out.errorFor.insert(begins);
        } else if (key == "answer") {
            const auto slash = val.find('/');
            const std::string cmd = upper(std::string(val.substr(0, slash)));
            if (slash == std::string_view::npos ||
                std::find(kQueries.begin(), kQueries.end(), cmd) == kQueries.end() ||
                !printable(val.substr(slash + 1)))
                return badValue(key, "CMD/TEXT with CMD one of " +
                                         joined(kQueries.begin(), kQueries.end()) +
                                         " and TEXT printable");
            out.answer[cmd] = std::string(val.substr(slash + 1));
        } else if (key == "model" && valued) {
            if (val.empty())
                return badValue(key, "some text");
            out.model = std::string(val);
        } else if (key == "noreply" || key == "noequals") {
            // The ATI5 line has no "=" to leave out.
            const auto last = key == "noreply" ? kQueries.end() : kQueries.end() - 1;
            const std::string cmd = upper(std::string(val));
            if (std::find(kQueries.begin(), last, cmd) == last)
                return badValue(key, "one of " + joined(kQueries.begin(), last));
            (key == "noreply" ? out.noReply : out.noEquals).insert(cmd);
        } else if (key == "mute") {
            if (!parseStep(val, out.mute))
                return badValue(key, "one of atupg, y, transfer, n, at, ati0, ath3, atz");
        } else {
            return fail("unknown adapter option: " + std::string(word));
        }
    }
    return true;
}

Adapter::Adapter(AdapterOptions opts) : opts_(std::move(opts)) {
    s_.pending = s_.stored = opts_.settings;
    if (opts_.inDriver) {
        s_.erased = true;
        s_.phase = Phase::Driver;
    }
}

void Adapter::powerCycle() {
    if (s_.vanished)
        return;
    s_.echo = true;
    s_.line.clear();
    s_.lineTooLong = false;
    s_.muted = false;
    s_.progress = Step::None;
    s_.pending = s_.stored;
    s_.phase = s_.erased ? Phase::Driver : Phase::Command;
}

Adapter Adapter::forecast() const {
    Adapter a(opts_);
    a.s_ = s_;
    a.keepRecords_ = false;
    return a;
}

std::vector<std::uint8_t> Adapter::flatImage() const {
    if (image_.empty())
        return {};
    const std::uint32_t first = image_.begin()->first;
    std::vector<std::uint8_t> flat(std::size_t{image_.rbegin()->first} - first + 1, 0xFF);
    for (const auto& [addr, byte] : image_)
        flat[addr - first] = byte;
    return flat;
}

std::string Adapter::receive(std::string_view bytes) {
    std::string out;
    for (const Said& piece : hear(bytes))
        out += piece.bytes;
    return out;
}

std::vector<Adapter::Said> Adapter::hear(std::string_view bytes) {
    if (opts_.mode == AdapterOptions::Mode::Silent || s_.vanished)
        return {};
    std::vector<Said> out;
    // Pieces of the same delay and turn run together.
    auto say = [&](std::string_view text, Millis after, bool outOfTurn = false) {
        if (text.empty() || s_.muted)
            return;
        if (out.empty() || out.back().after != after || out.back().outOfTurn != outOfTurn)
            out.push_back({std::string{}, after, outOfTurn});
        out.back().bytes += text;
    };
    for (char c : bytes) {
        const bool firmware = s_.phase == Phase::Firmware;
        if (!firmware && s_.echo)
            say(std::string_view(&c, 1), opts_.replyDelay);
        else if (firmware && opts_.echoFirmware && c != '\n')
            say(c == '\r' ? "\r\n" : std::string_view(&c, 1), opts_.replyDelay);
        if (c == '\r') {
            const std::size_t pieces = out.size();
            const std::size_t lastBytes = out.empty() ? 0 : out.back().bytes.size();
            std::string programmed;
            if (firmware) {
                say(firmwareLine(s_.line, programmed), opts_.replyDelay);
            } else {
                if (keepRecords_)
                    commands_.push_back(s_.line);
                bool settings = false;
                const std::string answer = execute(s_.line, settings);
                const bool late = settings && opts_.late >= 0;
                const Millis first = late ? opts_.late : opts_.replyDelay;
                say(answer, first, late);
                if (settings && opts_.repeat > 0)
                    say(answer, first + opts_.repeat, true);
            }
            say(programmed, opts_.programMs >= 0 ? opts_.programMs : opts_.replyDelay);
            const bool gone = vanishDue(firmware, s_.line);
            s_.line.clear();
            s_.lineTooLong = false;
            if (gone) {
                // Gone before it could answer this line.
                s_.vanished = true;
                out.resize(pieces);
                if (!out.empty())
                    out.back().bytes.resize(lastBytes);
                break;
            }
        } else if (c == '\b' && !firmware) {
            if (!s_.line.empty())
                s_.line.pop_back();
        } else if (c != '\n') {
            if (s_.line.size() < (firmware ? kMaxRecordLine : 256))
                s_.line += c;
            else
                s_.lineTooLong = true;
        }
    }
    return out;
}

// After a firmware line, or as the firmware phase begins (vanish=0); or
// after the command line that vanishon names.
bool Adapter::vanishDue(bool afterFirmwareLine, const std::string& line) const {
    if (!afterFirmwareLine && !opts_.vanishOn.empty() && upper(line).starts_with(opts_.vanishOn))
        return true;
    return (afterFirmwareLine || s_.phase == Phase::Firmware) && opts_.vanishAfter >= 0 &&
           s_.firmwareLines >= opts_.vanishAfter;
}

std::string Adapter::framed(const std::string& text) const {
    const std::string noise = opts_.noise < 0 ? "" : std::string(1, static_cast<char>(opts_.noise));
    const std::string end = opts_.lineEnds ? "\r\n" : "";
    return end + noise + text + end;
}

// Padded to bigReply bytes with lines of digits before the line.
std::string Adapter::identification(const std::string& line) const {
    const std::string tail = framed(line) + framed("OK");
    const std::size_t overhead = framed("").size();
    std::string pad;
    while (pad.size() + tail.size() < opts_.bigReply) {
        const std::size_t room = opts_.bigReply - tail.size() - pad.size();
        if (room <= overhead) {
            pad.append(room, ' ');
            break;
        }
        std::string digits;
        for (std::size_t i = 0; i < std::min<std::size_t>(78, room - overhead); ++i)
            digits += static_cast<char>('0' + i % 10);
        pad += framed(digits);
    }
    return pad + tail;
}

void Adapter::reach(Step step) {
    if (step > s_.progress)
        s_.progress = step;
    if (opts_.mute != Step::None && s_.progress >= opts_.mute)
        s_.muted = true;
}

std::string Adapter::execute(const std::string& raw, bool& settings) {
    const std::string cmd = upper(raw);
    if (cmd.empty())
        return {};
    if (s_.phase == Phase::AwaitYes && (cmd == "Y" || cmd == "N")) {
        if (cmd == "N") {
            s_.phase = Phase::Command;
            return framed("OK");
        }
        reach(Step::Y);
        s_.phase = Phase::Firmware;
        s_.erased = true;
        return framed("Erasing flash ... done. Send firmware now");
    }
    if (s_.phase == Phase::Confirm && (cmd == "Y" || cmd == "N")) {
        reach(Step::N);
        s_.phase = Phase::Command;
        return framed("OK");
    }
    if (s_.phase == Phase::Driver) {
        if (cmd == "ATUPG")
            return upgradeCommand();
        return framed("Upgrade driver V1.3: no firmware");
    }
    // Anything else leaves a question unanswered and is a command.
    s_.phase = Phase::Command;
    if (cmd.rfind("AT", 0) != 0)
        return framed("ERROR");
    const std::string body = cmd.substr(2);
    const bool other = opts_.mode == AdapterOptions::Mode::OtherDevice;
    if (s_.progress >= Step::Transfer) {
        static constexpr std::pair<std::string_view, Step> kAfter[] = {
            {"", Step::At}, {"I0", Step::Ati0}, {"H3", Step::Ath3}, {"Z", Step::Atz}};
        for (const auto& [b, step] : kAfter)
            if (body == b)
                reach(step);
    }
    if (body == "Z")
        s_.pending = s_.stored;
    if (body.empty() || body == "Z" || body == "H" || body == "H0" || body == "H3")
        return framed("OK");
    if (body == "E0" || body == "E1") {
        s_.echo = body == "E1";
        return framed("OK");
    }
    if (body == "I" || body == "I0" || body == "I3") {
        const std::string& line = other ? opts_.otherDeviceLine
                                        : (s_.upgraded ? opts_.newVersionLine : opts_.versionLine);
        return identification(line);
    }
    if (body == "UPG" && !other)
        return upgradeCommand();
    if (auto reply = other ? std::nullopt : settingsCommand(body)) {
        settings = true;
        return *reply;
    }
    return framed("ERROR");
}

std::optional<std::string> Adapter::settingsCommand(const std::string& body) {
    const std::string cmd = "AT" + body;
    const auto line = queryLine(body, s_.pending, opts_.model, !opts_.noEquals.contains(cmd));
    const bool store = isStore(body);
    // Worked out on a copy: a refused write must change nothing.
    AdapterSettings written = s_.pending;
    const auto write = line || store ? std::nullopt : applyWrite(body, written);
    if (!line && !store && !write)
        return std::nullopt;
    if (std::any_of(opts_.errorFor.begin(), opts_.errorFor.end(),
                    [&](const std::string& begins) { return cmd.starts_with(begins); }))
        return framed("ERROR");
    if (line) {
        if (opts_.noReply.contains(cmd))
            return "";
        const auto given = opts_.answer.find(cmd);
        return framed(given == opts_.answer.end() ? *line : given->second) + framed("OK");
    }
    if (store) {
        s_.stored = s_.pending;
        ++s_.stores;
        return framed("OK");
    }
    using SwitchWrite = AdapterOptions::SwitchWrite;
    if (body.starts_with("P=") && opts_.switchWrite != SwitchWrite::Accept)
        return opts_.switchWrite == SwitchWrite::Silent ? "" : framed("ERROR");
    const bool accepted = write.value_or(false);
    if (accepted)
        s_.pending = written;
    return framed(accepted ? "OK" : "ERROR");
}

std::string Adapter::upgradeCommand() {
    image_.clear();
    s_.good = s_.bad = 0;
    s_.dataRecords = s_.firmwareLines = 0;
    s_.upgraded = false;
    s_.progress = Step::None;
    reach(Step::Atupg);
    // A driver without firmware to keep takes the file at once.
    if (s_.phase == Phase::Driver) {
        s_.phase = Phase::Firmware;
        return framed("Upgrade driver V1.3 starts: send firmware $");
    }
    switch (opts_.upgradeStart) {
        case AdapterOptions::UpgradeStart::Refuse:
            s_.phase = Phase::Confirm;
            return framed("Upgrade driver V1.3 locked: firmware kept (Y/N)?");
        case AdapterOptions::UpgradeStart::Dollar:
            s_.phase = Phase::Firmware;
            s_.erased = true;
            return framed("Upgrade driver V1.3 starts: send firmware $");
        case AdapterOptions::UpgradeStart::Ask:
            break;
    }
    s_.phase = Phase::AwaitYes;
    return framed("Upgrade driver V1.3 starts: erase flash for new firmware (Y/N)?");
}

std::string Adapter::firmwareLine(const std::string& line, std::string& programmed) {
    if (line.empty() && !s_.lineTooLong)
        return {};
    ++s_.firmwareLines;
    reach(Step::Transfer);
    const SRecord rec = parseSRecord(line);
    const bool countDiffers = rec.ok() && rec.isCount() && rec.address != s_.dataRecords;
    const bool good = rec.ok() && !s_.lineTooLong && !countDiffers;
    std::string reply;
    if (good) {
        ++s_.good;
        if (rec.isData()) {
            ++s_.dataRecords;
            if (keepRecords_)
                for (std::size_t i = 0; i < rec.data.size(); ++i)
                    image_[rec.address + static_cast<std::uint32_t>(i)] = rec.data[i];
        }
        if (s_.firmwareLines == opts_.sayAt)
            reply = framed(opts_.sayText);
        else if (s_.firmwareLines == opts_.errorAt)
            reply = framed("ERROR");
        else if (!opts_.ack.empty())
            reply = framed(opts_.ack);
    } else {
        ++s_.bad;
        const char* why = s_.lineTooLong ? "too long"
                          : countDiffers ? "count differs"
                                         : describe(rec.error);
        reply = framed("Bad record " + std::to_string(s_.firmwareLines) + ": " + why +
                       (opts_.retry ? ". Retry <Y/N>?" : ""));
    }
    if (!looksLikeTermination(line))
        return reply;
    s_.upgraded = s_.bad == 0;
    if (s_.upgraded) {
        s_.erased = false;
        s_.phase = Phase::Confirm;
        programmed = framed("Programming done. Keep settings <Y/N>?");
    } else {
        s_.phase = Phase::Command;
        programmed = framed("Upgrade failed: " + std::to_string(s_.bad) + " bad records");
    }
    return reply;
}

}  // namespace isdnta::sim
