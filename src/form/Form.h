// TForm1: the program's one window, its state record and its handlers.
//
// How it works: the form owns the control model (built from FormDesign), the
// state record, the three timers and the serial component Comm1. Everything
// runs on the main thread as event handlers: timers whose handlers are swapped
// at run time, received-data deliveries, and user input arriving through the
// control model. The handlers are methods of this class, all in this
// folder, a file a subsystem (private helpers beside the handlers they serve):
//   Form.cpp          FormCreate, GetParamStr, FormResize, Memo1KeyPress,
//                     CancelClick, Button5Click, FormCloseQuery, FormDestroy;
//                     the busy controls, the dialogue handler, writeBytes
//   Receive.cpp       Comm1ReceiveData, Comm1ReceiveClear, WaitString,
//                     ClearBuffer, RxView, SearchString, SearchVer,
//                     lastReplyLine
//   Runner.cpp        SendCMD, CheckResponse, Timer2C (the script runner);
//                     stopRun, Comm1HangUp, the run's outcome
//   Transfer.cpp      Send2File, SendFile, the transfer's end and refusal
//   Upgrade.cpp       UPGRADEClick, GetPort, Edit1DblClick, Edit2DblClick
//   Progress.cpp      the run's progress told to its listeners (Progress.h)
//   Clock.cpp         the run's time left (TimeLeft), planned from the timers
//   Scan.cpp          Label1Click, Timer1Timer, Timer3Timer, Timer2Timer,
//                     ClearAllID, ClearID; unopened ports, the upgrade driver
//   SettingsWalk.cpp  GetSetCMD, GetSetCMDP, CountryTypeChange; the walk's
//                     record, the write's end, each setting's command
//   SettingsTab.cpp   SetPotsClick, Button1Click, Button2Click; the
//                     settings' controls, captions and checks before a write
//   Language.cpp      GetCountryCode, LanguageChange, ChangeCountry, MsgPrompt,
//                     ChangeLanguage
//   SettingsBackup.cpp the settings read and saved before an upgrade, read
//                     again and compared after a good one; Button6Click
//   FormDesign.cpp    the controls' design
// What each control, handler, timer and word of the state record is: the
// glossary in docs/architecture.md ("Glossary of the form").
// The platform (loop, ports, dialogs, system) is handed in, so the same form
// runs in the Qt window and in virtual time in tests.
// What the window remembers (core/LastChoices.h) is handed in before
// FormCreate, which applies what of it wins; each language, port or file
// the user then chooses (and a file FILE= put in the field) is told
// through onChoice, memory and all, for the frontend to keep. The form
// itself reads and writes no file of it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/LastChoices.h"
#include "core/RunMode.h"
#include "form/Progress.h"
#include "platform/Comm.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/System.h"
#include "platform/Timer.h"
#include "settings/Fields.h"
#include "settings/Profile.h"
#include "upgrade/FailureWatch.h"

