// The settings kept across an upgrade. Before the upgrade's first step the
// read-back's walk (GetSetCMD over ListBox5) runs on the run's port and
// what it read is saved as a profile, a new file per adapter and time; the
// steps then start as a click started them before. After the last step of a
// good run the walk runs again and the two are compared; Label22 says what
// became of them, and where they changed a box lists each change and
// Button6 writes the saved profile back. A read that gets no answer does
// not stop the upgrade (there is nothing to copy): Label22 and the session
// log say so. A copy that cannot be written stops the run before ATUPG,
// unless the user chose to go on without it (the window asks, No by
// default); the session log then keeps every value read.
#include <algorithm>
#include <ctime>

#include "form/Form.h"
#include "i18n/Messages.h"
#include "platform/StateFolder.h"
#include "settings/Replies.h"
#include "transport/PortName.h"

namespace isdnta {

namespace {

// Where each POTS field's name comes from: its group, the calling party's
// heading, its label.
struct PotsName {
    const char* control;
    const char* group;
    const char* heading;
    const char* label;
};
constexpr PotsName kPotsNames[] = {
    {"MSN1", "Pots1", nullptr, "Label10"},   {"SAD1", "Pots1", nullptr, "Label11"},
    {"MSN2", "Pots2", nullptr, "Label12"},   {"SAD2", "Pots2", nullptr, "Label13"},
    {"MSN3", "Pots1", "Label18", "Label14"}, {"SAD3", "Pots1", "Label18", "Label15"},
    {"MSN4", "Pots2", "Label19", "Label16"}, {"SAD4", "Pots2", "Label19", "Label17"},
};

std::string trimmedOf(const std::string& s, const char* cut) {
    const auto b = s.find_first_not_of(cut);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(cut) - b + 1);
}

std::string localStamp(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &tm);
    return out;
}

}  // namespace

SettingsProfile TForm1::settingsAsProfile(std::vector<ProfileNote>* notes) const {
    SettingsProfile p;
    for (int row = 0; row < kFieldCount; ++row) {
        const SettingField& f = kSettingFields[row];
        const Control& c = controls.get(f.control);
        if (c.Marked()) {
            if (notes)
                notes->push_back({f.key, c.Hint()});
        } else if (f.kind == FieldKind::Standby) {
            *numberValue(p, row) = wholeNumber(c.Text());
        } else if (f.kind == FieldKind::ListIndex) {
            if (c.ItemIndex() >= 0)
                *numberValue(p, row) = c.ItemIndex();
        } else {
            *textValue(p, row) = c.Text();
        }
    }
    return p;
}

void TForm1::putSettings(const SettingsProfile& p) {
    for (int row = 0; row < kFieldCount; ++row) {
        const SettingField& f = kSettingFields[row];
        Control& c = controls.get(f.control);
        // The dial standby opens the POTS panel's fields, as a user would.
        if (f.kind == FieldKind::Standby)
            SetPots.userClick();
        if (const auto* n = numberValue(p, row); n && *n) {
            if (f.kind == FieldKind::Standby)
                c.userEdit(std::to_string(**n));
            else
                c.userSelect(**n);
        } else if (const auto* t = textValue(p, row); t && *t) {
            c.userEdit(**t);
        }
    }
}

void TForm1::readSettingsBeforeUpgrade() {
    backup_ = {};
    backupWalk_ = BackupWalk::Before;
    backupShown_ = true;
    restoreCheck_ = {};
    // The settings tab's last write is not what the upgrade may leave.
    setWriteCheck({});
    if (!startBackupWalk())
        backupWalkEnded();
}

bool TForm1::readSettingsAfterUpgrade() {
    // Nothing read before, nothing to compare with.
    if (backup_.saved == SettingsBackup::Saved::None || backup_.before == SettingsProfile{})
        return false;
    backupWalk_ = BackupWalk::After;
    backup_.readAgain = true;
    showBackupTexts();
    if (!startBackupWalk())
        backupWalkEnded();
    return true;
}

bool TForm1::startBackupWalk() {
    Comm1.setPort(comPortNumber(ComPort.Text()).value_or(0));
    if (!Comm1.CommOpen())
        return false;
    startReadWalk();
    return true;
}

bool TForm1::backupWalkTakesOver() {
    if (backupWalk_ == BackupWalk::None)
        return false;
    // A run stopped in the middle of the read (the device gone) ends here.
    if (!upgradeRunning_) {
        backupWalk_ = BackupWalk::None;
        return false;
    }
    backupWalkEnded();
    return true;
}

