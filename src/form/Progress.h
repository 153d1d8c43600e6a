// Progress: what a run on the form tells as it goes, for a frontend that
// follows it without a window to look at (the shell's one-port run, tests).
//
// How it works: the form's handlers tell each listener at the moment the
// window shows the same thing, from inside the handler and in the order the
// window changes: a listener hears a step before the time left it plans, a
// status line before the box after it. A listener that acts on the form
// (clicks, starts the next job) must wait until the handler has returned:
// post to the loop. The window's controls stay the window's; nothing here
// names one, so a frontend learns what a run does from these values, the
// run's end (RunOutcome, TForm1::runOutcome()) and TForm1::writeStop().
//
// What is told, one listener call each:
//   identified(Identified)  a scan has read port n's identification: the
//                           line the window shows for it, and whether it is
//                           the adapter
//   reached(Milestone)      the scan is over (its boxes shown), a settings
//                           read-back or write is over, an upgrade run has
//                           ended (its outcome told before it: a good one's
//                           before the read that follows its steps)
//   step(Step)              an upgrade step begins: its script line, its
//                           command and what it does in plain words
//   erased(bool)            from this step on the adapter holds no whole
//                           firmware (the erase, or a file going out); false:
//                           the step after the file
//   line(Line)              the transfer's gauge moved to line i of n (a
//                           gauge already at the first line does not move)
//   status(Status)          the status line shows a new text; `count`: it is
//                           a transfer's "Loading ...i/n"
//   timeLeft(left)          the count under the gauge shows another second:
//                           the ms the run still takes as planned; -1: gone
//   outcome(RunOutcome)     the Upgrade click or its run has ended, as
//                           TForm1::runOutcome() now holds it
// A scan tells no steps: its ports are the identified() calls.
#pragma once

#include <string>

#include "platform/EventLoop.h"

namespace isdnta {

enum class Milestone {
    ScanEnded,  // after COM8, its boxes shown
    WalkEnded,  // a settings read-back or write is over
    RunEnded,   // an upgrade run has ended, good or bad
};

// How the last Upgrade click ended, set where its run stops: what a
// frontend without a user (the shell commands, the session log) reads
// instead of the status line. None while a run goes on, or before one.
struct RunOutcome {
    enum class End {
        None,
        Done,         // every step answered; the adapter restarted
        FileRefused,  // nothing to send, or a finding the user declined: nothing sent
        NoPort,       // the port text names no port
        StepFailed,   // a step not answered as awaited, or the transfer stalled
        FileError,    // a file the step sends could not be read
        Refused,      // the adapter reported a failure during the transfer
        HungUp,       // the device was lost
        Stopped,      // the program is ending
        NoBackup,     // the settings' copy could not be saved: nothing erased
    };
    End end = End::None;
    std::string text;         // what the status line or the box said
    std::string step;         // the step it stopped at
    std::string reply;        // the adapter's last reply line there (Refused: its
                              // words of the failure); empty: none
    int line = 0, lines = 0;  // where the transfer stood
    bool erased = false;      // left between the erase and the step after the file
    // Done: how the adapter identifies itself after the run.
    std::string version;
    // What the port told of the end: the device lost, a terminal
    // server that closed the connection or whose link was lost
    // (HungUp), or our output the server held until the transfer gave
    // up (StepFailed). None where the port told nothing.
    enum class Cause { None, DeviceLost, ServerClosed, LinkLost, OutputHeld };
    Cause cause = Cause::None;
};

namespace progress {

struct Identified {
    int port = 0;       // COMn
    std::string shown;  // the identification line as the window shows it ("ERROR": silence)
    bool adapter = false;
};

struct Step {
    int index = 0;        // the script's line
    std::string command;  // as the script gives it: "ATUPG", "Y", "SEND3"
    std::string word;     // erase, transfer, restart, check (upgrade/Schedule.h)
};

struct Line {
    int line = 0, lines = 0;
};

struct Status {
    std::string text;
    bool count = false;
};

}  // namespace progress

class ProgressListener {
  public:
    virtual ~ProgressListener() = default;
    virtual void identified(const progress::Identified&) {}
    virtual void reached(Milestone) {}
    virtual void step(const progress::Step&) {}
    virtual void erased(bool) {}
    virtual void line(const progress::Line&) {}
    virtual void status(const progress::Status&) {}
    virtual void timeLeft(Millis) {}
    virtual void outcome(const RunOutcome&) {}
};

}  // namespace isdnta