namespace isdnta {

struct Answer;

// Every control the handlers name, in design order: a line per part of the window.
// clang-format off
#define ISDNTA_FORM_CONTROLS(X)                                                             \
    X(Form1) X(TabUpGrade) X(PageUpgrade) X(Firmware)                                       \
    X(Label1) X(ComPort) X(SpeedButton1) X(SpeedButton2) X(Language)                        \
    X(Label3) X(Edit1) X(Label2) X(Edit2) X(Label4) X(Progress) X(TimeLeft)                 \
    X(Panel1) X(Panel13) X(Panel5) X(Panel11) X(Panel7) X(Panel12) X(Panel9) X(Panel14)     \
    X(Memo1) X(UPGRADE) X(Cancel)                                                           \
    X(ListBox1) X(ListBox2) X(ListBox3) X(ListBox4) X(ResponseList) X(ListBox5) X(ListBox6) \
    X(PageSetting) X(Label5) X(CountryType) X(Label6) X(SPID1) X(Label7) X(SPID2)           \
    X(SetPots) X(Button3) X(Button5)                                                        \
    X(PotsSet) X(Label8) X(DialS) X(Label9) X(CodeC) X(CallC) X(Pots1) X(Pots2)             \
    X(Label20) X(Label21) X(Label10) X(Label11) X(Label12) X(Label13)                       \
    X(Label14) X(Label15) X(Label16) X(Label17) X(Label18) X(Label19)                       \
    X(MSN1) X(SAD1) X(MSN2) X(SAD2) X(MSN3) X(SAD3) X(MSN4) X(SAD4) X(Button2) X(Button1)   \
    X(Button4) X(Label22) X(Button6) X(Label23)
// clang-format on

struct BaseLayoutRec {
    int Edit1Left = 0, Edit1Width = 0, ProgressLeft = 0, ProgressWidth = 0, ComPortLeft = 0;
};

// The POTS panel's values as the last read-back left them.
struct SavedPotsRec {
    int SavedStandby = 0;
    int SavedCodec = 0;
    int SavedCallType = 0;
    std::array<std::string, 4> SavedMSN;
    std::array<std::string, 4> SavedSAD;
};

// The form state record: zero at start, touched only on the main thread.
struct FormState {
    static constexpr std::size_t kRxSize = 47000;
    static constexpr int kRxLimit = 9999;         // highest index the receive handlers write
    static constexpr std::size_t kCmdLimit = 80;  // a command, its CR included
    // Room for a SPID, or an MSN and its sub-address, in their commands.
    static constexpr std::size_t kValueRoom = isdnta::kValueRoom;
    static_assert(kValueRoom == kCmdLimit - std::string_view("ATSPID0=\r").size());
    // The seconds the dial standby list offers.
    static constexpr int kFirstStandby = isdnta::kFirstStandby;
    static constexpr int kLastStandby = isdnta::kLastStandby;

    isdnta::RunMode RunMode = isdnta::RunMode::Boot;  // qualified: the member takes the name
    std::uint8_t PortOpen = 0;
    std::uint8_t AdapterFound = 0;
    std::uint8_t ScriptActive = 0;
    std::uint8_t StepFailed = 0;
    std::uint8_t ExpectMet = 0;
    std::int32_t StepCounter = 0;
    std::int32_t ScriptLine = 0;
    std::int32_t DebugOn = 0;
    std::int32_t ExpectPos = 0;
    std::int32_t RxPos = 0;
    std::int32_t FormWidth = 0;
    std::int32_t FormHeight = 0;
    std::int32_t LangCode = 0;
    std::int32_t SubLangCode = 0;
    BaseLayoutRec BaseLayout;
    std::vector<char> RxText;          // kRxSize bytes once FormCreate has run
    std::string CmdText;               // at most 80 characters
    std::string ExpectText;            // at most 80 characters
    std::array<int, 81> ExpectFail{};  // fallback table of ExpectText for the matcher
    std::array<std::string, 96> Msg;   // msg::Count
    SavedPotsRec SavedPots;
};

// The control model, built from the form's design.
struct DesignedControls : Controls {
    DesignedControls();
};

class TForm1 {
  public:
    TForm1(EventLoop& loop, PortProvider& ports, Dialogs& dialogs, const System& system,
           std::vector<std::string> args);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    EventLoop& loop;
    Dialogs& dialogs;
    const System& system;
    DesignedControls controls;
#define ISDNTA_DECLARE_CONTROL(n) Control& n;
    ISDNTA_FORM_CONTROLS(ISDNTA_DECLARE_CONTROL)
#undef ISDNTA_DECLARE_CONTROL
    Timer Timer1;
    Timer Timer2;
    Timer Timer3;
    Comm Comm1;
    FormState state;

    // Set by the frontend: close the main window (it then calls FormDestroy)
    // and repaint it while the main thread is busy.
    std::function<void()> closeWindow;
    std::function<void()> repaint;

