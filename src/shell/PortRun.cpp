/*
 * Drives the window's form through one shell job (scan, upgrade, settings get or set) by filling
 * its fields and clicking its controls, and turns what the form reports into events for a sink.
 * begin() starts each job with a scan. The form's reports of a port identified or a milestone
 * reached are posted to its loop, and seenPort() and milestone() then move phase_ from Scan to
 * Run, or to Write and Verify. Progress reports (status, lines, steps, time left) become events at
 * once and do not move the phase. finish() closes the job with a result event, after which the
 * handlers return early. The free functions at the top put outcomes, file problems and findings
 * into words and map results to exit codes.
 */
#include "shell/PortRun.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/DeviceCheck.h"
#include "settings/Fields.h"
#include "settings/Replies.h"
#include "transport/PortName.h"
#include "upgrade/FirmwareFile.h"
#include "upgrade/Schedule.h"

namespace isdnta::shell {

namespace {

// Indexed by the value of Result, so the words stand in the enumerators' order, with "interrupted"
// last. A Result added or moved needs its word added or moved here too, or resultWord() and
// resultFromWord() pair the wrong ones.
constexpr const char* kWords[] = {
    "done",        "failed",           "usage",        "file refused", "no adapter",
    "device gone", "settings refused", "not verified", "not opened",   "interrupted"};

// What an adapter in its upgrade driver needs, in the shell's words.
std::string driverText(TForm1::InDriver d, const std::string& port) {
    // Waiting still expects records, so it needs switching off and on before another upgrade. The
    // other text gives a command to paste, which is why the port goes through shellWord() there
    // and not here.
    if (d == TForm1::InDriver::Waiting)
        return "upgrade interrupted: the adapter on " + port +
               " is still waiting for the rest of its firmware; switch it off and on, then "
               "upgrade it again";
    return "upgrade interrupted: the adapter on " + port +
           " has no firmware; upgrade it again (isdnta upgrade --port " + shellWord(port) +
           " FILE)";
}

// Where a run stopped: the transfer's line, else its step.
std::string runPlace(const TForm1::RunOutcome& o) {
    return o.line > 0 ? "at line " + std::to_string(o.line) + "/" + std::to_string(o.lines)
                      : "at step \"" + o.step + "\"";
}

// How an upgrade run ended, in the shell's words; the window's are a prompt
// to click again.
std::string runWords(const TForm1::RunOutcome& o) {
    using End = TForm1::RunOutcome::End;
    // There is no default: the ends whose own text already serves the shell are listed at the
    // bottom and leave the switch for o.text.
    switch (o.end) {
        case End::Done:
            return "upgraded";
        case End::HungUp:
            return "the device hung up or was unplugged " + runPlace(o);
        case End::Refused:
            // The remark about the rest of the file is added only where lines were left: a failure
            // reported at 4000/4000 came after the whole file had gone out.
            return "the adapter reported a failure " + runPlace(o) + ": it said \"" + o.reply +
                   "\"" + (o.line < o.lines ? "; the rest of the file was not sent" : "");
        case End::FileError:
            return "the file to send at step \"" + o.step + "\" could not be read";
        case End::StepFailed:
            return "failed at step \"" + o.step + "\": " +
                   (o.reply.empty() ? std::string("the adapter did not reply")
                                    : "the adapter said \"" + o.reply + "\"");
        case End::None:
        case End::FileRefused:
        case End::NoPort:
        case End::Stopped:
        case End::NoBackup:
            break;
    }
    return o.text;
}

// A terminal server's trouble in the shell's words, where the run was; empty
// for what the port did not tell (a local device's loss keeps the window's).
std::string serverWords(const TForm1::RunOutcome& o) {
    using Cause = TForm1::RunOutcome::Cause;
    // A non-empty answer replaces the text of runWords() in runEnded(), so each text here has to
    // stand alone; the held output names no place because the time limit says what happened.
    const std::string at = runPlace(o);
    switch (o.cause) {
        case Cause::OutputHeld:
            return "the server held back our output (RFC 2217 flow control) and did not "
                   "release it within 10 s; check the server";
        case Cause::ServerClosed:
            return "the server closed the connection " + at + "; check the server";
        case Cause::LinkLost:
            return "the link to the server was lost " + at + "; check the server and the network";
        case Cause::None:
        case Cause::DeviceLost:
            break;
    }
    return {};
}

const char* kindWord(DialogKind k) {
    switch (k) {
        case DialogKind::Error:
            return "error";
        case DialogKind::Warning:
            return "warning";
        case DialogKind::Question:
            return "question";
    }
    return "error";
}

}  // namespace

// Two results share 6, so the code cannot be turned back into a Result; resultWord() is the form
// that can. 130 follows the shells' convention of 128 plus the number of the interrupt signal, 2.
int exitCode(Result r) {
    switch (r) {
        case Result::Done:
            return 0;
        case Result::Failed:
            return 1;
        case Result::Usage:
            return 2;
        case Result::FileRefused:
            return 3;
        case Result::NoAdapter:
            return 4;
        case Result::Gone:
            return 5;
        case Result::SettingsRefused:
        case Result::NotVerified:
            return 6;
        case Result::Unopened:
            return 8;
        case Result::Interrupted:
            return 130;
    }
    // Reached only by a value outside the enumerators; it counts as a plain failure and not as
    // success.
    return 1;
}

const char* resultWord(Result r) {
    return kWords[static_cast<int>(r)];
}

// The inverse of resultWord(), by exact match. The loop includes Interrupted, so that enumerator
// has to stay the last one; an unknown word gives nothing and no default result.
std::optional<Result> resultFromWord(std::string_view word) {
    for (int i = 0; i <= static_cast<int>(Result::Interrupted); ++i)
        if (word == kWords[i])
            return static_cast<Result>(i);
    return std::nullopt;
}

// The ending depends on who asks: with sending true a run was about to send the file and did not,
// with false the file was only looked at and the text says what an upgrade would do.
std::string fileProblemWords(const std::string& file, const FileProblem& why, bool sending) {
    std::string text = file + ": ";
    switch (why.kind) {
        case FileProblem::Kind::NotRegular:
            text += "not a regular file";
            break;
        case FileProblem::Kind::TooBig:
            // The shift turns bytes into whole MiB, rounding down: 4194304 >> 20 is 4.
            text += "larger than " + std::to_string(kMaxReadFile >> 20) + " MiB";
            break;
        case FileProblem::Kind::Empty:
            text += "empty: it holds no lines";
            break;
        case FileProblem::Kind::Unreadable:
        case FileProblem::Kind::None:
            // None shares the text of Unreadable, so a read that failed without giving a reason
            // still gets a sentence; the detail follows only if there is one.
            text += "cannot be read" + (why.detail.empty() ? std::string() : ": " + why.detail);
            break;
    }
    return text + (sending ? "; nothing was sent" : "; upgrade refuses it");
}

std::string findingWords(const std::string& file, const FirmwareFinding& finding, bool sending) {
    using Kind = FirmwareFinding::Kind;
    std::string what;
    switch (finding.kind) {
        case Kind::TooLong:
            what = "longer than the adapter's line of " + std::to_string(kAdapterLineLength) +
                   " characters (do the lines end in CR LF?)";
            break;
        case Kind::NotRecord:
            what = "not an S-record (S0 to S9)";
            break;
        case Kind::NotHex:
            what = "a character that is not a hex digit";
            break;
        case Kind::BadCount:
            what = "the count byte does not match the record's length";
            break;
        case Kind::BadChecksum:
            what = "wrong checksum";
            break;
        case Kind::NoEnd:
            what = "no termination record (S7, S8 or S9) at the end: the file may be cut short";
            break;
        case Kind::AfterEnd:
            what = "records after the termination record";
            break;
    }
    // The line number and the reason vary; the warning about the erase is the same for every kind,
    // since the flash is emptied before the file is taken and a bad record found later leaves
    // nothing to run.
    return file + ", line " + std::to_string(finding.line) + ": " + what +
           "; the adapter erases its flash before it takes the file, and one it rejects leaves "
           "it without firmware: " +
           (sending ? "nothing was sent (--yes sends it all the same)"
                    : "upgrade refuses it (upgrade --yes sends it all the same)");
}

// The form tells only that it refused the file, so the file is read and checked once more here to
// find the reason. The first trouble found wins: a file that cannot be read is not checked for
// records.
std::string fileRefusalWords(const System& system, const std::string& file) {
    FileProblem why;
    const auto lines = readFirmware(system, file, &why);
    if (!lines)
        return fileProblemWords(file, why);
    if (const auto finding = checkFirmware(*lines))
        return findingWords(file, *finding);
    // The second look can find nothing wrong, for instance when the file changed in between; the
    // refusal still stands, without a reason.
    return file + ": refused; nothing was sent";
}

// The box is recorded before onShow is called, so a listener that looks at shown() finds it there,
// and clickUpgrade() and putProfile() can tell new boxes from old by the count.
void ShellDialogs::message(DialogKind kind, const std::string& text) {
    shown_.push_back({kind, text, false});
    if (onShow)
        onShow(shown_.back());
}

// Nobody is waited for: the answer is the yes_ set beforehand, and it is recorded with the
// question.
bool ShellDialogs::ask(const std::string& text) {
    shown_.push_back({DialogKind::Question, text, yes_});
    if (onShow)
        onShow(shown_.back());
    return yes_;
}

// A port of 0 means any port: the run takes the first adapter the scan finds. explicitPort_ keeps
// the difference, because port_ is filled in later. The callbacks set here hold this, so the run
// has to live as long as the form and the dialogs may call them.
PortRun::PortRun(TForm1& form, ShellDialogs& dialogs, int port, std::string name, Sink sink)
    : form_(form),
      dialogs_(dialogs),
      port_(port),
      explicitPort_(port != 0),
      name_(std::move(name)),
      sink_(std::move(sink)) {
    form_.addProgressListener(*this);
    form_.Comm1.addObserver([this](PortEvent e, int p, std::string_view) {
        // The "open" event goes out once, and only for a port the user named. The scan, the write
        // and the read-back may open the port again, and opened_ keeps those quiet.
        if (e == PortEvent::Open && p == port_ && explicitPort_ && !opened_) {
            opened_ = true;
            Event ev;
            ev.event = "open";
            send(std::move(ev));
        } else if (e == PortEvent::Open && p == port_) {
            opened_ = true;
        } else if (e == PortEvent::HangUp)
            hungUp_ = true;
    });
    dialogs_.onShow = [this](const ShellDialogs::Shown& s) {
        Event e;
        e.event = "dialog";
        e.kind = kindWord(s.kind);
        e.text = s.text;
        send(std::move(e));
    };
}

void PortRun::scan() {
    begin(Command::Scan);
}

void PortRun::upgrade(std::string file) {
    file_ = std::move(file);
    begin(Command::Upgrade);
}

void PortRun::settingsGet() {
    begin(Command::SettingsGet);
}

void PortRun::settingsSet(SettingsProfile profile) {
    profile_ = std::move(profile);
    begin(Command::SettingsSet);
}

void PortRun::begin(Command job) {
    // The job, the phase and the start time are set before anything is sent or clicked: send()
    // counts its times from start_, and what the click sets off is judged by job_ and phase_.
    // Without a port there is no device to tell yet; seenPort() or scanEnded() tells it once one
    // is chosen.
    job_ = job;
    phase_ = Phase::Scan;
    start_ = form_.loop.now();
    if (port_ != 0)
        tellDevice();
    tellPhase("identify");
    // Every job starts as the window's user would: a click on COM PORT.
    form_.Label1.userClick();
}

// Why the port did not open, where the scan's warning has no words for it.
std::string PortRun::missingDevice(const std::string& device) const {
    // Without the presentDevices_ hook the text stops after the device. With it, an empty list
    // reads "serial devices present: none", so a machine without devices differs from one that
    // could not be asked.
    std::string text = "no such device" + (device.empty() ? std::string() : ": " + device);
    if (!presentDevices_)
        return text;
    const std::vector<std::string> present = presentDevices_();
    text += "; serial devices present: ";
    for (std::size_t i = 0; i < present.size(); ++i)
        text += (i ? ", " : "") + present[i];
    return present.empty() ? text + "none" : text;
}

std::string PortRun::unopenedWhy() const {
    // The scan goes on to the other ports after this one failed.
    const OpenFailure f = form_.openFailure(port_);
    // Takes the form's record for this very port, since the last failure of the scan may belong to
    // another one.
    switch (f.kind) {
        case OpenFailure::Kind::Missing:
            return missingDevice(f.device);
        case OpenFailure::Kind::Other:
            return "could not be opened" + (f.detail.empty() ? std::string() : ": " + f.detail);
        // The window's warning says to detect again; ours, what stands in the way.
        case OpenFailure::Kind::Permission:
        case OpenFailure::Kind::Busy:
            return (f.device.empty() ? std::string() : f.device + ": ") + describe(f);
        case OpenFailure::Kind::None: {
            // The scan passes over a device that is not there: a path named,
            // or the one a COM port maps to, that has gone.
            const std::string device = deviceOf_ ? deviceOf_(port_) : std::string();
            // Only a path is worth naming as missing; a mapping that is unknown or not a path
            // falls back to the name the user gave.
            if (device.starts_with("/"))
                return missingDevice(device);
            return "no device on " + name_;
        }
        default:
            return "could not be opened";
    }
}

void PortRun::tellDevice() {
    if (!deviceOf_)
        return;
    // Kept as well as sent: the head of a profile read by settings get names the device beside the
    // port. Without the deviceOf_ hook it stays as it was and no event goes out.
    device_ = deviceOf_(port_);
    Event e;
    e.event = "device";
    e.text = device_;
    send(std::move(e));
}

// What the run does where no step of the script says it.
void PortRun::tellPhase(const char* word) {
    // The scan's read and the upgrade's are one phase to the user.
    if (phase_ == Phase::Run && word == phaseTold_ && step_.empty())
        return;
    phaseTold_ = word;
    Event e;
    e.event = "phase";
    e.step = word;
    send(std::move(e));
}

Millis PortRun::runLeft() const {
    // The form counts to its thanks; the run ends after the read that
    // follows, taken to last as the read before the steps did.
    const Millis left = form_.timeLeft();
    // -1 stands for no estimate. With 60000 ms left on the form and 4000 ms measured for the first
    // read the answer is 64000; until that read is measured readBefore_ is negative and adds
    // nothing.
    return left < 0 ? -1 : left + std::max<Millis>(0, readBefore_);
}

void PortRun::send(Event e) {
    const Millis now = form_.loop.now();
    e.t = now - start_;
    // The read before the steps is measured once, at the first event sent after the form has an
    // estimate: from readFrom_, set when the upgrade started, until now. It comes before the block
    // below, so that event's own time left already includes it.
    if (readBefore_ < 0 && readFrom_ >= 0 && form_.timeLeft() >= 0)
        readBefore_ = now - readFrom_;
    // Only these kinds of event carry the time left. What was told and when is kept, so that
    // timeLeft() can work out what the receiver is showing by now.
    if ((e.event == "step" || e.event == "line" || e.event == "clock" || e.event == "phase") &&
        runLeft() >= 0) {
        e.left = runLeft();
        toldLeft_ = e.left;
        toldAt_ = now;
    }
    e.port = name_;
    if (sink_)
        sink_(e);
}

// Told inside a handler; the next step waits until it has returned.
void PortRun::identified(const progress::Identified& id) {
    // The report is captured by value, because the reference may not outlive the call while
    // seenPort() runs later.
    form_.loop.post([this, id] { seenPort(id); });
}

void PortRun::reached(Milestone m) {
    form_.loop.post([this, m] { milestone(m); });
}

void PortRun::status(const progress::Status& s) {
    if (finished())
        return;
    // A scan's own steps ("Detecting COMn...") are the live line's business.
    if (phase_ == Phase::Scan || phase_ == Phase::Verify)
        return;
    // A transfer's "...i/n" says each line; the line events say it once a percent.
    if (s.text.empty() || s.text == status_ || s.count)
        return;
    // Remembered so that the same text reported again is dropped above.
    status_ = s.text;
    Event e;
    e.event = "status";
    e.text = s.text;
    send(std::move(e));
    // The file is out; the step waits while the adapter programs its last record.
    if (step_.starts_with("SEND") && lastLines_ > 0 && lastLine_ == lastLines_ && !programTold_) {
        programTold_ = true;
        tellPhase("program");
    }
}

// The value passed in is not used: runLeft() asks the form itself and adds the closing read, which
// the form's count leaves out.
void PortRun::timeLeft(Millis) {
    if (finished() || !form_.upgradeRunning())
        return;
    // The count under the gauge moves each second; the parent counts down
    // on its own, and hears again only where the plan moved.
    const Millis left = runLeft();
    if (left < 0)
        return;
    const Millis now = form_.loop.now();
    // Compares the plan with what the receiver has counted down to. Told 60000 and 10000 ms later,
    // it shows 50000: with 50400 really left the gap is 400 and nothing is sent, with 53000 it is
    // 3000 and a "clock" event goes out, on which send() fills in the new value.
    if (toldLeft_ >= 0 && std::abs(toldLeft_ - (now - toldAt_) - left) < 1000)
        return;
    Event e;
    e.event = "clock";
    send(std::move(e));
}

void PortRun::line(const progress::Line& at) {
    if (finished() || !form_.upgradeRunning() || !step_.starts_with("SEND"))
        return;
    // Noted before the percent is looked at, because stoppedAt() and the "program" phase in
    // status() need the exact line and not the last one told.
    lastLine_ = at.line;
    lastLines_ = at.lines;
    const int percent = at.lines > 0 ? static_cast<int>(100LL * at.line / at.lines) : 0;
    if (percent == percent_)
        return;
    percent_ = percent;
    Event e;
    e.event = "line";
    e.line = at.line;
    e.lines = at.lines;
    send(std::move(e));
}

void PortRun::erased(bool now) {
    if (finished() || !form_.upgradeRunning() || !now || erasingTold_)
        return;
    // "Y" erases; an adapter that asks nothing erases as the file comes.
    erasingTold_ = true;
    Event e;
    e.event = "erasing";
    e.text = "erasing the flash of " +
             (oldVersion_.empty() ? std::string("the adapter") : oldVersion_) + " for " + file_ +
             " (" + std::to_string(fileLines_) + " lines, SHA-256 " + fileSha256_ +
             "): it holds no firmware until the file is in";
    send(std::move(e));
}

void PortRun::step(const progress::Step& s) {
    if (finished() || !form_.upgradeRunning())
        return;
    step_ = s.command;
    // -1 is no possible percent, so the first line of a new transfer is told even at 0.
    percent_ = -1;
    Event e;
    e.event = "step";
    e.text = s.command;
    e.step = s.word;
    send(std::move(e));
}

void PortRun::seenPort(const progress::Identified& id) {
    if (finished())
        return;
    const int at = id.port;
    const bool adapter = id.adapter;
    const TForm1::InDriver driver = form_.inUpgradeDriver(at);
    // A port whose adapter sits in its upgrade driver is only a second choice: the first such port
    // is remembered with its words, and scanEnded() takes it if no working adapter turns up.
    if (port_ == 0 && !adapter && driver != TForm1::InDriver::No && driverPort_ == 0) {
        driverPort_ = at;
        driverReply_ = id.shown;
    }
    // With no port named, the first adapter found becomes the run's port, and later ones fail the
    // port test below. It answered, so it counts as opened even if the observer saw the opening
    // while port_ was still 0.
    if (port_ == 0 && adapter) {
        port_ = at;
        opened_ = true;
        if (name_.empty())
            name_ = "COM" + std::to_string(at);
        tellDevice();
    }
    // Takes the first report of the chosen port and drops repeats. walkEnded() clears identified_
    // so that the read-back's report gets through again.
    if (at != port_ || identified_)
        return;
    identified_ = true;
    adapter_ = adapter;
    driver_ = driver;
    // During the read-back only the flags above matter: oldVersion_ has to stay what the adapter
    // said before the write, and no second "identified" event is wanted.
    if (phase_ != Phase::Scan)
        return;
    // A port that said nothing identified nothing; an adapter in its
    // upgrade driver is the adapter, in its driver's words (one still
    // taking firmware calls our commands bad records).
    const bool said = !form_.identificationReply().empty() || driver != TForm1::InDriver::No;
    oldVersion_ = said ? id.shown : "";
    if (oldVersion_.empty())
        return;
    Event e;
    e.event = "identified";
    e.text = oldVersion_;
    e.adapter = adapter || driver != TForm1::InDriver::No;
    send(std::move(e));
    // The scan goes on to read an adapter's settings.
    if (adapter)
        tellPhase("read");
}

void PortRun::milestone(Milestone m) {
    if (finished())
        return;
    // The end of a walk or of a run counts only in the phase that waits for it; in another phase
    // it must not end the job.
    switch (m) {
        case Milestone::ScanEnded:
            scanEnded();
            return;
        case Milestone::WalkEnded:
            if (phase_ == Phase::Write)
                walkEnded();
            return;
        case Milestone::RunEnded:
            if (phase_ == Phase::Run)
                runEnded();
            return;
    }
}

void PortRun::scanEnded() {
    // The read-back after a write is a scan too. It is told apart first, since everything below
    // would start the job over.
    if (phase_ == Phase::Verify) {
        verify();
        return;
    }
    // Only a named port can fail this way; with none named, port_ is still 0 or belongs to an
    // adapter that answered.
    if (port_ != 0 && !opened_) {
        const std::string why = unopenedWhy();
        Event e;
        e.event = "unopened";
        e.text = why;
        send(std::move(e));
        finish(Result::Unopened, why);
        return;
    }
    // No adapter found, but one in its upgrade driver: that port is the one.
    if (port_ == 0 && driverPort_ != 0) {
        port_ = driverPort_;
        opened_ = identified_ = true;
        if (name_.empty())
            name_ = "COM" + std::to_string(port_);
        tellDevice();
        oldVersion_ = driverReply_;
        driver_ = form_.inUpgradeDriver(port_);
        Event e;
        e.event = "identified";
        e.text = oldVersion_;
        e.adapter = true;
        send(std::move(e));
    }
    if (!adapter_ && driver_ != TForm1::InDriver::No) {
        const std::string why = driverText(driver_, name_);
        // An adapter that has restarted without firmware can take a new upgrade, so an upgrade
        // goes ahead. One still waiting for records cannot, and the other jobs need working
        // firmware.
        if (driver_ == TForm1::InDriver::Restarted && job_ == Command::Upgrade) {
            clickUpgrade();
            return;
        }
        interruptedUpgrade_ = true;
        // A scan that found the restarted driver has done what was asked, so it ends with exit
        // code 0 and the advice as text; every other case here ends with 4.
        finish(driver_ == TForm1::InDriver::Restarted && job_ == Command::Scan ? Result::Done
                                                                               : Result::NoAdapter,
               why);
        return;
    }
    // A port named for an upgrade is upgraded even if it does not say it is
    // the adapter: one whose firmware is broken may answer nothing else.
    if (!adapter_ && !(job_ == Command::Upgrade && explicitPort_)) {
        // Three degrees of silence: the port said something that is no adapter's, it was tried and
        // said nothing, or no port was identified at all.
        finish(Result::NoAdapter, !oldVersion_.empty() ? "no adapter answered: " + oldVersion_
                                  : identified_        ? "no adapter answered: nothing replied"
                                                       : std::string("no adapter answered"));
        return;
    }
    switch (job_) {
        case Command::Help:  // no run
        case Command::Check:
        case Command::Scan:
            finish(Result::Done, oldVersion_);
            return;
        case Command::Upgrade:
            clickUpgrade();
            return;
        case Command::SettingsGet: {
            std::vector<ProfileNote> notes;
            const SettingsProfile p = form_.settingsAsProfile(&notes);
            const std::string from =
                device_.empty() || device_ == name_ ? name_ : name_ + " (" + device_ + ")";
            std::vector<std::string> head = {"read from " + from + ", " + oldVersion_};
            profileText_ = writeProfile(p, head, notes);
            Event e;
            e.event = "profile";
            e.text = profileText_;
            e.settings = profileValues(p);
            send(std::move(e));
            // The profile has been sent by now, whole or not. A setting that could not be read
            // turns the result into NotVerified, with the first note as its reason; the profile's
            // text carries them all.
            if (notes.empty())
                finish(Result::Done);
            else
                finish(Result::NotVerified, notes.front().key + ": " + notes.front().why);
            return;
        }
        case Command::SettingsSet:
            putProfile();
            return;
    }
}

void PortRun::clickUpgrade() {
    // The phase changes before the click, because the form may report within it, and status()
    // drops what comes while the phase is still Scan.
    phase_ = Phase::Run;
    // Counted before the click, so that a box from the scan is not taken for the reason the
    // upgrade did not start.
    const std::size_t boxes = dialogs_.shown().size();
    form_.ComPort.userEdit("COM" + std::to_string(port_));
    form_.Edit1.userEdit(file_);
    form_.UPGRADE.userClick();
    if (form_.upgradeRunning()) {
        // Before its first step the upgrade reads the settings to save them.
        readFrom_ = form_.loop.now();
        tellPhase("read");
        return;
    }
    using End = TForm1::RunOutcome::End;
    // The click returned without a running upgrade, so its outcome is final already. The reason is
    // taken from the most exact source first: the file, the port, the outcome's text, a box shown
    // since, and last the status line.
    const TForm1::RunOutcome& o = form_.runOutcome();
    if (o.end == End::FileRefused) {
        finish(Result::FileRefused, fileRefusalWords(form_.system, file_));
    } else if (o.end == End::NoPort) {
        finish(Result::Failed, "no port to upgrade on: COM" + std::to_string(port_));
    } else if (o.end != End::None) {
        finish(Result::Failed, o.text);
    } else {
        const auto& shown = dialogs_.shown();
        finish(Result::Failed, shown.size() > boxes ? shown.back().text : form_.statusLine());
    }
}

// What became of the settings in the shell's words; empty when the run
// did not get as far as reading them.
std::string PortRun::settingsWords() const {
    using Saved = TForm1::SettingsBackup::Saved;
    const TForm1::SettingsBackup& b = form_.settingsBackup();
    if (b.saved == Saved::None)
        return {};
    const std::string saved = b.saved == Saved::Yes ? "saved before the upgrade in " + b.path
                                                    : "could not be saved first: " + b.why;
    // The upgrade ended before the settings were read again, so only the copy can be told. The
    // failed form has no subject of its own and gets "the settings" in front.
    if (!b.readAgain)
        return b.saved == Saved::Yes ? saved : "the settings " + saved;
    if (!b.compared)
        return "not read again after the upgrade; " + saved;
    if (b.changes.empty())
        return "settings kept (" + saved + ")";
    std::string text = "changed by the upgrade: ";
    for (std::size_t i = 0; i < b.changes.size(); ++i)
        text += (i ? ", " : "") + b.changes[i].key + " " + b.changes[i].before + " -> " +
                b.changes[i].after;
    text += "; " + saved;
    // The restore command is offered only where a copy exists to restore from; its port and path
    // are quoted to be pasted into a shell.
    if (b.saved == Saved::Yes)
        text += "; restore them with: isdnta settings set --port " + shellWord(name_) + " " +
                shellWord(b.path);
    return text;
}

void PortRun::runEnded() {
    using End = TForm1::RunOutcome::End;
    const TForm1::RunOutcome& o = form_.runOutcome();
    // This run stopped before the erase, so it is told at once, with the option that goes on
    // without a copy, and no settings event is sent.
    if (o.end == End::NoBackup) {
        finish(Result::Failed, "not upgraded: the settings could not be saved first (" +
                                   form_.settingsBackup().why +
                                   "); nothing was erased; to upgrade without a copy of them, add "
                                   "--without-settings-backup");
        return;
    }
    if (const std::string words = settingsWords(); !words.empty()) {
        Event e;
        e.event = "settings";
        e.text = words;
        send(std::move(e));
    }
    // Gone on without a copy, and not found kept: the values read before,
    // to be given back by hand.
    using Saved = TForm1::SettingsBackup::Saved;
    const TForm1::SettingsBackup& b = form_.settingsBackup();
    // Three conditions: the copy failed, something was read (an empty profile has nothing to give
    // back), and the settings were not found unchanged. A comparison that never took place counts
    // as a possible change.
    const bool noCopy = b.saved == Saved::No && !(b.before == SettingsProfile{}) &&
                        !(b.compared && b.changes.empty());
    const std::string restore = "isdnta settings set --port " + shellWord(name_) + " FILE";
    if (noCopy) {
        Event e;
        e.event = "before";
        e.text = writeProfile(
            b.before,
            {"read from " + name_ + " before an upgrade; no copy could be saved: " + b.why,
             "restore with: isdnta settings set --port " + shellWord(name_) + " THIS-FILE"},
            {});
        e.settings = profileValues(b.before);
        send(std::move(e));
    }
    // The upgrade itself worked, but plain success would hide that the old settings survive only
    // in the "before" event just sent; NotVerified makes the exit code 6. A run that failed keeps
    // its own result below.
    if (noCopy && o.end == End::Done) {
        finish(Result::NotVerified,
               std::string(b.compared ? "upgraded, but the settings it changed"
                                      : "upgraded, but the settings could not be read again "
                                        "and") +
                   " have no saved copy: give back the values read before (listed below) with: " +
                   restore);
        return;
    }
    std::string text = runWords(o);
    if (const std::string server = serverWords(o); !server.empty())
        text = server;
    // The first match wins: a hang-up goes before an interruption, and a loop that is stopping
    // makes it an interruption whatever end the form noted. That case tells the step reached in
    // place of the text built above.
    if (o.end == End::HungUp || hungUp_)
        finish(Result::Gone, text);
    else if (o.end == End::Stopped || form_.loop.stopping())
        finish(Result::Interrupted, stoppedAt());
    else if (o.end == End::Done)
        finish(Result::Done, text);
    else
        finish(Result::Failed, text);
}

void PortRun::putProfile() {
    phase_ = Phase::Write;
    tellPhase("write");
    form_.putSettings(profile_);
    // Counted after the profile is put in and before the click, so walkEnded() looks only at boxes
    // of the write itself.
    boxesAtWrite_ = dialogs_.shown().size();
    form_.Button2.userClick();
    // The write is under way and walkEnded() takes over at its milestone. Anything else means that
    // the click was refused on the spot, and the reason is worked out below.
    if (form_.settingsWalkRunning() &&
        form_.writeCheck().state == TForm1::WriteCheck::State::Writing)
        return;
    const TForm1::WriteStop& stop = form_.writeStop();
    if (stop.why == TForm1::WriteStop::Why::FieldRefused) {
        finish(Result::SettingsRefused, fieldRefusal(stop) + "; nothing was written");
        return;
    }
    const auto& shown = dialogs_.shown();
    finish(Result::Failed, stop.why == TForm1::WriteStop::Why::NoPort
                               ? "the port could not be opened for the write; nothing was written"
                           : shown.size() > boxesAtWrite_ ? shown.back().text
                                                          : std::string());
}

// The value the form's check refused before the write, and why, in the
// profile's keys; the shell's profile was put in as typed.
std::string PortRun::fieldRefusal(const TForm1::WriteStop& stop) const {
    using Check = TForm1::WriteStop::Check;
    // A negative index means that the stop names no row of the settings table, so there is neither
    // a key nor a value to quote.
    const int row = fieldIndex(stop.line);
    if (row < 0)
        return "a value the adapter does not take";
    const SettingField& f = kSettingFields[row];
    const std::string& value = form_.settingShown(row);
    switch (stop.check) {
        case Check::Standby:
            return std::string(f.key) + " = " + value + ": the adapter offers " +
                   std::to_string(kFirstStandby) + " to " + std::to_string(kLastStandby) +
                   " seconds (or the value it reported)";
        case Check::Digits: {
            if (f.kind != FieldKind::Msn)
                return std::string(f.key) + ": more than " + std::to_string(kValueRoom) + " digits";
            // The two values share one command and its room for digits, so both are named. The
            // second is the next row: the table has to keep each such pair side by side, the Msn
            // row first.
            const SettingField& sad = kSettingFields[row + 1];
            // textValue() gives a pointer to an optional: it is null for a row that holds no text,
            // and the optional is empty where the profile does not give the key. Only a value
            // given reads "as given"; otherwise the adapter's own one took up the room.
            return std::string(f.key) + " and " + sad.key + ": more than " +
                   std::to_string(kValueRoom) + " digits together (" + sad.key + " " +
                   (textValue(profile_, row + 1) && *textValue(profile_, row + 1)
                        ? "as given"
                        : "as the adapter has it") +
                   ": \"" + form_.settingShown(row + 1) + "\")";
        }
        case Check::PartNotRead: {
            // The other half of the command: the key the profile gives.
            const int other = f.kind == FieldKind::Msn ? row + 1 : row - 1;
            return std::string(f.key) + " could not be read from the adapter, and goes out with " +
                   kSettingFields[other].key + ", so the write would overwrite it: give " + f.key +
                   " too, or read the settings again";
        }
        case Check::None:
            break;
    }
    return std::string(f.key) + ": a value the adapter does not take";
}

std::string PortRun::lastBox(DialogKind kind, std::size_t since) const {
    const auto& shown = dialogs_.shown();
    // Runs from the newest box back to the first one after `since`. Counting i one above the index
    // lets the loop end at 0 without the unsigned value wrapping.
    for (std::size_t i = shown.size(); i > since; --i)
        if (shown[i - 1].kind == kind)
            return shown[i - 1].text;
    return {};
}

void PortRun::walkEnded() {
    // The causes are asked in order of weight: a lost device explains the error box that may
    // follow it, and an error box ends the job before single refusals are looked at.
    if (hungUp_) {
        finish(Result::Gone, "the device hung up or was unplugged during the write");
        return;
    }
    if (const std::string error = lastBox(DialogKind::Error, boxesAtWrite_); !error.empty()) {
        // "Modem Error" alone does not say what the adapter did.
        const TForm1::WriteStop& stop = form_.writeStop();
        using Why = TForm1::WriteStop::Why;
        if (stop.why == Why::Refused || stop.why == Why::Unanswered)
            finish(Result::Failed,
                   stop.why == Why::Refused
                       ? "the adapter answered ERROR to " + stop.line + "; nothing more was written"
                       : "no answer to " + stop.line + "; nothing more was written");
        else
            finish(Result::Failed, error);
        return;
    }
    // The walk reached its end, but the adapter turned down some lines or the store.
    // refusalWords() compares the settings itself, so no further read-back is started.
    if (const TForm1::WriteRefusals& r = form_.writeRefusals(); !r.lines.empty() || r.store) {
        finish(Result::SettingsRefused, refusalWords(r));
        return;
    }
    // What the adapter holds now, read as the window reads it.
    phase_ = Phase::Verify;
    tellPhase("read");
    // Cleared so that seenPort() takes the next report of this port, and so that an adapter which
    // stays silent now is not taken for present on the strength of the first scan. verify() relies
    // on this.
    identified_ = adapter_ = false;
    form_.Label1.userClick();
}

namespace {

// Whether a write line sent sets the value of settings table row `row`.
bool setsRow(const std::string& line, int row) {
    // A command ending in "=" is matched whole; another loses its last character, the value, so
    // "AT&N0" becomes "AT&N" and matches both lines.
    const std::string_view write = kSettingFields[row].write;
    // AT&N0 and AT&N1 are the call type's two lines.
    return line.starts_with(write.ends_with('=') ? write : write.substr(0, write.size() - 1));
}

}  // namespace

// The values of `want` the adapter does not hold in `now` (the rows of
// lines in `skip` aside), each with why, where the read-back said why.
std::string PortRun::differences(const SettingsProfile& now, const std::vector<ProfileNote>& notes,
                                 const std::vector<std::string>& skip) const {
    std::string differ;
    // Serves both text and number rows, as each side is a pointer to an optional. A null pointer
    // is a row of the other kind and an empty optional a key the profile does not give: neither is
    // compared. A value wanted but missing from the adapter's profile differs and is reported.
    auto check = [&](int row, const auto* wanted, const auto* held) {
        const char* key = kSettingFields[row].key;
        if (!wanted || !*wanted || *wanted == *held)
            return;
        for (const std::string& line : skip)
            if (setsRow(line, row))
                return;
        if (!differ.empty())
            differ += "; ";
        differ += key;
        for (const ProfileNote& n : notes)
            if (n.key == key) {
                differ += ": " + n.why;
                return;
            }
        differ += ": not as written";
    };
    // Both kinds are tried for each row; the one that does not fit gives a null pointer and
    // returns at once.
    for (int row = 0; row < kFieldCount; ++row) {
        check(row, textValue(profile_, row), textValue(now, row));
        check(row, numberValue(profile_, row), numberValue(now, row));
    }
    return differ;
}

// What the adapter refused in a write that went on to its end, with what
// it holds now: the form has read the settings back.
std::string PortRun::refusalWords(const TForm1::WriteRefusals& r) const {
    std::vector<ProfileNote> notes;
    const SettingsProfile now = form_.settingsAsProfile(&notes);
    const auto held = profileValues(now);
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    for (const std::string& line : r.lines) {
        std::string keeps;
        for (const auto& [key, value] : held)
            if (const int row = fieldIndex(key); row >= 0 && setsRow(line, row))
                keeps +=
                    (keeps.empty() ? "" : ", ") + key + " = " + (value.empty() ? "\"\"" : value);
        add("the adapter answered ERROR to " + line + (keeps.empty() ? "" : " and keeps " + keeps));
    }
    // A refused store outweighs the comparison: the values may read back as wanted now and still
    // be gone after a restart, so nothing is said about the rest.
    if (r.store) {
        add("it answered ERROR to the store (AT&W0&W1): nothing was stored, and what it took is "
            "lost when it restarts");
        return text;
    }
    // The rest, if the profile gave any, as verify() judges it.
    bool rest = false;
    for (int row = 0; row < kFieldCount; ++row) {
        const auto* t = textValue(profile_, row);
        const auto* n = numberValue(profile_, row);
        // True once the profile gives a row that no refused line was meant to set. It keeps a
        // profile whose values were all refused from claiming that a rest was written.
        rest = rest || ((t ? t->has_value() : n->has_value()) &&
                        std::none_of(r.lines.begin(), r.lines.end(),
                                     [&](const std::string& line) { return setsRow(line, row); }));
    }
    // The refused lines are skipped, since they have been told above with what the adapter keeps.
    if (const std::string differ = differences(now, notes, r.lines); !differ.empty())
        add("read back otherwise: " + differ);
    else if (rest)
        add("the rest was written and read back as written");
    return text;
}

void PortRun::verify() {
    // walkEnded() cleared this flag, so it is set only if the adapter answered after the write.
    // Without an answer the values may well be stored, but nothing shows it.
    if (!adapter_) {
        finish(Result::NotVerified, "no adapter answered the read-back");
        return;
    }
    std::vector<ProfileNote> notes;
    const SettingsProfile now = form_.settingsAsProfile(&notes);
    if (const std::string differ = differences(now, notes, {}); differ.empty())
        finish(Result::Done, "written, stored and read back as written");
    else
        finish(Result::NotVerified, differ);
}

std::string PortRun::stoppedAt() const {
    // No step had begun, so there is no place to name and the result goes without a text.
    if (step_.empty())
        return {};
    std::string at = "stopped at step " + step_;
    if (step_.starts_with("SEND") && lastLine_ > 0)
        at += ", line " + std::to_string(lastLine_) + "/" + std::to_string(lastLines_);
    return at;
}

void PortRun::interrupt() {
    if (finished())
        return;
    // The form closes its port and notes where the run stopped.
    form_.FormDestroy();
    // The form is closed first, so the state that finish() reads from it is final. Milestones
    // still waiting in the loop find the job finished and do nothing.
    finish(Result::Interrupted, stoppedAt());
}

// The first result stands: a later call returns at once, so an interruption and the run's own end
// cannot both be reported.
void PortRun::finish(Result r, std::string text) {
    if (finished())
        return;
    // No adapter found anywhere: the row is every port's.
    if (name_.empty())
        name_ = "COM1-8";
    result_ = r;
    Event e;
    e.event = "result";
    e.result = resultWord(r);
    e.code = exitCode(r);
    e.text = std::move(text);
    e.oldVersion = oldVersion_;
    // Other jobs leave newVersion empty, since they change no firmware.
    if (job_ == Command::Upgrade)
        e.newVersion = form_.runOutcome().version;
    e.ms = form_.loop.now() - start_;
    // Tells that the flash was emptied and the job did not succeed, so the adapter may be without
    // firmware; after success the erase is no news.
    e.erased = form_.erased() && r != Result::Done;
    e.interruptedUpgrade = interruptedUpgrade_;
    send(std::move(e));
    // Called last, when the result event is already with the sink, so whoever waits for the end
    // has been told everything.
    if (onFinished)
        onFinished(r);
}

}  // namespace isdnta::shell
