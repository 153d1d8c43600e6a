// The script runner: one script line per step. Timer1 starts the first step
// (SendCMD); in each step Timer3 looks once at what the adapter said since
// the command, however its deliveries were cut (CheckResponse), and Timer2
// ends the step, judges it by ExpectMet and starts the next (Timer2C).
#include <string_view>
#include <utility>

#include "dialogue/Script.h"
#include "form/Form.h"
#include "i18n/Messages.h"
#include "upgrade/Schedule.h"

namespace isdnta {

namespace {

// The step times are upgrade/Schedule.h's, which plans the run's clock from them.
constexpr int kFileLine = 2;  // where "$" sends the run

}  // namespace

Control& TForm1::scriptList() {
    switch (state.RunMode) {
        case RunMode::Boot:
            return ListBox1;
        case RunMode::InitAndUpgrade:
            return ListBox2;
        case RunMode::DirectUpgrade:
            return ListBox4;
        default:
            return ListBox3;
    }
}

void TForm1::endRun(RunOutcome::End end) {
    runOutcome_.end = end;
    runOutcome_.text = Panel14.Text();
    runOutcome_.step = stepName();
    runOutcome_.line = transferLine_;
    runOutcome_.lines = transferLines_;
    runOutcome_.erased = erased_ && end != RunOutcome::End::Done;
    runOutcome_.cause = std::exchange(endCause_, RunOutcome::Cause::None);
    tellOutcome();
}

void TForm1::stopRun(RunOutcome::End end) {
    endRun(end);
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    state.StepFailed = 0;
    state.ScriptLine = 0;
    upgradeRunning_ = false;
    transferLine_ = 0;
    answerWatch_.reset();
    stopClock();
    // The log and later scans need the dialogue handler back.
    installDialogueHandler();
    updateBusyControls();
    tell(Milestone::RunEnded);
}

std::string TForm1::stepName() const {
    // A settings command's value may be long and is the user's own.
    std::string cmd = state.CmdText.substr(0, state.CmdText.find('\r'));
    if (const auto eq = cmd.find('='); eq != std::string::npos)
        cmd.resize(eq + 1);
    return cmd;
}

void TForm1::noteStepFailure(const std::string& reply) {
    const std::string step = stepName();
    runOutcome_.reply = reply;
    // Silence is said as such, not as an empty reply.
    Panel14.setHint(reply.empty()
                        ? formatEntry(state.Msg[msg::StepNoReply], step.c_str())
                        : formatEntry(state.Msg[msg::StepReason], step.c_str(), reply.c_str()));
    Comm1.note("upgrade stopped at step \"" + step + "\", the adapter's last reply: \"" + reply +
               "\"");
}

void TForm1::Comm1HangUp(const std::string& why) {
    (void)why;  // the logs have it from the port
    const bool writing = settingsWalkRunning() && state.RunMode == RunMode::SettingsWrite;
    // In a scan or a read-back a lost device fails as a silent one does.
    if (!upgradeRunning_ && !writing)
        return;
    stopOnHangUp(hangUpText());
}

void TForm1::stopOnHangUp(const std::string& text) {
    const bool upgrading = upgradeRunning_;
    const PortLoss loss = Comm1.loss();
    using Cause = RunOutcome::Cause;
    endCause_ = loss == PortLoss::ServerClosed ? Cause::ServerClosed
                : loss == PortLoss::LinkLost   ? Cause::LinkLost
                                               : Cause::DeviceLost;
    // A terminal server's loss is no fault of the adapter's: what to check,
    // and what the adapter needs now.
    const std::string box = loss == PortLoss::Device ? text : text + "\r" + serverWhatNow();
    showStatus(text);
    Comm1.note(text);
    // No further byte: the rest of a file must not go to whatever takes
    // the device's place.
    Comm1.CommClose();
    if (upgrading) {
        stopRun(RunOutcome::End::HungUp);
    } else {
        Timer2.setEnabled(false);
        Timer3.setEnabled(false);
        // Lost before the store went out, nothing was stored; after, who knows.
        const bool storeSent = storeAwaited_;
        endSettingsWalk();
        setWriteCheck({storeSent ? WriteCheck::State::Stopped : WriteCheck::State::NothingStored,
                       {},
                       {},
                       -1,
                       text,
                       writeCheck_.restore});
    }
    Repaint();
    dialogs.message(DialogKind::Error, box);
}

void TForm1::SendCMD() {
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);

    // The adapter must have said that its upgrade driver starts.
    if (state.CmdText.find("ATUPG") != std::string::npos) {
        SearchVer(0, "ATUPG");
        if (RxView().find("starts:") == std::string::npos) {
            const std::string reply = lastReplyLine();
            noteStepFailure(reply);
            stopRun(RunOutcome::End::StepFailed);
            // The adapter's own words tell the technician more than ours.
            dialogs.message(DialogKind::Error, state.Msg[msg::DetectError] + "\r" + Panel14.Hint());
            return;
        }
    }

