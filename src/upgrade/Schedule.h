// Schedule: the runner's fixed times, and from them how long the rest of an
// upgrade run takes.
//
// How it works: the script runner (form/Runner.cpp) gives every step the same
// fixed times: a look at the reply after kLook (kLookAfterAnswer after "Y"
// or "N"); an early end kEarlyEnd after a look that found a word ending the
// step; otherwise the step's timeout (kStepTimeout, kSend1Timeout after
// SEND1, kDelayTimeout for DELAY). A bare AT waits kBareAtWait first. A file
// goes out a line each kLinePause, or as fast as the line rate lets it, and
// after the upgrade file (SEND3) comes kEndPause. Timer1, which only starts
// the first step, is left stopped at kIdleInterval by each step's end: a
// settings write enables it with the interval it finds, so after a run
// that did not read the settings again its first line goes out that long
// after the click.
// Only whether a look ends its step early is not known ahead. The plan takes
// a good run's course: a look finds its answer where the adapter's replies
// are looked at (before the upgrade file, and again from ATI0 on, where the
// dialogue handler is back) and the step awaits a word that ends it (ATUPG
// its "Y/N"); "Y" waits its whole time (its early end, "$", sends the run to
// the file instead). The form corrects the plan as each step begins and
// each look is made, so a run on the adapter the plan expects ends exactly
// when planned, and the count goes down a second a second. An adapter whose
// answer came after a look that should have found it is planned so from
// then on: its later looks find nothing either, until one does.
// stepWord() names a step in plain words for people: erase, transfer,
// restart, check.
//
// Interface:
//   the times: kFirstStep ... kIdleInterval, kLineBits
//   plannedStep(command, awaited, looked, endWords, fileTime)
//   plannedSteps(script, from, looked, endWords, fileTime)
//   plannedFile(lines, bytes), fileBytes(lines)   a file's time, kEndPause aside
//   looksAtReplies(command, before)   whether the step's replies are looked at
//   stepWord(command), clockText(ms)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Comm.h"
#include "platform/EventLoop.h"

namespace isdnta {

constexpr Millis kFirstStep = 500;  // from the click to ATUPG
constexpr Millis kBareAtWait = 5000;
constexpr Millis kStepTimeout = 12000;
constexpr Millis kSend1Timeout = 60000;
constexpr Millis kDelayTimeout = 1000;
constexpr Millis kLook = 600;
constexpr Millis kLookAfterAnswer = 6000;  // after "Y" or "N"
constexpr Millis kEarlyEnd = 300;
constexpr Millis kLinePause = 4;
constexpr Millis kEndPause = 3000;
constexpr Millis kIdleInterval = 6000;
constexpr long kLineBits = Comm::kBaudRate;  // the port's line rate, 10 bits a byte

// Whether a look at this step's replies can find anything: `before` for the
// step before it; after the upgrade file they are only watched for a
// failure until ATI0 hands them back to the dialogue.
bool looksAtReplies(std::string_view command, bool before);
// Whether a step that began now ends early at its look, in a good run;
// `late`: this adapter's answers have come after the look, so none does.
bool endsEarly(std::string_view command, std::string_view awaited, bool looked,
               const std::vector<std::string>& endWords, bool late = false);
// One step, its file's own time given.
Millis plannedStep(std::string_view command, std::string_view awaited, bool looked,
                   const std::vector<std::string>& endWords, Millis fileTime, bool late = false);
// The steps of `script` (lines "command;n;awaited;") from index `from` on,
// the replies looked at or not before the first of them.
Millis plannedSteps(const std::vector<std::string>& script, int from, bool looked,
                    const std::vector<std::string>& endWords, Millis fileTime, bool late = false);
// Lines' own time on the line: kLinePause a line, or their bytes at the
// line rate, whichever is longer; fileBytes() counts each line's CR.
Millis plannedFile(std::size_t lines, long long bytes);
long long fileBytes(const std::vector<std::string>& lines);
// "1:05" for what is left of 64001 to 65000 ms: whole seconds, rounded up,
// so the count shows 0:00 only at the end; hours as "1:01:05".
std::string clockText(Millis ms);

std::string stepWord(std::string_view command);

}  // namespace isdnta
