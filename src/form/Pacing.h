// Pacing: the port scan's and the settings walk's fixed times.
//
// How it works: the scan (Scan.cpp) takes one port a Timer1 tick,
// kPortStep apart. On a port that opened it sends ATE1 and the
// identification kSettle after the open and after each other; Timer3 waits
// kReplyWait and Timer2 reads the reply kReplyRead later, so the adapter
// has about 1.8 s to answer. The settings walk (SettingsWalk.cpp) sends a
// script line a Timer1 tick, kLineInterval apart; the line's awaited text,
// once met (Receive.cpp), cuts the tick to kMetCut, so the next line
// follows at once, from the loop rather than inside the receive handler. A
// walk starts kFirstLine after it takes Timer1, as the read after a scan's
// identification does with the scan's tick. The write's store command, and
// a read-back's last line, may take kStoreDrain to leave before the port
// closes. The upgrade's own times are upgrade/Schedule.h's.
//
// Interface:
//   kPortStep, kSettle, kReplyWait, kReplyRead     the scan
//   kFirstLine, kLineInterval, kMetCut, kStoreDrain   the settings walk
#pragma once

#include "platform/EventLoop.h"

namespace isdnta {

constexpr Millis kPortStep = 100;
constexpr Millis kSettle = 300;  // before each command to a freshly opened port
constexpr Millis kReplyWait = 1000;
constexpr Millis kReplyRead = 800;

constexpr Millis kFirstLine = kPortStep;
constexpr Millis kLineInterval = 1000;  // what a line costs whose awaited text never comes
constexpr Millis kMetCut = 2;
constexpr Millis kStoreDrain = 2000;

}  // namespace isdnta