    // What a run tells as it goes (form/Progress.h, told in Progress.cpp
    // and where each handler shows it), and what a frontend without the
    // window asks of it instead of reading a control.
    using Milestone = isdnta::Milestone;
    using RunOutcome = isdnta::RunOutcome;
    // For good: a listener lives as long as the form does anything.
    void addProgressListener(ProgressListener& l) {
        progressListeners_.push_back(&l);
    }
    const std::string& statusLine() const;
    // What the settings page shows for row `row` of kSettingFields.
    const std::string& settingShown(int row) const;
    // The window's client size, as the form has set it.
    std::pair<int, int> clientSize() const;

    // Before FormCreate: what the last run remembered.
    void setLastChoices(LastChoices c) {
        last_ = std::move(c);
    }
    const LastChoices& lastChoices() const {
        return last_;
    }
    // The user chose a language, port or file: the choices to keep now.
    std::function<void(const LastChoices&)> onChoice;

    // Application core
    void FormCreate();
    void GetParamStr();
    void FormResize();
    void Memo1KeyPress(char key);
    void CancelClick();
    void Button5Click();
    void FormDestroy();
    // The window may close: true outside an upgrade run; during one, the
    // user is asked first (No keeps the run going).
    bool FormCloseQuery();
    // From the click on Upgrade until its run ends, good or bad.
    bool upgradeRunning() const {
        return upgradeRunning_;
    }
    bool destroyed() const {
        return destroyed_;
    }

    // The open port's device hung up or was unplugged.
    void Comm1HangUp(const std::string& why);

    // Receive path
    void Comm1ReceiveData(const std::uint8_t* buf, std::uint16_t count);
    void Comm1ReceiveClear(const std::uint8_t* buf, std::uint16_t count);
    void WaitString(std::string_view text);
    void ClearBuffer();
    bool SearchString(std::string_view text) const;
    // Whether the step's look can see this in what the dialogue heard since
    // the step's command, however its deliveries were cut.
    bool heardInStep(std::string_view text) const;
    void SearchVer(int start, std::string_view name);
    std::string RxView() const;  // the text view of RxText

    // Script runner
    void SendCMD();
    void CheckResponse();
    void Timer2C();

    // Upgrade
    // How the last Upgrade click ended (form/Progress.h).
    const RunOutcome& runOutcome() const {
        return runOutcome_;
    }
    // The run has sent the erase's "Y" or a file, and not yet the step
    // after it: the adapter holds no whole firmware.
    bool erased() const {
        return erased_;
    }
    // The status line shows a transfer's progress ("Loading ...i/n") just now.
    bool showingProgress() const {
        return showingProgress_;
    }
    // What the upgrade run still takes, as planned from its timers and
    // corrected as it goes (upgrade/Schedule.h); -1 outside a run. TimeLeft
    // shows it, a second a second.
    Millis timeLeft() const;
    void UPGRADEClick();
    int GetPort();
    void Edit1DblClick();
    void Edit2DblClick();
    // How a transfer ended; the runner stops the run on anything but Sent.
    // HungUp: the device was lost; Stopped: the program is ending; Refused:
    // the adapter reported a failure (refusedAt_, refusal_).
    enum class Transfer { Sent, FileError, Stalled, HungUp, Stopped, Refused };
    Transfer Send2File(const std::string& path, int kind);
    Transfer SendFile(const std::string& path, int kind);

    // Port scan
    // An adapter the last scan found in its upgrade driver, on port n: one
    // whose upgrade was interrupted, still taking what it gets as firmware
    // records (Waiting), or switched off and on since (Restarted).
    enum class InDriver { No, Waiting, Restarted };
    InDriver inUpgradeDriver(int port) const;
    // Why the last scan could not open port n, as its warning says, if it
    // exists but lacked permission or was held by another program.
    std::optional<std::string> unopenedReason(int port) const;
    // Why the last scan could not open port n, as far as the port told.
    OpenFailure openFailure(int port) const;
    // What the port answered the last identification with, as it came;
    // empty when nothing did (the window shows "ERROR" for both).
    const std::string& identificationReply() const {
        return identificationReply_;
    }
    void Label1Click();
    void Timer1Timer();
    void Timer3Timer();
    void Timer2Timer();
    void ClearAllID();
    void ClearID();