void TForm1::backupWalkEnded() {
    const bool before = backupWalk_ == BackupWalk::Before;
    backupWalk_ = BackupWalk::None;
    // The parse leaves the port open; a walk that ended otherwise read nothing.
    const bool parsed = Comm1.isOpen();
    Comm1.CommClose();
    std::vector<ProfileNote> notes;
    const SettingsProfile read = settingsAsProfile(&notes);
    const bool any = parsed && notes.size() < static_cast<std::size_t>(kFieldCount);
    if (before) {
        if (any) {
            saveBackup(read, notes);
        } else {
            backup_ = {};
            backup_.saved = SettingsBackup::Saved::No;
            backup_.why = state.Msg[msg::NoSettingsAnswer];
        }
        if (backup_.saved == SettingsBackup::Saved::No)
            Comm1.note("settings not saved before the upgrade: " + backup_.why);
        showBackupTexts();
        Memo1.clear();
        // Read, and no copy where the frontend keeps one: the erase waits for a choice.
        if (any && backupFolder_ && backup_.saved == SettingsBackup::Saved::No &&
            !goOnWithoutBackup()) {
            if (!destroyed_ && upgradeRunning_)
                stopWithoutBackup();
            return;
        }
        startUpgradeSteps();
        return;
    }
    if (any)
        compareBackup(read);
    else
        Comm1.note("settings not read again after the upgrade");
    showBackupTexts();
    // The run ends as Timer2C ends a good one.
    state.RunMode = RunMode::Upgrade;
    state.ScriptLine = 0;
    Timer1.setEnabled(false);
    setTimerHandler(Timer1, "SendCMD", &TForm1::SendCMD);
    upgradeRunning_ = false;
    updateBusyControls();
    Repaint();
    if (backup_.compared && !backup_.changes.empty())
        dialogs.message(DialogKind::Warning, changesText());
    tell(Milestone::RunEnded);
}

void TForm1::saveBackup(const SettingsProfile& p, const std::vector<ProfileNote>& notes) {
    backup_.before = p;
    backup_.saved = SettingsBackup::Saved::No;
    if (!backupFolder_ || backupFolder_->empty()) {
        backup_.why = state.Msg[msg::NoBackupFolder];
        return;
    }
    const std::string& folder = *backupFolder_;
    const std::string port = shellPortName_.empty() ? ComPort.Text() : shellPortName_;
    const PortInfo info = ports_.portInfo(comPortNumber(ComPort.Text()).value_or(0));
    const std::string from = info.kind == PortInfo::Kind::Device && info.name != port
                                 ? port + " (" + info.name + ")"
                                 : port;
    const std::vector<std::string> head = {
        "read from " + from + " before an upgrade",
        "restore with: isdnta settings set --port " + shellWord(port) + " THIS-FILE"};
    std::string why;
    const std::time_t now = wallClock ? wallClock() : std::time(nullptr);
    std::optional<std::string> path;
    if (makeFolder(folder, &why))
        path = writeNewFile(folder, fileWord(port) + "-" + localStamp(now), ".profile",
                            writeProfile(p, head, notes), &why);
    if (!path) {
        // The system's words after the path it names.
        const auto colon = why.rfind(": ");
        backup_.why = formatEntry(state.Msg[msg::BackupUnwritten], folder.c_str(),
                                  why.substr(colon == std::string::npos ? 0 : colon + 2).c_str());
        return;
    }
    backup_.saved = SettingsBackup::Saved::Yes;
    backup_.path = *path;
    Comm1.note("settings saved before the upgrade in " + *path);
}

bool TForm1::goOnWithoutBackup() {
    bool on = withoutBackup_ == WithoutBackup::GoOn;
    if (withoutBackup_ == WithoutBackup::Ask) {
        on = dialogs.ask(formatEntry(state.Msg[msg::BackupQuestion], backup_.why.c_str()));
        // The box ran the loop: the window may have closed meanwhile.
        if (destroyed_ || !upgradeRunning_)
            return false;
    }
    if (!on)
        return false;
    // Nothing else holds them now: they can be given back by hand from the log.
    std::string values;
    for (const auto& [key, value] : profileValues(backup_.before))
        values += (values.empty() ? "" : ", ") + key + " = " + value;
    Comm1.note("the upgrade goes on without a copy of the settings; as read before: " + values);
    return true;
}

void TForm1::stopWithoutBackup() {
    Comm1.note("not upgraded: the settings could not be saved first; nothing was erased");
    // As a run's start leaves it, so the next click or scan finds it so.
    state.RunMode = RunMode::Upgrade;
    state.CmdText.clear();
    state.ExpectText.clear();
    state.ExpectPos = 0;
    setTimerHandler(Timer1, "SendCMD", &TForm1::SendCMD);
    showStatus(formatEntry(state.Msg[msg::BackupStopped], backup_.why.c_str()));
    stopRun(RunOutcome::End::NoBackup);
    showBackupTexts();
}

