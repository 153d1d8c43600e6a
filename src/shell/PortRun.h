// PortRun: one port's scan, upgrade, settings read or write, done on the
// form as the window's user would do it, without a window.
//
// How it works: the form is built and started as the window's is (with
// AUTOOFF, so nothing starts by itself); the run then acts on it through
// the control model as a user would (clicks, typed and picked values). What
// the run does it learns from what the form tells (form/Progress.h: the
// ports identified, the steps, the gauge's lines, the status line, the time
// left, the erase) and from the form's answers (runOutcome(), writeStop(),
// the settings page as a profile), never from a control; it takes its next
// step where the form says it reached one, from the loop afterwards. Every
// job begins with the window's scan, so the adapter's identification ("OLD")
// and its settings are read as the window reads them; then
//   upgrade:       the port and file are put in, Upgrade is clicked, and
//                  the run's end is judged from its outcome, a hang-up and
//                  the boxes, a terminal server's trouble told in our own
//                  words; what became of the settings the form saved first
//                  is told as a "settings" event;
//   settings get:  the settings page's controls become a profile (a field
//                  not read is left out, with why);
//   settings set:  the profile's values are put in, OK is clicked, and
//                  after the write a second scan reads back what the
//                  adapter holds, compared field by field.
// An adapter the scan finds in its upgrade driver (an upgrade was
// interrupted) is no adapter to read or write; one restarted in its driver
// is upgraded (its driver takes the file) and counts as found by a scan,
// one still in the middle of its firmware must be switched off and on first.
// Both say so.
// Boxes become events (ShellDialogs); a question is answered Yes only if
// the caller said so (--yes). Progress goes to the sink as events
// (shell/Event.h). A port of 0 means the port where the scan finds the
// adapter, as in the window.
//
// Interface:
//   Result, exitCode(r), resultWord(r), resultFromWord(w)
//   fileProblemWords, findingWords, fileRefusalWords   a firmware file refused
//   ShellDialogs(yes)           boxes without a user
//   PortRun(form, dialogs, port, name, sink)
//   scan(), upgrade(file), settingsGet(), settingsSet(profile)
//   interrupt()                 the program is ending: abandon the run
//   finished(), result(), profileText(), onFinished
// The run hooks itself to the form for good: it must live as long as the
// form does anything (FormDestroy() first, then the run).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/Form.h"
#include "settings/Profile.h"
#include "shell/Event.h"
#include "shell/Options.h"
#include "upgrade/FirmwareCheck.h"

namespace isdnta::shell {

enum class Result {
    Done,
    Failed,
    Usage,
    FileRefused,
    NoAdapter,
    Gone,
    SettingsRefused,
    NotVerified,
    Unopened,  // the port named could not be opened: no device, busy, no permission
    Interrupted,
};
int exitCode(Result r);
const char* resultWord(Result r);
std::optional<Result> resultFromWord(std::string_view word);

// A firmware file refused, in the shell's words (the window's boxes keep
// theirs): why it could not be read, or what the adapter would refuse in
// it; `file` as the user named it.
// `sending`: said as upgrade refuses the file; else as the check alone.
std::string fileProblemWords(const std::string& file, const FileProblem& why, bool sending = true);
std::string findingWords(const std::string& file, const FirmwareFinding& finding,
                         bool sending = true);
// Why the file in the form's Upgrade click was refused: read and looked at
// again, as the click did.
std::string fileRefusalWords(const System& system, const std::string& file);

class ShellDialogs : public Dialogs {
  public:
    explicit ShellDialogs(bool yes) : yes_(yes) {}
    void message(DialogKind kind, const std::string& text) override;
    bool ask(const std::string& text) override;
    std::optional<std::string> openFile(const OpenFileRequest&) override { return std::nullopt; }

    struct Shown {
        DialogKind kind;
        std::string text;
        bool answer = false;  // a question: Yes
    };
    const std::vector<Shown>& shown() const { return shown_; }
    std::function<void(const Shown&)> onShow;

  private:
    bool yes_;
    std::vector<Shown> shown_;
};

class PortRun : private ProgressListener {
  public:
    using Sink = std::function<void(const Event&)>;
    PortRun(TForm1& form, ShellDialogs& dialogs, int port, std::string name, Sink sink);
    PortRun(const PortRun&) = delete;
    PortRun& operator=(const PortRun&) = delete;