    transferLine_ = 0;  // until this step sends a file
    Control& list = scriptList();
    const int i = state.ScriptLine;
    const int n = static_cast<int>(list.Items().size());
    if (i < 0 || i >= n) {
        stopRun(RunOutcome::End::StepFailed);
        return;
    }
    list.setItemIndex(i);
    std::string awaited;
    const bool afterFile = state.CmdText.starts_with("SEND");
    GetCommand(list.Items()[static_cast<std::size_t>(i)], state.CmdText, awaited);
    // From the erase until the step after the file, the adapter holds no
    // whole firmware.
    if (state.CmdText == "Y" || state.CmdText.starts_with("SEND"))
        setErased(true);
    else if (afterFile)
        setErased(false);
    const std::string command = state.CmdText;
    tellProgress([&](ProgressListener& l) { l.step({i, command, stepWord(command)}); });
    const int later = i == n - 1 ? -1 : i + 1;
    planStep(command, awaited, later);

    std::string& cmd = state.CmdText;
    if (cmd == "AT") {
        pause(kBareAtWait);
        if (const Transfer t = interrupted(); t != Transfer::Sent) {
            endTransfer(t);
            return;
        }
    }
    if (cmd.starts_with("ATI3") || cmd.starts_with("ATI0"))
        Memo1.clear();
    if (cmd.starts_with("AT"))
        cmd += '\r';
    if (cmd == "Y") {
        showStatus(state.Msg[msg::Erasing]);
        cmd += '\r';
    }
    if (cmd == "N")
        cmd += '\r';
    if (cmd.starts_with("ATI0"))
        installDialogueHandler();

    stepReply_.clear();
    stepHeard_.clear();
    answerWatch_.reset();
    const std::string_view head = std::string_view(cmd).substr(0, 5);
    Transfer sent = Transfer::Sent;
    if (head == "SEND1")
        sent = SendFile(Edit1.Text(), 1);
    else if (head == "SEND2")
        sent = SendFile(Edit2.Text(), 2);
    else if (head == "SEND3")
        sent = Send2File(Edit1.Text(), 1);
    else if (head != "DELAY")
        writeBytes(cmd);
    if (sent != Transfer::Sent) {
        endTransfer(sent);
        return;
    }

    if (i == n - 1) {
        state.ScriptLine = -1;
        state.ScriptActive = 0;
    }
    Timer2.setInterval(head == "DELAY" ? kDelayTimeout : kStepTimeout);
    Timer3.setInterval(cmd.starts_with("Y") || cmd.starts_with("N") ? kLookAfterAnswer : kLook);
    if (awaited == "NO")
        state.ExpectMet = 1;
    else
        WaitString(awaited);
    Timer3.setEnabled(true);
    if (head == "SEND1")
        Timer2.setInterval(kSend1Timeout);
    Timer2.setEnabled(true);
    ++state.ScriptLine;
    stepEndsAtLook_ = endsEarly(command, awaited, repliesLooked_, ResponseList.Items());
    planRun(stepEndsAtLook_ && !answersLate_ ? Timer3.dueAt() + kEarlyEnd : Timer2.dueAt(), later);
}

void TForm1::CheckResponse() {
    Timer3.setEnabled(false);
    bool cut = false;
    const auto cutShort = [&] {
        Timer2.setInterval(kEarlyEnd);
        cut = true;
    };
    const std::string_view cmd = state.CmdText;
    bool finished = false;
    for (const auto& word : ResponseList.Items())
        finished = finished || heardInStep(word);
    if (finished && !cmd.starts_with("Y"))
        cutShort();
    if (cmd.starts_with("ATUPG")) {
        if (heardInStep("Y/N"))
            cutShort();
        if (heardInStep("$")) {
            state.ScriptLine = kFileLine;
            cutShort();
        }
    }
    if (cmd.starts_with("Y") && heardInStep("$")) {
        state.ScriptLine = kFileLine;
        cutShort();
    }
    // A look that should have found the answer and did not: the adapter
    // answers late, and its later looks are planned to miss too.
    if (stepEndsAtLook_)
        answersLate_ = !cut;
    planLook();
}

void TForm1::Timer2C() {
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    Timer1.setInterval(kIdleInterval);
    if (state.CmdText.starts_with("SEND1"))
        state.ExpectMet = 1;
    // The answer to the last record named a failure, a question after it or not.
    if (answerWatch_ && answerWatch_->failed()) {
        stopOnRefusal(transferLines_, transferLines_, answerWatch_->words());
        return;
    }
    if (state.ExpectMet == 0) {
        showStatus(state.Msg[msg::UpgradeError]);
        noteStepFailure(lastReplyLine());
        state.StepFailed = 1;
    }
    Comm1.CommPurgeRx();
    ClearBuffer();
    if (state.StepFailed == 1) {
        // The port stays open for the next scan step to close.
        stopRun(RunOutcome::End::StepFailed);
        return;
    }
    if (state.ScriptActive == 1) {
        SendCMD();
        return;
    }
    SearchVer(0, identifiesWithAti0(state.RunMode) ? "ATI0" : "ATI3");
    Panel9.setText(RxView());
    runOutcome_.version = Panel9.Text();
    showStatus(state.Msg[msg::UpgradeDone]);
    endRun(RunOutcome::End::Done);
    stopClock();
    Comm1.CommClose();
    if (readSettingsAfterUpgrade())
        return;
    upgradeRunning_ = false;
    updateBusyControls();
    Repaint();
    tell(Milestone::RunEnded);
}

}  // namespace isdnta
