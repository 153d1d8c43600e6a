/*
 * Binds the form's controls, connects events and timers to their handlers, starts the form up and
 * shuts it down. FormCreate sets defaults, then lets the command line, the locale and the
 * remembered choices act on them in that order. Later phases show in upgradeRunning_, RunMode and
 * the name of Timer1's handler, from which updateBusyControls works out what the user may press.
 * Choices made in the controls gather in last_ and leave through onChoice. FormDestroy ends it all
 * once, and destroyed_ tells code still on the stack to stop.
 */
#include "form/Form.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/CommandLine.h"
#include "form/FormDesign.h"
#include "i18n/Messages.h"
#include "transport/PortName.h"

namespace isdnta {

DesignedControls::DesignedControls() {
    for (auto& d : formDesign())
        add(std::move(d));
}

// The member's own name becomes the lookup key, so a member and its designed control must be
// spelled alike. The trailing comma separates the initializers, which is why the list in the
// constructor has none after it.
#define ISDNTA_BIND_CONTROL(n) n(controls.get(#n)),

TForm1::TForm1(EventLoop& l, PortProvider& ports, Dialogs& d, const System& sys,
               std::vector<std::string> args)
    : loop(l),
      dialogs(d),
      system(sys),
      ISDNTA_FORM_CONTROLS(ISDNTA_BIND_CONTROL)  // every control by its design name
      Timer1(l, "Timer1", 100, true),
      Timer2(l, "Timer2", 800, false),
      Timer3(l, "Timer3", 1000, false),
      Comm1(l, ports),
      ports_(ports),
      args_(std::move(args)) {
    // Each call also runs updateBusyControls, which needs the bound controls and Timer1, so this
    // belongs in the body, after the members are built.
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    setTimerHandler(Timer2, "Timer2Timer", &TForm1::Timer2Timer);
    setTimerHandler(Timer3, "Timer3Timer", &TForm1::Timer3Timer);
    installDialogueHandler();
    Comm1.setOnHangUp([this](const std::string& why) { Comm1HangUp(why); });
    wireEvents();
}

TForm1::~TForm1() {
    // The pending alarm captures this and must not outlive the form.
    if (paramReport_)
        loop.cancel(paramReport_);
    if (!destroyed_)
        FormDestroy();
}

void TForm1::wireEvents() {
    Label1.onClick = [this] { Label1Click(); };
    SpeedButton1.onClick = [this] { Label1Click(); };
    Cancel.onClick = [this] { CancelClick(); };
    Button5.onClick = [this] { Button5Click(); };
    Memo1.onKeyPress = [this](char c) { Memo1KeyPress(c); };
    // Typed into the firmware stream, a key would corrupt a record.
    Memo1.acceptsKey = [this](char) { return !upgradeRunning_; };
    // The handler runs before the choice is stored, and last_ is updated before chose() passes it
    // on.
    Language.onChange = [this] {
        LanguageChange();
        last_.language = Language.ItemIndex();
        chose();
    };
    ComPort.onChange = [this] {
        // A text that names no port of ours is no choice to keep.
        if (const auto n = comPortNumber(ComPort.Text())) {
            last_.port = n;
            chose();
        }
    };
    Edit1.onChange = [this] {
        // Clearing the field forgets the remembered file instead of keeping an empty name.
        last_.file = Edit1.Text().empty() ? std::nullopt : std::optional(Edit1.Text());
        chose();
    };
    UPGRADE.onClick = [this] { UPGRADEClick(); };
    Edit1.onDblClick = [this] { Edit1DblClick(); };
    SpeedButton2.onClick = [this] { Edit1DblClick(); };
    Edit2.onDblClick = [this] { Edit2DblClick(); };
    CountryType.onChange = [this] { CountryTypeChange(); };
    for (const SettingField& f : kSettingFields)
        if (f.kind == FieldKind::Msn || f.kind == FieldKind::SubAddress) {
            Control* c = &controls.get(f.control);
            // Captures the control's pointer by value, as c ends with the loop pass. One entry is
            // added per change, so a control can be listed more than once.
            c->onChange = [this, c] { typedSinceRead_.push_back(c); };
        }
    SetPots.onClick = [this] { SetPotsClick(); };
    Button1.onClick = [this] { Button1Click(); };
    Button2.onClick = [this] { Button2Click(); };
    Button3.onClick = [this] { Button2Click(); };
    Button6.onClick = [this] { Button6Click(); };
}

void TForm1::setTimerHandler(Timer& t, const char* name, void (TForm1::*fn)()) {
    t.setOnTimer(name, [this, fn] { (this->*fn)(); });
    // Every phase change swaps a handler: the controls follow it.
    updateBusyControls();
}

// The phase is known by the handler's name alone: whoever starts the walk must pass exactly this
// string to setTimerHandler, or the buttons stay enabled during it.
bool TForm1::settingsWalkRunning() const {
    return Timer1.HandlerName() == "GetSetCMD";
}

void TForm1::updateBusyControls() {
    // While a run holds the port, whatever would restart it, change its
    // port or file, or start another dialogue on that port is disabled.
    const bool upgrading = upgradeRunning_;
    const bool walking = settingsWalkRunning();
    UPGRADE.setEnabled(!upgrading && !walking);
    for (Control* c : {&ComPort, &Edit1, &Edit2, &SpeedButton2, &SpeedButton1, &Label1})
        c->setEnabled(!upgrading);
    // A read walk leaves Button2 and Button3 enabled, a write walk disables them. Both conditions
    // are needed, since RunMode by itself does not say that a walk is running.
    const bool writing = walking && state.RunMode == RunMode::SettingsWrite;
    Button2.setEnabled(!upgrading && !writing);
    Button3.setEnabled(!upgrading && !writing);
    Button6.setEnabled(!upgrading && !walking);
}

void TForm1::installDialogueHandler() {
    Comm1.setOnReceiveData("Comm1ReceiveData", [this](const std::uint8_t* b, std::uint16_t n) {
        Comm1ReceiveData(b, n);
    });
}

void TForm1::Repaint() {
    if (repaint)
        repaint();
}

void TForm1::writeBytes(const std::string& bytes) {
    // CommWrite takes a 16-bit count; a longer line goes out in pieces.
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
        // Taking the minimum first keeps the cast from truncating: 70000 bytes go out as 65535 and
        // then 4465. An empty string writes nothing.
        const std::size_t n = std::min<std::size_t>(65535, bytes.size() - at);
        Comm1.CommWrite(bytes.data() + at, static_cast<std::uint16_t>(n));
    }
}