    // Settings
    // Why the last write stopped before its end, if it did: a field's value
    // refused before anything was sent (the box says which), no port to
    // open, or a line unanswered or answered ERROR where the next must not
    // go out (the "Modem Error" box). A field refused names its profile key
    // in `line` and the check it failed: too many digits (an MSN's key for
    // the MSN and its sub-address together), a standby not offered, or the
    // key not read that would go out with a change to the other.
    struct WriteStop {
        enum class Why { None, FieldRefused, NoPort, Unanswered, Refused };
        enum class Check { None, Digits, Standby, PartNotRead };
        Why why = Why::None;
        std::string line;
        Check check = Check::None;
    };
    const WriteStop& writeStop() const {
        return writeStop_;
    }
    // What the adapter answered ERROR in the last write that went on to its
    // end: each line as sent, and whether that was the store (AT&W0&W1).
    struct WriteRefusals {
        std::vector<std::string> lines;
        bool store = false;
    };
    const WriteRefusals& writeRefusals() const {
        return writeRefusals_;
    }
    // What the last write from the settings tab came to, as the tab's own
    // line (Label23) says it: under way; stored and being read back; read
    // back as written or not (the write fields read back otherwise, or not
    // read); refused in part or at the store; or stopped before its store.
    // Without confirmWrites a stored write is not read back (Stored).
    struct WriteCheck {
        enum class State {
            None,
            Writing,
            ReadingBack,
            Stored,
            AsWritten,
            NotAsWritten,
            NotReadBack,
            Refused,       // some lines answered ERROR, the rest stored
            StoreRefused,  // the store answered ERROR: nothing stored
            StoreUnanswered,
            NothingStored,  // stopped before the store: why below
            Stopped,        // lost after the store was sent: `why` alone
        };
        State state = State::None;
        std::vector<std::string> refused;  // write fields the adapter answered ERROR
        std::vector<std::string> differ;   // write fields read back otherwise or not read
        int whyEntry = -1;                 // the message entry `why` fills in, if any
        std::string why;
        bool restore = false;  // the write came from "Restore settings"
    };
    const WriteCheck& writeCheck() const {
        return writeCheck_;
    }
    // A frontend whose user sees the tab: a stored write is read back at
    // once and compared with what was sent. Off: the shell reads back itself.
    void setConfirmWrites(bool on) {
        confirmWrites_ = on;
    }
    // A settings read-back or write holds the port.
    bool settingsWalkRunning() const;
    void GetSetCMD();
    void GetSetCMDP();
    // The parse of what a read walk heard, its echoes included.
    void GetSetCMDP(std::string_view heard);
    void CountryTypeChange();
    void SetPotsClick();
    void Button1Click();
    void Button2Click();

    // Settings kept across an upgrade: read and saved as a profile before
    // the upgrade's first step, read again after a good run and compared.
    struct SettingsBackup {
        enum class Saved { None, Yes, No };
        Saved saved = Saved::None;  // None: no run since the click
        std::string path;           // Yes: the profile file
        std::string why;            // No: why not, in the window's language
        SettingsProfile before;
        // After a good run: read again, compared (false: nothing read), and
        // what changed.
        bool readAgain = false;
        bool compared = false;
        struct Change {
            std::string key;  // the profile's key
            int row = 0;      // in kSettingFields
            std::string before, after;
        };
        std::vector<Change> changes;
    };
    const SettingsBackup& settingsBackup() const {
        return backup_;
    }
    // Where the profiles go. Never set: this frontend keeps no copy (the
    // read before says so, and the run goes on). Set, even to nothing (no
    // folder could be found): a copy that cannot be saved there stops the
    // run before anything is erased, unless it goes on without one.
    void setSettingsBackupFolder(std::string folder) {
        backupFolder_ = std::move(folder);
    }
    // Where the copy cannot be saved: ask the user (No by default), go on
    // without it, or stop. An adapter that answers no settings query is
    // upgraded either way: there is nothing to copy.
    enum class WithoutBackup { Ask, GoOn, Stop };
    void setWithoutBackup(WithoutBackup w) {
        withoutBackup_ = w;
    }
    // The port as the shell was given it (a device path or URL it runs as a
    // COM port of its own), for the saved profile's name and restore
    // command; empty: the port list's text.
    void setShellPortName(std::string name) {
        shellPortName_ = std::move(name);
    }
    // The local time a profile's name carries; the system clock by default.
    std::function<std::time_t()> wallClock;
    // The settings page as a profile; a field not read is left out, with why.
    SettingsProfile settingsAsProfile(std::vector<ProfileNote>* notes) const;
    // A profile's values put into the settings page as a user types them.
    void putSettings(const SettingsProfile& p);
    // "Restore settings": writes the profile saved before the upgrade.
    void Button6Click();