std::string TForm1::settingValueText(const SettingsProfile& p, int row) const {
    if (const auto* n = numberValue(p, row); n && *n) {
        const Control& c = controls.get(kSettingFields[row].control);
        const auto i = static_cast<std::size_t>(**n);
        if (kSettingFields[row].kind == FieldKind::ListIndex && i < c.Items().size())
            return c.Items()[i];
        return std::to_string(**n);
    }
    if (const auto* t = textValue(p, row); t && *t)
        return "\"" + **t + "\"";
    return {};
}

void TForm1::compareBackup(const SettingsProfile& after) {
    backup_.compared = true;
    for (int row = 0; row < kFieldCount; ++row) {
        const std::string was = settingValueText(backup_.before, row);
        const std::string now = settingValueText(after, row);
        // A field not read either time is not known to have changed.
        if (was.empty() || now.empty() || was == now)
            continue;
        backup_.changes.push_back({kSettingFields[row].key, row, was, now});
    }
    std::string said;
    for (const auto& c : backup_.changes)
        said += (said.empty() ? "" : ", ") + c.key + " " + c.before + " -> " + c.after;
    Comm1.note(said.empty() ? "settings kept across the upgrade"
                            : "settings changed by the upgrade: " + said);
}

std::string TForm1::settingName(int row) {
    const char* control = kSettingFields[row].control;
    for (const PotsName& n : kPotsNames) {
        if (std::string_view(n.control) != control)
            continue;
        std::string name = controls.get(n.group).Text();
        if (n.heading)
            name += " " + trimmedOf(controls.get(n.heading).Text(), "- ");
        return name + " " + trimmedOf(controls.get(n.label).Text(), ": ");
    }
    return settingCaption(kSettingFields[row].write);
}

std::string TForm1::changesText() {
    std::string text = state.Msg[msg::SettingsChangedHead];
    for (const auto& c : backup_.changes)
        text += "\r" + formatEntry(state.Msg[msg::SettingChange], settingName(c.row).c_str(),
                                   c.before.c_str(), c.after.c_str());
    if (!backup_.path.empty())
        text += "\r" + formatEntry(state.Msg[msg::RestoreWhat], backup_.path.c_str());
    return text;
}

void TForm1::showBackupTexts() {
    Button6.setText(state.Msg[msg::RestoreButton]);
    using State = WriteCheck::State;
    if (!backupShown_ || restoreCheck_.state != State::None) {
        // Gone with what it told of, or the restore's own outcome instead.
        const auto [text, hint] =
            backupShown_ ? writeCheckText(restoreCheck_) : std::pair<std::string, std::string>();
        Label22.setText(text);
        Label22.setHint(hint);
        const bool done =
            restoreCheck_.state == State::AsWritten || restoreCheck_.state == State::Stored;
        Button6.setVisible(backupShown_ && !done && backup_.compared && !backup_.changes.empty());
        return;
    }
    std::string text, hint;
    const bool changed = backup_.compared && !backup_.changes.empty();
    if (backupWalk_ == BackupWalk::Before)
        text = state.Msg[msg::BackupReading];
    else if (backupWalk_ == BackupWalk::After)
        text = state.Msg[msg::BackupReadingAfter];
    else if (runOutcome_.end == RunOutcome::End::NoBackup)
        text = formatEntry(state.Msg[msg::BackupStopped], backup_.why.c_str());
    else if (backup_.saved == SettingsBackup::Saved::No)
        text = formatEntry(state.Msg[msg::BackupNotSaved], backup_.why.c_str());
    else if (changed)
        text =
            formatEntry(state.Msg[msg::SettingsChanged], static_cast<int>(backup_.changes.size())),
        hint = changesText();
    else if (backup_.compared)
        text = formatEntry(state.Msg[msg::SettingsKept], backup_.path.c_str());
    else if (backup_.readAgain)
        text = formatEntry(state.Msg[msg::NotReadAfter], state.Msg[msg::NoSettingsAnswer].c_str());
    Label22.setText(text);
    Label22.setHint(hint.empty() ? text : hint);
    Button6.setVisible(changed);
}

void TForm1::Button6Click() {
    if (upgradeRunning_ || settingsWalkRunning() || backup_.before == SettingsProfile{})
        return;
    putSettings(backup_.before);
    restoreNext_ = true;
    Button2Click();
}

}  // namespace isdnta
