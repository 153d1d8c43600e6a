// The run's clock: what an upgrade run still takes, under the gauge. The
// plan (upgrade/Schedule.h) is made at the click, corrected as each step
// begins, at each look and at each firmware line, and the label counts down
// from it a second a second in between.
#include <algorithm>
#include <cstdlib>

#include "form/Form.h"
#include "i18n/Messages.h"
#include "upgrade/Schedule.h"

namespace isdnta {

Millis TForm1::timeLeft() const {
    if (runEnd_ < 0)
        return -1;
    return std::max<Millis>(0, runEnd_ - loop.now());
}

void TForm1::planRun(Millis stepEnd, int from) {
    runEnd_ = stepEnd;
    if (from >= 0)
        runEnd_ += plannedSteps(scriptList().Items(), from, repliesLooked_, ResponseList.Items(),
                                fileTime_, answersLate_);
    showTimeLeft();
}

void TForm1::planStep(const std::string& command, const std::string& awaited, int from) {
    repliesLooked_ = looksAtReplies(command, repliesLooked_);
    const Millis now = loop.now();
    planRun(now + plannedStep(command, awaited, repliesLooked_, ResponseList.Items(), fileTime_,
                              answersLate_),
            from);
    afterFile_ = runEnd_ - now - fileTime_;
}

void TForm1::planLook() {
    if (runEnd_ < 0 || !Timer2.Enabled())
        return;
    // The look has been made: the step ends when Timer2 says, exactly.
    planRun(Timer2.dueAt(), state.ScriptActive == 1 ? state.ScriptLine : -1);
}

void TForm1::planFileLine(int line) {
    if (runEnd_ < 0)
        return;
    const Millis now = loop.now();
    if (line == 1) {
        fileStarted_ = now;
        drainStarted_ = -1;
    }
    const long long lines = transferLines_ - line + 1;
    Millis rest = plannedFile(static_cast<std::size_t>(lines), fileBytesLeft_);
    // A line slower than the plan (hold-offs, a slower line) is what the
    // rest of the file will be like.
    if (line > 1)
        rest = std::max<Millis>(rest, (now - fileStarted_) * lines / (line - 1));
    measuredEnd(now + rest + afterFile_);
}

void TForm1::planDrain(int queued) {
    if (runEnd_ < 0)
        return;
    const Millis now = loop.now();
    if (drainStarted_ < 0 || queued > drainQueued_) {
        drainStarted_ = now;
        drainQueued_ = queued;
    }
    // At the line rate until the queue's own pace shows (a slower line, CTS).
    Millis rest = plannedFile(0, queued);
    if (const int gone = drainQueued_ - queued; gone > 0 && now - drainStarted_ >= 100)
        rest = (now - drainStarted_) * queued / gone;
    measuredEnd(now + rest + afterFile_);
}

void TForm1::measuredEnd(Millis end) {
    // A measured pace wavers from line to line; the count follows it only
    // where it is a second off, and goes on counting down otherwise. The
    // thread is busy sending: no alarm redraws it meanwhile.
    if (std::abs(end - runEnd_) >= 1000)
        runEnd_ = end;
    showTimeLeft();
}

void TForm1::showTimeLeft() {
    if (clockAlarm_) {
        loop.cancel(clockAlarm_);
        clockAlarm_ = 0;
    }
    const Millis left = timeLeft();
    if (left < 0)
        return;
    TimeLeft.setLeft(Progress.Left());
    TimeLeft.setWidth(Progress.Width());
    std::string shown = formatEntry(state.Msg[msg::TimeLeft], clockText(left).c_str()) + "\n" +
                        state.Msg[msg::KeepSwitchedOn];
    const bool moved = shown != TimeLeft.Text();
    TimeLeft.setText(std::move(shown));
    if (moved)
        tellProgress([left](ProgressListener& l) { l.timeLeft(left); });
    TimeLeft.setVisible(true);
    // Again where the count's second changes.
    clockAlarm_ = loop.arm(left > 0 ? (left - 1) % 1000 + 1 : 1000, [this] {
        clockAlarm_ = 0;
        showTimeLeft();
    });
}

void TForm1::stopClock() {
    runEnd_ = -1;
    if (clockAlarm_) {
        loop.cancel(clockAlarm_);
        clockAlarm_ = 0;
    }
    TimeLeft.setVisible(false);
    if (!TimeLeft.Text().empty()) {
        TimeLeft.setText({});
        tellProgress([](ProgressListener& l) { l.timeLeft(-1); });
    }
}

void TForm1::pause(Millis ms) {
    // The thread sleeps, so no alarm redraws the count: it is redrawn here
    // at each of its seconds.
    const Millis end = loop.now() + ms;
    // A second of the count may change right now, before the first slice.
    if (runEnd_ >= 0)
        showTimeLeft();
    while (loop.now() < end && !loop.stopping() && !destroyed_) {
        Millis slice = end - loop.now();
        if (const Millis left = timeLeft(); left > 0)
            slice = std::min(slice, (left - 1) % 1000 + 1);
        loop.sleep(slice);
        if (runEnd_ >= 0)
            showTimeLeft();
    }
}

}  // namespace isdnta