    // Languages
    int GetCountryCode();
    void LanguageChange();
    void ChangeCountry(unsigned code);
    void MsgPrompt(unsigned code);
    void ChangeLanguage();

  private:
    // Form.cpp: start-up, the busy controls, the dialogue handler, writing
    // to the port, repaints and the window's close.
    void wireEvents();
    void installDialogueHandler();
    void updateBusyControls();
    void writeBytes(const std::string& bytes);
    void Repaint();
    void tell(Milestone m) {
        tellProgress([m](ProgressListener& l) { l.reached(m); });
    }
    void closeMainWindow();
    void setTimerHandler(Timer& t, const char* name, void (TForm1::*fn)());
    void reportParamErrors();
    void applyLastChoices();
    void chose();
    PortProvider& ports_;
    std::vector<std::string> args_;
    std::vector<std::string> paramErrors_;  // reported once start-up has finished
    EventLoop::AlarmId paramReport_ = 0;    // the report's turn on the loop, until it runs
    bool destroyed_ = false;
    bool upgradeRunning_ = false;
    LastChoices last_;
    bool fileParam_ = false, chineseParam_ = false;  // FILE= and CHINESE were given

    // Progress.cpp: what a run tells its listeners.
    template <class Tell>
    void tellProgress(const Tell& tell) {
        // A listener may add another meanwhile.
        for (std::size_t i = 0; i < progressListeners_.size(); ++i)
            tell(*progressListeners_[i]);
    }
    // The status line, the erase and the transfer's gauge, told as they
    // change (the gauge: from where it stood).
    void showStatus(std::string text);
    void setErased(bool erased);
    void gaugeMoved(int from);
    void tellOutcome();
    std::vector<ProgressListener*> progressListeners_;

    // Receive.cpp: what the adapter said, kept for the step's look.
    void storeAndMatch(std::uint8_t b);
    std::string lastReplyLine() const;
    void keepStepReply(const std::uint8_t* buf, std::uint16_t count);
    static void keepTail(std::string& kept, const std::uint8_t* buf, std::uint16_t count);
    std::string stepReply_;   // what the adapter said since the step's command
    std::string stepHeard_;   // the part of it the dialogue handler took
    std::size_t logEnd_ = 0;  // the log's length after the last delivery

    // Runner.cpp: a run's stop and its outcome.
    void stopRun(RunOutcome::End end);
    void endRun(RunOutcome::End end);
    void stopOnHangUp(const std::string& text);
    void noteStepFailure(const std::string& reply);
    std::string stepName() const;
    Control& scriptList();
    RunOutcome runOutcome_;
    RunOutcome::Cause endCause_ = RunOutcome::Cause::None;  // for the next endRun
    bool erased_ = false;  // the run has sent "Y" or a file, and not yet the step after it

