// The Upgrade button, the port it runs on, and the choice of files.
#include "form/Form.h"
#include "i18n/Messages.h"
#include "transport/PortName.h"
#include "upgrade/FirmwareFile.h"
#include "upgrade/FirmwareLook.h"
#include "upgrade/Schedule.h"

namespace isdnta {

namespace {

// The open-file dialog's design settings; its texts are not translated.
// The S-record names most tools write come last, so the entry each dialog
// selects at first stays the one it always was.
constexpr const char* kOpenFilter =
    "Upgrage File|*.abs|All file|*.*| | |S-record File|*.s19;*.s28;*.s37;*.srec;*.mot";
constexpr const char* kDefaultExt = "hex";
constexpr const char* kInitialName = "*.abs";

}  // namespace

void TForm1::UPGRADEClick() {
    // A second click restarts nothing: ATUPG to an adapter that is erasing
    // or loading would corrupt its image. The button is disabled meanwhile;
    // this holds also for input that reaches the model some other way.
    if (upgradeRunning_ || settingsWalkRunning())
        return;
    // The run's notes name the port the user chose, before it is opened.
    if (!Comm1.isOpen())
        Comm1.setPort(comPortNumber(ComPort.Text()).value_or(0));
    state.RunMode = RunMode::Upgrade;
    Memo1.clear();
    runOutcome_ = {};
    erased_ = false;  // a new run: nothing erased yet, nothing to tell
    const std::string file = Edit1.Text();
    // Read once: the check and the transfer use this copy, so a file
    // replaced after the click (by a FIFO, a link to a device) is not read.
    FirmwareLook look = lookAtFirmware(system, file, state.Msg);
    // A file with nothing to send stops the run before ATUPG has the
    // adapter erase its flash.
    if (!look.lines) {
        showStatus(state.Msg[msg::FileNotFound]);
        if (!look.why.empty() || !Panel14.Hint().empty())
            Panel14.setHint(look.why);
        if (!look.why.empty())
            Comm1.note("firmware file " + file + " refused: " + look.why);
        runOutcome_.end = RunOutcome::End::FileRefused;
        runOutcome_.text = look.why.empty() ? state.Msg[msg::FileNotFound] : look.why;
        tellOutcome();
        return;
    }
    // A text that names no port of ours starts nothing, rather than a run on
    // another device.
    if (!comPortNumber(ComPort.Text())) {
        runOutcome_.end = RunOutcome::End::NoPort;
        runOutcome_.text = state.Msg[msg::ModemError];
        tellOutcome();
        dialogs.message(DialogKind::Warning, state.Msg[msg::ModemError]);
        return;
    }
    // The adapter erases its flash before it takes the file: a file it
    // will reject is asked about first, while nothing has been sent.
    if (look.finding) {
        const bool anyway = dialogs.ask(look.question);
        Comm1.note("firmware file " + file + ", line " + std::to_string(look.finding->line) + ": " +
                   (anyway ? "sent anyway" : "not sent"));
        // The box ran the loop: the window may have closed, or a scan may
        // have reached the read-back meanwhile.
        if (!anyway) {
            runOutcome_.end = RunOutcome::End::FileRefused;
            runOutcome_.text = look.question;
            tellOutcome();
        }
        if (!anyway || destroyed_ || upgradeRunning_ || settingsWalkRunning())
            return;
    }
    if (!Panel14.Hint().empty())
        Panel14.setHint({});
    firmware_ = std::move(*look.lines);
    firmwarePath_ = file;
    // A port left open by a run that stopped must not take the new run: the
    // firmware goes to the port the user chose now.
    const bool idle = !Timer1.Enabled() && !Timer2.Enabled() && !Timer3.Enabled();
    if (idle && Comm1.isOpen())
        Comm1.CommClose();
    upgradeRunning_ = true;
    // The settings are saved first; the steps follow the read.
    readSettingsBeforeUpgrade();
}

void TForm1::startUpgradeSteps() {
    state.RunMode = RunMode::Upgrade;
    setTimerHandler(Timer1, "SendCMD", &TForm1::SendCMD);
    Timer1.setEnabled(true);
    Timer1.setInterval(kFirstStep);
    state.ScriptLine = 0;
    state.ExpectMet = 0;
    state.ScriptActive = 1;
    state.StepFailed = 0;
    // A fresh run: the previous run's ATUPG must not be checked again, and
    // a late answer to the read before (its last command goes out as the
    // port closes) must not meet what that read waited for.
    state.CmdText.clear();
    state.ExpectText.clear();
    state.ExpectPos = 0;
    repliesLooked_ = true;
    answersLate_ = false;
    fileTime_ = plannedFile(firmware_.size(), fileBytes(firmware_));
    planRun(Timer1.dueAt(), 0);
    Comm1.setPort(GetPort());
    state.PortOpen = Comm1.CommOpen() ? 1 : 0;
}

int TForm1::GetPort() {
    setTimerHandler(Timer3, "CheckResponse", &TForm1::CheckResponse);
    setTimerHandler(Timer2, "Timer2C", &TForm1::Timer2C);
    return comPortNumber(ComPort.Text()).value_or(0);
}

void TForm1::Edit1DblClick() {
    if (auto path = dialogs.openFile({kOpenFilter, 3, kInitialName, "Upgrade File", kDefaultExt})) {
        Edit1.setText(*path);
        last_.file = *path;
        chose();
    }
}

void TForm1::Edit2DblClick() {
    if (auto path = dialogs.openFile({kOpenFilter, 2, kInitialName, "Init File", kDefaultExt}))
        Edit2.setText(*path);
}

}  // namespace isdnta
