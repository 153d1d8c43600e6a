#include "upgrade/Schedule.h"

#include <algorithm>
#include <cstdio>

#include "dialogue/Script.h"

namespace isdnta {

namespace {

std::string_view head(std::string_view command) {
    return command.substr(0, 5);
}

bool sendsFile(std::string_view command) {
    return command.starts_with("SEND");
}

}  // namespace

bool looksAtReplies(std::string_view command, bool before) {
    if (command.starts_with("SEND3"))
        return false;
    if (command.starts_with("ATI0"))
        return true;
    return before;
}

bool endsEarly(std::string_view command, std::string_view awaited, bool looked,
               const std::vector<std::string>& endWords, bool late) {
    if (!looked || late || command.starts_with("Y") || head(command) == "DELAY")
        return false;
    if (command.starts_with("ATUPG"))
        return true;
    return std::find(endWords.begin(), endWords.end(), awaited) != endWords.end();
}

Millis plannedStep(std::string_view command, std::string_view awaited, bool looked,
                   const std::vector<std::string>& endWords, Millis fileTime, bool late) {
    Millis t = command == "AT" ? kBareAtWait : 0;
    if (head(command) == "DELAY")
        return t + kDelayTimeout;
    if (sendsFile(command))
        t += fileTime + (head(command) == "SEND3" ? kEndPause : 0);
    const Millis look =
        command.starts_with("Y") || command.starts_with("N") ? kLookAfterAnswer : kLook;
    const Millis timeout = head(command) == "SEND1" ? kSend1Timeout : kStepTimeout;
    return t + (endsEarly(command, awaited, looked, endWords, late) ? look + kEarlyEnd : timeout);
}

Millis plannedSteps(const std::vector<std::string>& script, int from, bool looked,
                    const std::vector<std::string>& endWords, Millis fileTime, bool late) {
    Millis t = 0;
    for (std::size_t i = from < 0 ? script.size() : static_cast<std::size_t>(from);
         i < script.size(); ++i) {
        std::string command, awaited;
        GetCommand(script[i], command, awaited);
        looked = looksAtReplies(command, looked);
        t += plannedStep(command, awaited, looked, endWords, fileTime, late);
    }
    return t;
}

Millis plannedFile(std::size_t lines, long long bytes) {
    const Millis paced = static_cast<Millis>(lines) * kLinePause;
    // Rounds up to whole milliseconds: 6000 bytes give 520.8, so 521, which outlasts the 400 of
    // 100 paced lines.
    const Millis wire = (bytes * 10 * 1000 + kLineBits - 1) / kLineBits;
    return std::max(paced, wire);
}

long long fileBytes(const std::vector<std::string>& lines) {
    long long bytes = 0;
    for (const std::string& l : lines)
        bytes += static_cast<long long>(l.size()) + 1;
    return bytes;
}

std::string clockText(Millis ms) {
    // Rounding comes before the choice of form, so 3599001 ms already reads 1:00:00.
    const long long s = ms <= 0 ? 0 : (ms + 999) / 1000;
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

std::string stepWord(std::string_view command) {
    if (command.starts_with("ATUPG") || command == "Y")
        return "erase";
    if (sendsFile(command))
        return "transfer";
    // Exact matches: ATI0 must fall through to "check".
    if (command == "N" || command == "AT")
        return "restart";
    if (head(command) == "DELAY")
        return "wait";
    return "check";
}

}  // namespace isdnta
