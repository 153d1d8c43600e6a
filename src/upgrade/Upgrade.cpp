// The Upgrade button, the port it runs on, and the choice of files.
#include "core/Form.h"
#include "i18n/Messages.h"
#include "upgrade/FirmwareCheck.h"
#include "upgrade/FirmwareFile.h"
#include "upgrade/PortName.h"

namespace isdnta {

namespace {

// The open-file dialog's design settings; its texts are not translated.
constexpr const char* kOpenFilter = "Upgrage File|*.abs|All file|*.*| | ";
constexpr const char* kDefaultExt = "hex";
constexpr const char* kInitialName = "*.abs";
constexpr Millis kFirstStep = 500;

}  // namespace

void TForm1::UPGRADEClick() {
    // A second click restarts nothing: ATUPG to an adapter that is erasing
    // or loading would corrupt its image. The button is disabled meanwhile;
    // this holds also for input that reaches the model some other way.
    if (upgradeRunning_ || settingsWalkRunning())
        return;
    state.RunMode = RunMode::Upgrade;
    Memo1.clear();
    const std::string file = Edit1.Text();
    // Read once: the check and the transfer use this copy, so a file
    // replaced after the click (by a FIFO, a link to a device) is not read.
    FirmwareLook look = lookAtFirmware(file);
    // A file with nothing to send stops the run before ATUPG has the
    // adapter erase its flash.
    if (!look.lines) {
        Panel14.setText(state.Msg[msg::FileNotFound]);
        if (!look.why.empty() || !Panel14.Hint().empty())
            Panel14.setHint(look.why);
        if (!look.why.empty())
            Comm1.note("firmware file " + file + " refused: " + look.why);
        return;
    }
    // A text that names no port of ours starts nothing, rather than a run on
    // another device.
    if (!comPortNumber(ComPort.Text())) {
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
    setTimerHandler(Timer1, "SendCMD", &TForm1::SendCMD);
    Timer1.setEnabled(true);
    Timer1.setInterval(kFirstStep);
    state.ScriptLine = 0;
    state.ExpectMet = 0;
    state.ScriptActive = 1;
    state.StepFailed = 0;
    // A fresh run: the previous run's ATUPG must not be checked again.
    state.CmdText.clear();
    Comm1.setPort(GetPort());
    state.PortOpen = Comm1.CommOpen() ? 1 : 0;
}

TForm1::FirmwareLook TForm1::lookAtFirmware(const std::string& file) const {
    FirmwareLook look;
    FileProblem why;
    if (!file.empty() && system.fileExists(file))
        look.lines = readFirmware(system, file, &why);
    if (!look.lines) {
        look.why = fileProblemText(why);
        return look;
    }
    look.finding = checkFirmware(*look.lines);
    if (look.finding) {
        const int entry = msg::FindingFirst + static_cast<int>(look.finding->kind);
        look.question = formatEntry(state.Msg[msg::Preflight], file.c_str(), look.finding->line,
                                    state.Msg[static_cast<std::size_t>(entry)].c_str());
    }
    return look;
}

std::string TForm1::fileProblemText(const FileProblem& why) const {
    switch (why.kind) {
        case FileProblem::Kind::NotRegular:
            return state.Msg[msg::FileNotRegular];
        case FileProblem::Kind::TooBig:
            return formatEntry(state.Msg[msg::FileTooBig], static_cast<int>(kMaxReadFile >> 20));
        case FileProblem::Kind::Unreadable:
            return formatEntry(state.Msg[msg::FileUnreadable], why.detail.c_str());
        case FileProblem::Kind::None:
            break;
    }
    return {};
}

int TForm1::GetPort() {
    setTimerHandler(Timer3, "CheckResponse", &TForm1::CheckResponse);
    setTimerHandler(Timer2, "Timer2C", &TForm1::Timer2C);
    return comPortNumber(ComPort.Text()).value_or(0);
}

void TForm1::Edit1DblClick() {
    if (auto path = dialogs.openFile({kOpenFilter, 3, kInitialName, "Upgrade File", kDefaultExt}))
        Edit1.setText(*path);
}

void TForm1::Edit2DblClick() {
    if (auto path = dialogs.openFile({kOpenFilter, 2, kInitialName, "Init File", kDefaultExt}))
        Edit2.setText(*path);
}

}  // namespace isdnta
