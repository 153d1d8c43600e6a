/*
 * Reads a comma-separated string of knob words into an AdapterOptions, one word per turn of a
 * loop, through a long chain of comparisons. Branches that test `word` match it whole, and those
 * that test `key` look only at the part before the first "=". Values bound by a rule are checked
 * before they are stored, by parseNumber or the small helpers ahead of the parser. The first bad
 * word ends the parse with false and a message, while the words before it stay applied to the
 * caller's options.
 */
#include "sim/Knobs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "sim/Text.h"

namespace isdnta::sim {

namespace {

using Step = AdapterOptions::Step;

// Each limit fits in 32 bits, so the casts to int, long and std::size_t in the parser lose
// nothing.
constexpr long long kMaxMs = 600000;
constexpr long long kMaxCount = 10000000;
constexpr long long kMaxBaud = 4000000;
constexpr long long kMaxReply = 1000000;
constexpr long long kMaxRate = 100000000;

// Read in both directions, by parseStep() and stepName(). Step::None has no entry, so the word
// "none" is refused as a mute step.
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

// Nothing that would end or garble a framed line.
bool printable(std::string_view s) {
    // Taking each char as unsigned keeps bytes from 0x80 up out of the control range, so accented
    // text passes. An empty string passes too, so knobs that need some text test for that
    // themselves.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7F; });
}

// Bytes given as pairs of hex digits; none that would end the line.
bool hexBytes(std::string_view hex, std::string& out) {
    // Collected apart from `out`, so a bad pair late in the string leaves the caller's value as it
    // was.
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        const auto [end, err] =
            std::from_chars(hex.data() + i, hex.data() + std::min(i + 2, hex.size()), v, 16);
        // The end test catches both a non-digit and an odd count. For "414" the first pair gives
        // 0x41, but the second slice holds one digit, so `end` stops one short of the two
        // expected.
        if (err != std::errc{} || end != hex.data() + i + 2 || v == 0 || v == '\r' || v == '\n')
            return false;
        bytes += static_cast<char>(v);
    }
    if (bytes.empty())
        return false;
    out = bytes;
    return true;
}

std::string rangeText(long long lo, long long hi) {
    return std::to_string(lo) + ".." + std::to_string(hi);
}

// As the host sends them; the ATI5 line has no "=".
constexpr std::array<std::string_view, 11> kQueries{"ATP?",     "ATSPID0?", "ATSPID1?", "AT&ZI0?",
                                                    "AT&ZI1?",  "AT&ZO0?",  "AT&ZO1?",  "ATSTBY?",
                                                    "ATCODEC?", "AT&N?",    "ATI5"};

// What losesettings may name.
constexpr std::array<std::string_view, 7> kSettingGroups{
    "all", "switchtype", "spid", "numbers", "standby", "codec", "calltype"};

// Takes iterators rather than an array so that a message can list just part of a table, as
// noequals does.
std::string joined(auto first, auto last) {
    std::string out;
    for (auto it = first; it != last; ++it)
        out += (out.empty() ? "" : ", ") + std::string(*it);
    return out;
}

}  // namespace

