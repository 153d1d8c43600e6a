// The Upgrade button, the port it runs on, and the choice of files.
#include "core/Form.h"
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
    state.RunMode = 2;
    Memo1.clear();
    const std::string& file = Edit1.Text();
    // A file with nothing to send stops the run before ATUPG has the
    // adapter erase its flash.
    if (file.empty() || !system.fileExists(file) || !readFirmware(system, file)) {
        Panel14.setText(state.Msg[12]);
        return;
    }
    // A text that names no port of ours starts nothing, rather than a run on
    // another device.
    if (!comPortNumber(ComPort.Text())) {
        dialogs.message(DialogKind::Warning, state.Msg[13]);
        return;
    }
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
