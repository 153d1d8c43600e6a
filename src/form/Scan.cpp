// The port scan: one port per Timer1 tick, Timer3 waits, Timer2 identifies.
// A scan the user starts first has the ports look at the machine's devices
// again, so an adapter plugged in since start-up is found, and the port
// list's hint follows.
// Ports that exist but could not be opened, for lack of permission or
// because another program holds them, are noted on the way; a scan that
// finds no adapter names them in a warning before its error box, since the
// adapter may well be on one of them. Each port and reason is warned of once
// while the window is open: a repeated scan names only refusals it has not
// named before, and shows no warning when there are none.
#include <algorithm>
#include <cstdio>

#include "form/Form.h"
#include "form/Pacing.h"
#include "i18n/Messages.h"

namespace isdnta {

void TForm1::Label1Click() {
    // Take over from whatever runs (a scan, an upgrade, a settings exchange):
    // its pending timers must not fire into the new scan, its port must not
    // stay open, and the log must receive replies again.
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    if (Comm1.isOpen())
        Comm1.CommClose();
    // Only now, with no port open: an open connection keeps its device.
    ports_.rescan();
    showPortHint();
    installDialogueHandler();
    Button4.setVisible(false);
    // A new scan must not hand a device found earlier over to the read-back.
    state.AdapterFound = 0;
    // What the last upgrade or write left is not what this scan will find.
    backupShown_ = false;
    restoreCheck_ = {};
    setWriteCheck({});

    state.RunMode = RunMode::Upgrade;
    ClearAllID();
    showStatus(state.Msg[msg::DetectingModem]);
    Progress.setMax(8);
    Timer1.setInterval(kPortStep);
    Timer2.setInterval(kReplyRead);
    Timer3.setInterval(kReplyWait);
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    setTimerHandler(Timer2, "Timer2Timer", &TForm1::Timer2Timer);
    setTimerHandler(Timer3, "Timer3Timer", &TForm1::Timer3Timer);
    Timer1.setEnabled(true);
    state.ExpectText.clear();
    state.ExpectPos = 0;
    state.StepCounter = 0;
}

void TForm1::ClearAllID() {
    for (state.StepCounter = 1; state.StepCounter <= 8; ++state.StepCounter)
        ClearID();
    state.StepCounter = 8;
}

void TForm1::ClearID() {
    if (state.StepCounter % 2 == 1)
        Panel7.setText({});
    else
        Panel9.setText({});
    Repaint();
}

void TForm1::Timer1Timer() {
    Timer1.setEnabled(false);
    if (state.RunMode != RunMode::SettingsRead)
        Memo1.clear();
    if (state.PortOpen == 1)
        Comm1.CommClose();
    if (state.RunMode == RunMode::SettingsWrite)
        return;  // the end of a settings write

    ++state.StepCounter;
    char status[96];
    std::snprintf(status, sizeof status, "%s%d...", state.Msg[msg::ScanningPort].c_str(),
                  state.StepCounter);
    showStatus(std::string(status).substr(0, 80));
    Progress.setValue(state.StepCounter);

    if (state.StepCounter >= 9) {
        Progress.setValue(0);
        state.ScriptLine = 0;
        showStatus(state.Msg[msg::Ready]);
        if (state.AdapterFound == 0 && !inDriver_.empty()) {
            // Found after all, though without its firmware: say what to do.
            const auto [port, kind] = inDriver_.front();
            ComPort.setText("COM" + std::to_string(port));
            const int entry = kind == InDriver::Waiting ? msg::DriverWaiting : msg::DriverRestarted;
            dialogs.message(DialogKind::Warning, formatEntry(state.Msg[entry], port));
        } else if (state.AdapterFound == 0) {
            std::vector<std::pair<int, OpenFailure>> fresh;
            for (const auto& u : unopened_)
                if (std::find(warnedUnopened_.begin(), warnedUnopened_.end(), u) ==
                    warnedUnopened_.end())
                    fresh.push_back(u);
            if (!fresh.empty()) {
                warnedUnopened_.insert(warnedUnopened_.end(), fresh.begin(), fresh.end());
                dialogs.message(DialogKind::Warning, unopenedPortsText(fresh));
            }
            // The window may have closed while the warning was up.
            if (!destroyed_)
                dialogs.message(DialogKind::Error, state.Msg[msg::DetectError]);
        }
        tell(Milestone::ScanEnded);
        return;
    }

    if (state.StepCounter == 1) {
        unopened_.clear();
        openFailures_.clear();
        inDriver_.clear();
    }
    Comm1.setPort(state.StepCounter);
    if (Comm1.CommOpen()) {
        ComPort.setText("COM" + std::to_string(state.StepCounter));
        state.PortOpen = 1;
        Comm1.CommDelay(kSettle);
        Comm1.CommWrite("ATE1\r", 5);
        Comm1.CommDelay(kSettle);
        const bool ati0 = identifiesWithAti0(state.RunMode);
        Comm1.CommWrite(ati0 ? "ATI0\r" : "ATI3\r", 5);
        Timer3.setEnabled(true);
    } else {
        noteUnopenedPort();
        Timer1.setEnabled(true);
    }
}

void TForm1::noteUnopenedPort() {
    const OpenFailure& f = Comm1.lastOpenFailure();
    if (f.kind != OpenFailure::Kind::None)
        openFailures_[state.StepCounter] = f;
    if (f.kind == OpenFailure::Kind::Permission || f.kind == OpenFailure::Kind::Busy)
        unopened_.push_back({state.StepCounter, f});
}

std::string TForm1::unopenedPortsText(const std::vector<std::pair<int, OpenFailure>>& ports) const {
    std::string text = state.Msg[msg::UnopenedHead];
    for (const auto& [port, f] : ports)
        text += '\r' + unopenedLine(port, f);
    return text;
}

std::string TForm1::unopenedLine(int port, const OpenFailure& f) const {
    // No group may use it: joining one cannot help, so say whose it is.
    if (f.kind == OpenFailure::Kind::Permission && f.group.empty() && !f.owner.empty())
        return formatEntry(state.Msg[msg::UnopenedNoGroup], port, f.device.c_str(), f.owner.c_str(),
                           f.ownerGroup.c_str(), modeText(f.mode).c_str());
    // Where nothing of the device is known, the group serial devices usually have.
    const char* group = f.group.empty() ? "dialout" : f.group.c_str();
    if (f.kind == OpenFailure::Kind::Permission)
        return formatEntry(state.Msg[msg::UnopenedNoPermission], port, f.device.c_str(), group);
    if (!f.program.empty() && f.pid > 0)
        return formatEntry(state.Msg[msg::UnopenedHeldBy], port, f.device.c_str(),
                           f.program.c_str(), f.pid);
    return formatEntry(state.Msg[msg::UnopenedHeld], port, f.device.c_str());
}

// An adapter whose upgrade was interrupted answers neither with its echo
// nor with "ISDN": in the middle of its firmware it calls each command a bad
// record; restarted, its upgrade driver answers instead of its firmware.
void TForm1::noteUpgradeDriver(const std::string& reply) {
    const std::string& log = Memo1.Text();
    if (const auto bad = log.find("Bad record"); bad != std::string::npos) {
        const auto end = log.find_first_of("\r\n", bad);
        Panel7.setText(log.substr(bad, std::min(end, log.size()) - bad).substr(0, 80));
        inDriver_.push_back({state.StepCounter, InDriver::Waiting});
    } else if (reply.find("driver") != std::string::npos) {
        inDriver_.push_back({state.StepCounter, InDriver::Restarted});
    }
}

TForm1::InDriver TForm1::inUpgradeDriver(int port) const {
    for (const auto& [p, kind] : inDriver_)
        if (p == port)
            return kind;
    return InDriver::No;
}

std::optional<std::string> TForm1::unopenedReason(int port) const {
    for (const auto& [p, f] : unopened_)
        if (p == port)
            return unopenedLine(p, f);
    return std::nullopt;
}

OpenFailure TForm1::openFailure(int port) const {
    const auto it = openFailures_.find(port);
    return it == openFailures_.end() ? OpenFailure{} : it->second;
}

void TForm1::Timer3Timer() {
    Timer3.setEnabled(false);
    Timer2.setEnabled(true);
}

void TForm1::Timer2Timer() {
    Timer2.setEnabled(false);
    const int port = state.StepCounter;
    SearchVer(0, identifiesWithAti0(state.RunMode) ? "ATI0" : "ATI3");
    const std::string reply = RxView();
    identificationReply_ = reply;
    Panel7.setText(reply);
    if (reply.empty())
        Panel7.setText("ERROR");
    else if (reply.find("ISDN") != std::string::npos)
        state.AdapterFound = 1;
    if (state.AdapterFound != 1)
        noteUpgradeDriver(reply);
    Repaint();
    Memo1.clear();
    state.ScriptLine = 0;
    state.RunMode = RunMode::SettingsRead;
    if (state.AdapterFound == 1) {
        beginWalkRecord();
        setTimerHandler(Timer1, "GetSetCMD", &TForm1::GetSetCMD);
        state.StepCounter = 8;
    }
    Timer1.setEnabled(true);
    tellProgress([&](ProgressListener& l) {
        l.identified({port, Panel7.Text(), state.AdapterFound == 1});
    });
}

}  // namespace isdnta