    // Transfer.cpp: the file's lines on the wire, and how a transfer ends.
    // sendLine(line, shown) sends one line; shown() moves the gauge and the
    // status line on to it, and must be called before anything is written.
    Transfer sendLines(
        const std::string& path, int kind,
        const std::function<Transfer(const std::string&, const std::function<void()>&)>& sendLine);
    void showTransferProgress(int line, int count);
    void endTransfer(Transfer result);
    Transfer interrupted();
    // Takes what the adapter has said into the watch (and `kept`); on a
    // failure waits briefly for the rest of its line and keeps its words.
    bool heardFailure(FailureWatch& watch, std::string* kept = nullptr);
    // The adapter reported a failure at line `line` of `lines`: the run stops.
    void stopOnRefusal(int line, int lines, const std::string& words);
    // The terminal server held our output until the transfer gave up.
    void stopOnHeldOutput();
    std::string hangUpText() const;  // the status for a lost device, where the run is
    // What to do after a terminal server's trouble, as the adapter is left.
    std::string serverWhatNow() const;
    std::string runPosition() const;  // "line i/n" in a transfer, else the step
    // The upgrade file as the click read it (Upgrade.cpp), sent by the run it started.
    std::vector<std::string> firmware_;
    std::string firmwarePath_;
    int transferLine_ = 0, transferLines_ = 0;  // the line being sent, of how many
    // A failure the adapter reported in the transfer: after which line, its words.
    int refusedAt_ = 0;
    std::string refusal_;
    // What the adapter says from the last firmware line on, in the step
    // that waits for its answer.
    std::optional<FailureWatch> answerWatch_;
    bool showingProgress_ = false;

    // Upgrade.cpp: the upgrade's own steps, from the port's open; after the
    // read before.
    void startUpgradeSteps();

    // Clock.cpp: the run's time left.
    void planRun(Millis stepEnd, int from);
    void planStep(const std::string& command, const std::string& awaited, int from);
    void planLook();
    void planFileLine(int line);
    void planDrain(int queued);
    void measuredEnd(Millis end);
    void showTimeLeft();
    void stopClock();
    void pause(Millis ms);  // a blocking sleep the clock goes on through
    Millis runEnd_ = -1;    // when the run ends as planned, on the loop's clock
    bool repliesLooked_ = true;
    bool answersLate_ = false;     // a look missed an answer a good run has by then
    bool stepEndsAtLook_ = false;  // the plan has this step end at its look
    Millis fileTime_ = 0;          // the upgrade file's own time on the line
    Millis afterFile_ = 0;         // from the file's last line to the run's end
    long long fileBytesLeft_ = 0;
    Millis fileStarted_ = 0;    // when the transfer's first line was due
    Millis drainStarted_ = -1;  // the wait for the last lines to leave, and its queue
    int drainQueued_ = 0;
    EventLoop::AlarmId clockAlarm_ = 0;

    // Scan.cpp: the ports that could not be opened, adapters in their
    // upgrade driver, what the identification answered.
    void noteUnopenedPort();
    void noteUpgradeDriver(const std::string& reply);
    std::string unopenedPortsText(const std::vector<std::pair<int, OpenFailure>>& ports) const;
    std::string unopenedLine(int port, const OpenFailure& f) const;
    std::string identificationReply_;
    // Ports of this scan that exist but could not be opened, with why.
    std::vector<std::pair<int, OpenFailure>> unopened_;
    // Every port's failure, kept past the scan's later ports.
    std::map<int, OpenFailure> openFailures_;
    // Those a warning has named since the window opened: a later scan names
    // only what is new, so the same advice is not given at every scan.
    std::vector<std::pair<int, OpenFailure>> warnedUnopened_;
    // Ports of this scan where an adapter is in its upgrade driver, in order.
    std::vector<std::pair<int, InDriver>> inDriver_;