    void scan();
    void upgrade(std::string file);
    void settingsGet();
    void settingsSet(SettingsProfile profile);
    void interrupt();
    // What stands behind port n, told as a "device" event once the port is
    // known (at once, or when the scan finds the adapter) and named in a
    // profile's heading.
    void setDeviceOf(std::function<std::string(int)> deviceOf) { deviceOf_ = std::move(deviceOf); }
    // The upgrade file as checked: its lines and SHA-256, named with the
    // adapter in the "erasing" event as its flash is erased.
    void setFileFacts(std::size_t lines, std::string sha256) {
        fileLines_ = lines;
        fileSha256_ = std::move(sha256);
    }
    // The machine's serial devices, named when the port's device is missing.
    void setPresentDevices(std::function<std::vector<std::string>()> present) {
        presentDevices_ = std::move(present);
    }

    bool finished() const { return result_.has_value(); }
    Result result() const { return result_.value_or(Result::Interrupted); }
    const std::string& profileText() const { return profileText_; }
    int port() const { return port_; }
    std::function<void(Result)> onFinished;

  private:
    enum class Phase { Scan, Run, Write, Verify };

    void begin(Command job);
    // What the form tells (form/Progress.h).
    void identified(const progress::Identified& id) override;
    void reached(Milestone m) override;
    void step(const progress::Step& s) override;
    void erased(bool now) override;
    void line(const progress::Line& at) override;
    void status(const progress::Status& s) override;
    void timeLeft(Millis) override;
    // The same, from the loop after the handler that told it.
    void seenPort(const progress::Identified& id);
    void milestone(Milestone m);
    void scanEnded();
    void clickUpgrade();
    void runEnded();
    std::string settingsWords() const;
    void putProfile();
    std::string fieldRefusal(const TForm1::WriteStop& stop) const;
    std::string refusalWords(const TForm1::WriteRefusals& r) const;
    std::string differences(const SettingsProfile& now, const std::vector<ProfileNote>& notes,
                            const std::vector<std::string>& skip) const;
    void walkEnded();
    void verify();
    void finish(Result r, std::string text = {});
    void tellDevice();
    void tellPhase(const char* word);
    std::string stoppedAt() const;
    std::string unopenedWhy() const;
    void send(Event e);
    std::string lastBox(DialogKind kind, std::size_t since) const;

    TForm1& form_;
    ShellDialogs& dialogs_;
    int port_;
    bool explicitPort_;
    std::string name_;
    std::string device_;
    bool interruptedUpgrade_ = false;  // the result says what an interrupted upgrade needs
    std::function<std::string(int)> deviceOf_;
    std::function<std::vector<std::string>()> presentDevices_;
    std::string missingDevice(const std::string& device) const;
    Sink sink_;
    Command job_ = Command::Scan;
    Phase phase_ = Phase::Scan;
    Millis start_ = 0;
    std::optional<Result> result_;
    bool opened_ = false, identified_ = false, adapter_ = false, hungUp_ = false;
    // The port's adapter is in its upgrade driver (an interrupted upgrade).
    TForm1::InDriver driver_ = TForm1::InDriver::No;
    int driverPort_ = 0;       // without a port named: the first such port of the scan
    std::string driverReply_;  // and what it answered
    std::string oldVersion_;
    std::string file_;
    SettingsProfile profile_;
    std::string profileText_;
    std::string step_;
    std::size_t fileLines_ = 0;
    std::string fileSha256_;
    bool erasingTold_ = false;
    Millis toldLeft_ = -1, toldAt_ = 0;  // the time left last told, and when
    // The settings read before the steps: from the click to the steps' plan.
    Millis readFrom_ = -1, readBefore_ = -1;
    Millis runLeft() const;  // what the run still takes, the read after it too
    int percent_ = -1;
    bool programTold_ = false;
    std::string phaseTold_;  // the last phase told
    int lastLine_ = 0, lastLines_ = 0;
    std::string status_;
    std::size_t boxesAtWrite_ = 0;
};

}  // namespace isdnta::shell
