// The firmware transfer: a file sent line by line inside one runner step,
// blocking the main thread, with the gauge and the status line following.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form/Form.h"
#include "i18n/Messages.h"
#include "upgrade/FirmwareFile.h"
#include "upgrade/Schedule.h"

namespace isdnta {

namespace {

// A queue that has not moved for this long is stuck behind CTS for good.
constexpr Millis kStall = 10000;
// After a failure word, the rest of the adapter's line comes within this.
constexpr Millis kWordsWait = 500;
constexpr Millis kWordsLook = 10;
// How far the lines may run ahead of the wire: bytes that a terminal server,
// a pseudo-terminal or a USB adapter holds where no count shows them must
// still leave soon, so that a failure or a signal stops the sending nearly
// at once, and the drain before the final pause has little to wait for.
// A line paced by its 4 ms pause never comes near it.
constexpr Millis kWireLead = 500;

// Message entries by transfer kind: 1 the upgrade file, 2 the init file.
int startEntry(int kind) {
    return kind == 2 ? msg::InitLoading : msg::UpgradeLoading;
}
int endEntry(int kind) {
    return kind == 2 ? msg::InitSent : msg::UpgradeSent;
}

}  // namespace

std::string TForm1::runPosition() const {
    if (transferLine_ > 0)
        return "line " + std::to_string(transferLine_) + "/" + std::to_string(transferLines_);
    return "step \"" + stepName() + "\"";
}

std::string TForm1::hangUpText() const {
    // The words for where the run was (a line, or a command) and what was lost.
    const auto [atLine, atStep] = [&]() -> std::pair<int, int> {
        switch (Comm1.loss()) {
            case PortLoss::ServerClosed:
                return {msg::ServerClosedLine, msg::ServerClosedStep};
            case PortLoss::LinkLost:
                return {msg::LinkLostLine, msg::LinkLostStep};
            case PortLoss::Device:
                break;
        }
        return {msg::HangUpLine, msg::HangUpStep};
    }();
    if (transferLine_ > 0)
        return formatEntry(state.Msg[atLine], transferLine_, transferLines_);
    return formatEntry(state.Msg[atStep], stepName().c_str());
}

std::string TForm1::serverWhatNow() const {
    // From the erase on, the adapter's driver takes whatever comes as
    // firmware records: only a restart gets it to listen again.
    return state.Msg[erased_ ? msg::ServerErasedWhatNow : msg::ServerWhatNow];
}

void TForm1::stopOnHeldOutput() {
    const std::string text =
        formatEntry(state.Msg[msg::OutputHeld], static_cast<int>(kStall / 1000));
    showStatus(text);
    Comm1.note("upgrade stopped at " + runPosition() +
               ": the terminal server held our output (flow control) for " +
               std::to_string(kStall / 1000) + " s");
    // Released later, the rest must not trickle into the adapter.
    Comm1.CommClose();
    endCause_ = RunOutcome::Cause::OutputHeld;
    stopRun(RunOutcome::End::StepFailed);
    Repaint();
    dialogs.message(DialogKind::Error, text + "\r" + serverWhatNow());
}

void TForm1::endTransfer(Transfer result) {
    RunOutcome::End end = RunOutcome::End::StepFailed;
    switch (result) {
        case Transfer::HungUp:
            stopOnHangUp(hangUpText());
            return;
        case Transfer::Stopped:
            // The status line keeps the line it had reached.
            Comm1.note("upgrade stopped at " + runPosition() + ": the program is ending");
            end = RunOutcome::End::Stopped;
            break;
        case Transfer::FileError:
            showStatus(state.Msg[msg::FileNotFound]);
            end = RunOutcome::End::FileError;
            break;
        case Transfer::Stalled:
            // Not the adapter's silence: the server asked us to wait, and never said go.
            if (Comm1.outputHeld()) {
                stopOnHeldOutput();
                return;
            }
            showStatus(state.Msg[msg::UpgradeError]);
            noteStepFailure(lastReplyLine());
            break;
        case Transfer::Refused:
            stopOnRefusal(refusedAt_, transferLines_, refusal_);
            return;
        case Transfer::Sent:
            return;
    }
    // Unsent firmware must not trickle into the adapter later.
    Comm1.CommClose();
    stopRun(end);
}

TForm1::Transfer TForm1::sendLines(
    const std::string& path, int kind,
    const std::function<Transfer(const std::string&, const std::function<void()>&)>& sendLine) {
    showStatus(state.Msg[startEntry(kind)]);
    // The upgrade file as the click read it; the init file is read now.
    std::optional<std::vector<std::string>> read;
    if (path != firmwarePath_ || firmware_.empty()) {
        read = readFirmware(system, path);
        if (!read)
            return Transfer::FileError;
    }
    const std::vector<std::string>& lines = read ? *read : firmware_;
    const int n = static_cast<int>(lines.size());
    transferLines_ = n;
    fileBytesLeft_ = fileBytes(lines);
    const int gauge = Progress.Value();
    Progress.setMax(n - 1);
    gaugeMoved(gauge);
    for (int i = 0; i < n; ++i) {
        // The previous line's count and this line's gauge step, in that order.
        const auto shown = [&, i] {
            planFileLine(i + 1);
            fileBytesLeft_ -= static_cast<long long>(lines[static_cast<std::size_t>(i)].size()) + 1;
            if (i > 0) {
                showTransferProgress(i, n);
                Repaint();
            }
            transferLine_ = i + 1;
            const int was = Progress.Value();
            Progress.setValue(i);
            gaugeMoved(was);
        };
        if (const Transfer t = sendLine(lines[static_cast<std::size_t>(i)], shown);
            t != Transfer::Sent)
            return t;
    }
    if (n > 0) {
        showTransferProgress(n, n);
        Repaint();
    }
    return Transfer::Sent;
}

// Why a blocking step must stop now, if it must.
TForm1::Transfer TForm1::interrupted() {
    if (loop.stopping() || destroyed_)
        return Transfer::Stopped;
    if (Comm1.hungUp())
        return Transfer::HungUp;
    return Transfer::Sent;
}

bool TForm1::heardFailure(FailureWatch& watch, std::string* kept) {
    const auto take = [&] {
        std::string heard = Comm1.takeHeld();
        watch.feed(heard);
        if (kept)
            *kept += heard;
    };
    take();
    if (!watch.failed())
        return false;
    // Its words whole, if the rest of the line is on its way.
    for (Millis waited = 0; !watch.complete() && waited < kWordsWait; waited += kWordsLook) {
        loop.sleep(kWordsLook);
        if (interrupted() != Transfer::Sent)
            break;
        take();
    }
    refusal_ = watch.words();
    return true;
}

void TForm1::stopOnRefusal(int line, int lines, const std::string& words) {
    const std::string text = formatEntry(state.Msg[msg::RefusedAtLine], line, lines, words.c_str());
    showStatus(text);
    Panel14.setHint(formatEntry(state.Msg[msg::StepReason], "SEND3", words.c_str()));
    Comm1.note("upgrade stopped after line " + std::to_string(line) + "/" + std::to_string(lines) +
               ", the adapter said: \"" + words + "\"");
    // Lines still queued must not reach the adapter after it has failed.
    Comm1.CommClose();
    runOutcome_.reply = words;
    stopRun(RunOutcome::End::Refused);
    Repaint();
    dialogs.message(DialogKind::Error, text + "\r" + state.Msg[msg::ErasedWhatNow]);
}

TForm1::Transfer TForm1::Send2File(const std::string& path, int kind) {
    Timer2.setEnabled(false);
    Comm1.setOnReceiveData("Comm1ReceiveClear", [this](const std::uint8_t* b, std::uint16_t n) {
        Comm1ReceiveClear(b, n);
    });
    // The loop is blocked: what the adapter says meanwhile is held back and
    // looked at here, line by line, for a failure.
    Comm1.holdDeliveries();
    // A failure heard, unless the wait for its words was cut short: then
    // the program is ending or the device is gone, and that is what counts.
    const auto refused = [this](int line) {
        Comm1.dropHeld();
        if (const Transfer t = interrupted(); t != Transfer::Sent)
            return t;
        refusedAt_ = line;
        return Transfer::Refused;
    };
    // One watch for the whole file, so that a line split at the last
    // line's hand-over is still seen whole.
    FailureWatch watch(0);
    const Transfer sent = sendLines(path, kind, [&](const std::string& line, const auto& shown) {
        // The pause counts from the previous line's hand-over: the window's
        // work for it falls inside, and the adapter still has 4 ms or more.
        // Lines longer than the wire takes in 4 ms wait for the wire.
        loop.sleepWith(std::max(kLinePause, Comm1.wireBacklog() - kWireLead), shown);
        if (const Transfer t = interrupted(); t != Transfer::Sent)
            return t;
        // The line in hand stays unsent once the adapter has failed.
        if (heardFailure(watch))
            return refused(transferLine_ - 1);
        writeBytes(line);
        Comm1.CommWrite("\r", 1);
        Comm1.CommPurgeRx();
        return interrupted();
    });
    if (sent != Transfer::Sent) {
        Comm1.dropHeld();
        return sent;
    }
    // From the last line's hand-over on, what the adapter says answers the
    // step's wait for "<Y/N>", whenever it comes: with it, the late answers
    // to the last few records. A failure in it fails, and so does a second
    // question (one about a record, then the final one).
    FailureWatch& answer = watch;
    answer.allowQuestions(1);
    std::string afterLast;
    const int n = transferLines_;
    if (heardFailure(answer, &afterLast))
        return refused(n);
    // The adapter's answer is judged after the pause: every line must have
    // left by then, also behind a slow line or CTS.
    // A line paced by its 4 ms pause has had its wire time inside the final
    // pause, as it always has; a file paced by the wire ends when its last
    // byte can have left, whatever the port's count says.
    const Millis slack = Comm1.wireBacklog() <= kLinePause ? kLinePause : 0;
    const bool drained = Comm1.CommWaitSent(
        kStall, [this](int queued) { planDrain(queued); }, slack);
    Transfer t = interrupted();
    if (t == Transfer::Sent && !drained)
        t = Transfer::Stalled;
    if (t != Transfer::Sent) {
        Comm1.dropHeld();
        return t;
    }
    if (heardFailure(answer, &afterLast))
        return refused(n);
    showStatus(state.Msg[endEntry(kind)]);
    pause(kEndPause);
    if (t = interrupted(); t != Transfer::Sent) {
        Comm1.dropHeld();
        return t;
    }
    // No purge here: all the adapter said since the last line is its answer.
    if (heardFailure(answer, &afterLast))
        return refused(n);
    // Delivered once the step waits for its answer; what comes after it is
    // looked at there, the watch going on from here.
    answerWatch_.emplace(answer);
    answerWatch_->skip(afterLast.size());
    Comm1.releaseHeld(std::move(afterLast));
    return Transfer::Sent;
}

TForm1::Transfer TForm1::SendFile(const std::string& path, int kind) {
    const Transfer sent = sendLines(path, kind, [this](const std::string& line, const auto& shown) {
        shown();
        // At most one line in the driver at a time, and no more than a
        // line's pause of it where the driver cannot see it.
        const bool drained = Comm1.CommWaitSent(kStall, {}, kLinePause);
        if (const Transfer t = interrupted(); t != Transfer::Sent)
            return t;
        if (!drained)
            return Transfer::Stalled;
        writeBytes(line);
        return interrupted();
    });
    if (sent == Transfer::Sent)
        showStatus(state.Msg[endEntry(kind)]);
    return sent;
}

void TForm1::showTransferProgress(int line, int count) {
    char text[128];
    std::snprintf(text, sizeof text, "%s ...%d/%d", state.Msg[msg::Loading].c_str(), line, count);
    showingProgress_ = true;
    showStatus(std::string(text).substr(0, 80));
    showingProgress_ = false;
}

}  // namespace isdnta