    // SettingsWalk.cpp: the read-back and the write, line by line.
    void endSettingsWalk();
    void beginWalkRecord();
    void keepWalkHeard(const std::uint8_t* buf, std::uint16_t count);
    // Fills the setting's controls from its answer; says why when it cannot.
    std::optional<std::string> readSetting(const std::string& cmd, const Answer& answer);
    void markSetting(const std::string& field, const std::optional<std::string>& why);
    bool leftOut(const std::string& field);
    void applySpidLabelRule();
    std::string settingCommand(const std::string& field);
    void endSettingsWrite();
    void readBackAfterWrite();
    // A read walk from its first line, on the open port.
    void startReadWalk();
    // The read walk's end, once its last line is out and answered (or its
    // second has passed): the port is not closed on a command in flight.
    void finishReadWalk();
    void compareWritten();
    void returnTimer1ToScan();
    // The settings walk's own record of what it sent and heard, so that each
    // answer is told by the echo before it; bounded against a flood.
    std::vector<std::string> walkSent_;
    std::vector<std::string> walkFields_;  // a write line's command field
    std::string walkHeard_;
    bool storeAwaited_ = false;      // the write waits for its store's answer
    bool readEndAwaited_ = false;    // a read waits for its last line's answer
    bool readingBackWrite_ = false;  // a read-back after a write some lines of which were refused
    int writeLinesSent_ = 0;
    // Each setting as the last read-back left it, by its write command field:
    // read or not, and the command its controls then made. Empty before the
    // first read-back.
    struct SettingRead {
        bool read = false;
        std::string asRead;
        std::vector<std::string> texts;  // each control's text then
    };
    std::map<std::string, SettingRead> settingsRead_;
    std::optional<int> standbyReported_;  // the dial standby the adapter gave
    WriteStop writeStop_;
    WriteRefusals writeRefusals_;
    bool confirmWrites_ = false;
    // The last write's lines: its command field and the command sent.
    std::vector<std::pair<std::string, std::string>> written_;

    // SettingsTab.cpp: the settings' controls, the checks before a write and
    // the tab's line on how it went.
    std::vector<Control*> settingControls(const std::string& field);
    std::string settingCaption(const std::string& field);
    std::string valueSent(const std::string& field, const std::string& command);
    // The box's text, and in `stop` the field and check that refused it.
    std::optional<std::string> settingsRefusal(WriteStop& stop);
    std::optional<std::string> unreadPartRefusal(const std::string& field, WriteStop& stop);
    void setWriteCheck(WriteCheck c);
    void showWriteCheck();
    std::pair<std::string, std::string> writeCheckText(const WriteCheck& c);
    std::string fieldNames(const std::vector<std::string>& fields);
    // The MSN and sub-address fields typed into since the last read-back:
    // given, even where the text stayed as it was.
    std::vector<const Control*> typedSinceRead_;
    WriteCheck writeCheck_;
    bool restoreNext_ = false;  // the next write is Button6's

    // SettingsBackup.cpp: the settings read and saved before an upgrade,
    // read again and compared after a good one, and their restore.
    void readSettingsBeforeUpgrade();
    // After the last step of a good run: true when a read follows, which
    // ends the run itself.
    bool readSettingsAfterUpgrade();
    bool startBackupWalk();
    bool backupWalkTakesOver();  // at a walk's end: the run goes on instead of the scan
    void backupWalkEnded();
    void saveBackup(const SettingsProfile& p, const std::vector<ProfileNote>& notes);
    // The copy could not be saved: whether the run goes on without it.
    bool goOnWithoutBackup();
    void stopWithoutBackup();
    void compareBackup(const SettingsProfile& after);
    std::string settingValueText(const SettingsProfile& p, int row) const;
    std::string settingName(int row);
    std::string changesText();
    void showBackupTexts();
    enum class BackupWalk { None, Before, After };
    BackupWalk backupWalk_ = BackupWalk::None;
    SettingsBackup backup_;
    std::optional<std::string> backupFolder_;
    WithoutBackup withoutBackup_ = WithoutBackup::Ask;
    std::string shellPortName_;
    // Label22 and Button6 tell of the last upgrade's settings until a scan
    // or a stored write from the tab makes that stale; a restore's own
    // outcome then stands there (restoreCheck_).
    bool backupShown_ = false;
    WriteCheck restoreCheck_;

    // Language.cpp
    int languageIndexFor(int code) const;
    // The port list's hint: what stands behind each port, in the chosen language.
    void showPortHint();
};

}  // namespace isdnta