void TForm1::FormCreate() {
    state.RxPos = 0;
    // storeAndMatch drops bytes while RxText is empty, so reception takes effect from this
    // allocation until FormDestroy clears it.
    state.RxText.assign(FormState::kRxSize, 0);
    state.ExpectText.clear();
    state.CmdText.clear();
    state.RunMode = RunMode::Upgrade;
    state.AdapterFound = 0;
    state.ScriptLine = 0;
    state.DebugOn = 0;
    state.StepCounter = 0;

    // Must follow the defaults above, which would otherwise overwrite the RunMode, DebugOn and
    // StepCounter set by parameters.
    GetParamStr();

    state.BaseLayout = {Edit1.Left(), Edit1.Width(), Progress.Left(), Progress.Width(),
                        ComPort.Left()};

    state.LangCode = GetCountryCode();
    // The locale's language goes in first so that applyLastChoices can replace it with the
    // remembered one.
    Language.setItemIndex(languageIndexFor(state.LangCode));
    ChangeCountry(static_cast<unsigned>(state.LangCode));
    applyLastChoices();

    // These modes use no INIT file, so the gauge and its label move up into that row. TimeLeft is
    // placed from the gauge's new top, so the order matters: with the gauge at 100 and 20 high,
    // and Panel1 at 200, it starts at 125 and is 70 high.
    if (state.RunMode == RunMode::Upgrade || state.RunMode == RunMode::DirectUpgrade) {
        Label2.setVisible(false);
        Edit2.setVisible(false);
        Progress.setTop(Edit2.Top());
        Label4.setTop(Label2.Top());
        TimeLeft.setTop(Progress.Top() + Progress.Height() + 5);
        TimeLeft.setHeight(Panel1.Top() - TimeLeft.Top() - 5);
    }

    state.ExpectMet = 0;
    state.ScriptActive = 1;
    state.StepFailed = 0;

    state.FormWidth = TabUpGrade.Width();
    state.FormHeight = TabUpGrade.Height();
    FormResize();

    Progress.setMax(8);

    if (state.DebugOn > 0) {
        Memo1.setVisible(true);
        if (state.RunMode == RunMode::InitAndUpgrade)
            ListBox2.setVisible(true);
        if (state.RunMode == RunMode::Upgrade)
            ListBox3.setVisible(true);
        if (state.RunMode == RunMode::DirectUpgrade)
            ListBox4.setVisible(true);
    }

    showStatus(state.Msg[msg::DetectingModem]);

    // A box shown during start-up would run the scan's timers in its own loop
    // before the texts are loaded, and start-up would then overwrite the scan.
    if (!paramErrors_.empty())
        paramReport_ = loop.arm(0, [this] {
            // Cleared before the boxes open, so the destructor does not cancel an alarm that has
            // already fired.
            paramReport_ = 0;
            reportParamErrors();
        });
}