// The match is exact and lower case, and `out` is written only on a match, so a failed parse keeps
// the earlier mute step.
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
    // Declared outside the loop because badValue captures it by reference and quotes whichever
    // word is current.
    std::string_view word;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // For delay=700000 the message reads "adapter option delay=700000: delay must be a whole
    // number in 0..600000".
    auto badValue = [&](std::string_view key, const std::string& rule) {
        return fail("adapter option " + std::string(word) + ": " + std::string(key) + " must be " +
                    rule);
    };
    // An empty string is valid and changes nothing. Since the split comes before any value is
    // looked at, no knob's text can contain a comma.
    while (!knobs.empty()) {
        const auto comma = knobs.find(',');
        word = knobs.substr(0, comma);
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the
        // whole string again and the loop would never end.
        knobs = comma == std::string_view::npos ? std::string_view{} : knobs.substr(comma + 1);
        if (word.empty() || word == "sim" || word == "adapter")
            continue;
        // Only the first "=" splits the word, so answer=ATI5/A=B keeps "A=B" in its value.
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

        // Compared with the whole word, so "silent=1" does not match here and ends up as an
        // unknown option.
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
        } else if (key == "versionhex" && valued) {
            if (!hexBytes(val, out.versionLine))
                return badValue(key, "pairs of hex digits, none of them 00, 0a or 0d");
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
        } else if (key == "hidden") {
            if (!number(0, kMaxCount))
                return outOfRange(0, kMaxCount);
            out.hiddenQueue = static_cast<long>(n);
        } else if (key == "vanish") {
            // Zero is a real setting here, as for suspend, because the unset state of both is -1.
            if (!number(0, kMaxCount))
                return outOfRange(0, kMaxCount);
            out.vanishAfter = static_cast<long>(n);
        } else if (key == "suspend") {
            if (!number(0, kMaxCount))
                return outOfRange(0, kMaxCount);
            out.suspendAfter = static_cast<long>(n);
        } else if (key == "loss") {
            if (val == "device")
                out.loss = PortLoss::Device;
            else if (val == "closed")
                out.loss = PortLoss::ServerClosed;
            else if (val == "link")
                out.loss = PortLoss::LinkLost;
            else
                return badValue(key, "one of device, closed, link");
        } else if (key == "hold") {
            const auto slash = val.find('/');
            // Both halves go into locals first, so a bad MS does not leave a new N behind. With
            // hold=100/40, holdEvery becomes 100 and holdMs 40.
            long long every = 0, ms = 0;
            if (slash == std::string_view::npos ||
                !parseNumber(val.substr(0, slash), 0, kMaxCount, every) ||
                !parseNumber(val.substr(slash + 1), 0, kMaxMs, ms))
                return badValue(key, "N/MS with N in " + rangeText(0, kMaxCount) + " and MS in " +
                                         rangeText(0, kMaxMs));
            out.holdEvery = static_cast<int>(every);
            out.holdMs = ms;
        } else if (key == "vanishon") {
            // An empty vanishOn means never, so an empty value would ask for something and switch
            // nothing on.
            if (val.empty())
                return badValue(key, "the beginning of a command, e.g. ATI3");
            out.vanishOn = upper(std::string(val));
        } else if (key == "noise") {
            unsigned byte = 0;
            const auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), byte, 16);
            // Exactly two digits are required: "7E" gives 126, while "7" is refused. 00 is allowed
            // because -1, not 0, stands for no noise.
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
            // An empty ack is the off state, so it cannot be given as a value.
            if (val.empty() || !printable(val))
                return badValue(key, "some printable text, e.g. OK");
            out.ack = std::string(val);
        } else if (word == "echofw") {
            out.echoFirmware = true;
        } else if (key == "errorat") {
            // The range starts at 1 because 0 marks the knob as off; flood and sayat follow the
            // same rule.
            if (!number(1, kMaxCount))
                return outOfRange(1, kMaxCount);
            out.errorAt = static_cast<long>(n);
        } else if (key == "flood") {
            const auto slash = val.find('/');
            long long line = 0, rate = 1000000;
            if (!parseNumber(val.substr(0, slash), 1, kMaxCount, line) ||
                (slash != std::string_view::npos &&
                 !parseNumber(val.substr(slash + 1), 1, kMaxRate, rate)))
                return badValue(key, "N or N/RATE with N in " + rangeText(1, kMaxCount) +
                                         " and RATE in " + rangeText(1, kMaxRate));
            out.floodFrom = static_cast<long>(line);
            out.floodRate = static_cast<long>(rate);
        } else if (word == "floodends") {
            out.floodEnds = true;
        } else if (word == "retry") {
            out.retry = true;
        } else if (word == "driver") {
            out.inDriver = true;
        } else if (key == "losesettings") {
            // Only the bare word stands for "all". "losesettings=" has an empty value, which names
            // no group and is refused.
            const std::string_view what = valued ? val : "all";
            if (std::find(kSettingGroups.begin(), kSettingGroups.end(), what) ==
                kSettingGroups.end())
                return badValue(key,
                                "one of " + joined(kSettingGroups.begin(), kSettingGroups.end()));
            out.loseSettings.insert(std::string(what));
        } else if (key == "sayat") {
            const auto slash = val.find('/');
            long long line = 0;
            // The npos test must come first, since slash + 1 would wrap to 0 and take the whole
            // value as the text. A slash at the very end means the text is empty, which is
            // refused.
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
            // late may be 0 because its unset state is -1, whereas 0 in repeat already means said
            // once.
            if (!number(lo, kMaxMs))
                return outOfRange(lo, kMaxMs);
            (key == "late" ? out.late : out.repeat) = n;
        } else if (key == "errorfor") {
            const std::string begins = upper(std::string(val));
            if (!begins.starts_with("AT") || !printable(val))
                return badValue(key, "the beginning of a settings command, e.g. ATSPID0=");
            // Kept upper case, so errorfor=atspid0= is stored as "ATSPID0=". The set gathers every
            // beginning given and drops duplicates.
            out.errorFor.insert(begins);
        } else if (key == "answer") {
            const auto slash = val.find('/');
            const std::string cmd = upper(std::string(val.substr(0, slash)));
            // The text may be empty: answer=ATP?/ passes and stores an empty line for that query.
            if (slash == std::string_view::npos ||
                std::find(kQueries.begin(), kQueries.end(), cmd) == kQueries.end() ||
                !printable(val.substr(slash + 1)))
                return badValue(key, "CMD/TEXT with CMD one of " +
                                         joined(kQueries.begin(), kQueries.end()) +
                                         " and TEXT printable");
            // Giving the same query again replaces its earlier text, so the last word wins.
            out.answer[cmd] = std::string(val.substr(slash + 1));
        } else if (key == "model" && valued) {
            if (val.empty())
                return badValue(key, "some text");
            out.model = std::string(val);
        } else if (key == "noreply" || key == "noequals") {
            // The ATI5 line has no "=" to leave out.
            const auto last = key == "noreply" ? kQueries.end() : kQueries.end() - 1;
            const std::string cmd = upper(std::string(val));
            // Leaving out ATI5 by moving `last` back one works only while it is the final entry of
            // kQueries. The search and the message share `last`, so the list shown matches what is
            // accepted.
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

}  // namespace isdnta::sim