void TForm1::reportParamErrors() {
    // The exchange empties the list before the first box, so no text is reported twice. A box runs
    // its own event loop in which the form may be closed, hence the check before each one.
    for (const std::string& text : std::exchange(paramErrors_, {})) {
        if (destroyed_)
            return;
        dialogs.message(DialogKind::Error, text);
    }
}

// Arguments apply in order, so the later of two FILE= or two valid TYPE= parameters wins.
void TForm1::GetParamStr() {
    // Parameters are taken whole: a long path is kept, not cut to another path.
    for (const auto& arg : args_) {
        const Param p = parseParam(arg);
        switch (p.kind) {
            case Param::Kind::AutoOff:
                // Starts the counter at its end value, which applyLastChoices reads as "no scan".
                state.StepCounter = 8;
                break;
            case Param::Kind::Debug:
                state.DebugOn = 1;
                break;
            case Param::Kind::File:
                Edit1.setText(p.value);
                fileParam_ = true;
                break;
            case Param::Kind::IFile:
                Edit2.setText(p.value);
                break;
            case Param::Kind::Type:
                if (!p.number) {
                    // Start-up goes on with the other parameters; the box comes after it.
                    paramErrors_.push_back("'" + p.value + "' is not a valid integer value.");
                } else if (auto mode = runModeForType(*p.number)) {
                    // A number that maps to no mode leaves RunMode as it was, without a message.
                    state.RunMode = *mode;
                }
                break;
            case Param::Kind::Chinese:
                ChangeLanguage();
                chineseParam_ = true;
                break;
            case Param::Kind::None:
                break;
        }
    }
}

void TForm1::applyLastChoices() {
    // AUTOOFF leaves StepCounter at 8: no scan to choose the port.
    const StartChoices start =
        startChoices(last_, {chineseParam_, fileParam_, state.StepCounter != 8},
                     [this](const std::string& path) { return system.fileExists(path); });
    if (start.language) {
        // The index is set before LanguageChange, the same order as when the user picks an entry.
        Language.setItemIndex(*start.language);
        LanguageChange();
    }
    if (start.port)
        ComPort.setText("COM" + std::to_string(*start.port));
    if (start.file)
        Edit1.setText(*start.file);
    // The file field's last value is what the next start shows, however it
    // got there: FILE= is kept as a typed or chosen file is.
    if (fileParam_) {
        const std::optional<std::string> given =
            Edit1.Text().empty() ? std::nullopt : std::optional(Edit1.Text());
        // onChoice is not called when the given file is already the remembered one.
        if (given != last_.file) {
            last_.file = given;
            chose();
        }
    }
}

// Hands over the whole of last_, not just the changed part, so callers update it first. Without a
// listener the choice stays in memory.
void TForm1::chose() {
    if (onChoice)
        onChoice(last_);
}

void TForm1::FormResize() {
    Form1.setWidth(state.FormWidth);
    Form1.setHeight(state.FormHeight);
}

void TForm1::Memo1KeyPress(char key) {
    Comm1.CommWrite(&key, 1);
}

// With a closeWindow callback, the teardown is left to it or to the destructor; otherwise the form
// is torn down here.
void TForm1::closeMainWindow() {
    if (closeWindow)
        closeWindow();
    else
        FormDestroy();
}

void TForm1::CancelClick() {
    closeMainWindow();
}

void TForm1::Button5Click() {
    closeMainWindow();
}

// True lets the window close. The user is asked only while an upgrade is running on a live form.
bool TForm1::FormCloseQuery() {
    if (!upgradeRunning_ || destroyed_)
        return true;
    return dialogs.ask(state.Msg[msg::QuitQuestion]);
}

void TForm1::FormDestroy() {
    if (destroyed_)
        return;
    // Set before anything is released, so a second call returns at once and the loop in pause()
    // ends.
    destroyed_ = true;
    if (upgradeRunning_) {
        // The note is written while the port is still open and the run's position still stands.
        Comm1.note("upgrade stopped at " + runPosition() + ": the program is ending");
        upgradeRunning_ = false;
    }
    // Nothing may run on the released buffers.
    if (clockAlarm_)
        loop.cancel(clockAlarm_);
    clockAlarm_ = 0;
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    // An empty RxText is also the signal by which storeAndMatch and SearchVer return without
    // touching the buffer.
    state.RxText.clear();
    state.RxText.shrink_to_fit();
    state.CmdText.clear();
    state.ExpectText.clear();
    // The port closes last, after the timers that could start another step on it are off.
    if (Comm1.isOpen())
        Comm1.CommClose();
}

}  // namespace isdnta
