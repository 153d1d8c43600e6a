// The settings walk on Timer1: one script line per tick, paced by the
// replies (the matcher cuts Timer1 to kMetCut) or by kLineInterval; after
// the read script's last line the replies are parsed. The walk keeps its own
// record of what it sent and heard, so each answer is told by the echo
// before it, never by where or when it came alone; a setting whose answer is
// not surely its own, or does not fit its field, is marked "not read", and a
// write leaves it as the adapter has it unless the user changed it.
#include "core/CommandLine.h"
#include "dialogue/Script.h"
#include "form/Form.h"
#include "form/Pacing.h"
#include "i18n/Messages.h"
#include "settings/Answers.h"
#include "settings/Replies.h"

namespace isdnta {

namespace {

constexpr int kSwitchTypes = static_cast<int>(std::size(kSwitchTypeNames));
constexpr std::size_t kHeardLimit = 64 * 1024;  // a walk's replies fill a few hundred bytes

// A reply line as a hint may show it: control bytes as "?", not too long.
std::string shown(std::string line) {
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return line.substr(0, 40);
}

}  // namespace

void TForm1::GetSetCMD() {
    Timer1.setEnabled(false);
    if (readEndAwaited_) {
        readEndAwaited_ = false;
        finishReadWalk();
        return;
    }
    // Any other mode (an upgrade took over, say) ends the walk rather than
    // sending write lines without their values.
    const bool writing = state.RunMode == RunMode::SettingsWrite;
    if (state.RunMode != RunMode::SettingsRead && !writing) {
        endSettingsWalk();
        return;
    }
    if (writing && storeAwaited_) {
        endSettingsWrite();
        return;
    }
    const Control& script = writing ? ListBox6 : ListBox5;
    const int last = static_cast<int>(script.Items().size()) - 1;
    std::string awaited;
    for (;;) {
        if (state.ScriptLine < 0 || state.ScriptLine > last) {
            endSettingsWalk();
            return;
        }
        GetCommand(script.Items()[static_cast<std::size_t>(state.ScriptLine)], state.CmdText,
                   awaited);
        // A setting the read-back could not read stays as the adapter has
        // it: its line is left out unless the user changed the field.
        if (!writing || !leftOut(state.CmdText))
            break;
        ++state.ScriptLine;
    }
    if (writing) {
        // The first line must have been answered before the second goes out
        // (the switch type with "OK", however the driver split it), and the
        // line before the store: an adapter that has stopped answering
        // (unplugged in the middle of the write) must not be told to store,
        // and the user must not take the write for done.
        const bool second = writeLinesSent_ == 1;
        if (writeLinesSent_ > 0 && (second || state.CmdText == "AT&W0&W1")) {
            const bool switchType = second && walkSent_.front().starts_with("ATP=");
            const bool refused = answersByEcho(walkHeard_, walkSent_).back().error;
            if (state.ExpectMet == 0 && (switchType || !refused)) {
                using Why = WriteStop::Why;
                writeStop_ = {refused ? Why::Refused : Why::Unanswered, walkSent_.back()};
                endSettingsWalk();
                setWriteCheck({WriteCheck::State::NothingStored,
                               {},
                               {},
                               refused ? msg::WriteErrorAt : msg::WriteUnanswered,
                               walkSent_.back(),
                               writeCheck_.restore});
                dialogs.message(DialogKind::Error, state.Msg[msg::ModemError]);
                return;
            }
        }
        walkFields_.push_back(state.CmdText);
        state.CmdText = settingCommand(state.CmdText);
        ++writeLinesSent_;
    }
    state.CmdText = (state.CmdText + '\r').substr(0, FormState::kCmdLimit);
    if (awaited == "NO")
        state.ExpectMet = 1;
    else
        WaitString(awaited);
    writeBytes(state.CmdText);
    walkSent_.push_back(state.CmdText.substr(0, state.CmdText.find('\r')));
    ++state.ScriptLine;
    if (state.CmdText.starts_with("AT&N"))
        Button4.setVisible(false);
    if (state.ScriptLine <= last) {
        Timer1.setInterval(kLineInterval);
        Timer1.setEnabled(true);
        return;
    }
    if (writing) {
        // The store's answer says whether anything was stored: wait for it
        // as for any line.
        storeAwaited_ = true;
        Timer1.setInterval(kLineInterval);
        Timer1.setEnabled(true);
    } else {
        GetSetCMDP();
    }
}

bool TForm1::leftOut(const std::string& field) {
    const auto it = settingsRead_.find(field);
    return it != settingsRead_.end() && !it->second.read &&
           settingCommand(field) == it->second.asRead;
}

void TForm1::beginWalkRecord() {
    writeStop_ = {};
    walkSent_.clear();
    walkFields_.clear();
    walkHeard_.clear();
    storeAwaited_ = false;
    readEndAwaited_ = false;
    writeLinesSent_ = 0;
}

void TForm1::keepWalkHeard(const std::uint8_t* buf, std::uint16_t count) {
    const std::size_t room = kHeardLimit - std::min(kHeardLimit, walkHeard_.size());
    walkHeard_.append(reinterpret_cast<const char*>(buf), std::min<std::size_t>(count, room));
}

std::string TForm1::settingCommand(const std::string& field) {
    auto pots = [](const Control& msn, const Control& sad) {
        return msn.Text() + "*" + sad.Text();
    };
    if (field == "ATP=")
        return field + std::to_string(CountryType.ItemIndex());
    if (field == "ATSPID0=")
        return field + SPID1.Text();
    if (field == "ATSPID1=")
        return field + SPID2.Text();
    if (field == "ATSTBY=")
        return field + DialS.Text();
    if (field == "ATCODEC=")
        return field + (CodeC.ItemIndex() == 1 ? "1" : "0");
    if (field == "AT&N0")
        return CallC.ItemIndex() == 1 ? "AT&N1" : "AT&N0";
    if (field == "AT&ZI0=")
        return field + pots(MSN1, SAD1);
    if (field == "AT&ZI1=")
        return field + pots(MSN2, SAD2);
    if (field == "AT&ZO0=")
        return field + pots(MSN3, SAD3);
    if (field == "AT&ZO1=")
        return field + pots(MSN4, SAD4);
    return field;
}

void TForm1::endSettingsWrite() {
    storeAwaited_ = false;
    // "AT&W0&W1" must be on the wire before the port closes, since closing
    // drops what has not left; a line held off for good gives up in the end.
    Comm1.CommWaitSent(kStoreDrain);
    // Every line answered ERROR is told, by the echo before it, so a stray
    // "OK" cannot hide it. The rest of the write went on: the adapter keeps
    // what it took.
    const std::vector<Answer> answers = answersByEcho(walkHeard_, walkSent_);
    std::vector<std::string> refused, refusedSent;
    bool storeRefused = false;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (!answers[i].error)
            continue;
        const std::string& sent = walkSent_[i];
        if (sent == "AT&W0&W1") {
            storeRefused = true;
            continue;
        }
        const std::string& field = walkFields_[i];
        if (std::find(refusedSent.begin(), refusedSent.end(), sent) == refusedSent.end())
            refusedSent.push_back(sent);
        const std::string line =
            formatEntry(state.Msg[msg::RefusedLine], settingCaption(field).c_str(),
                        valueSent(field, sent).c_str());
        if (std::find(refused.begin(), refused.end(), line) == refused.end())
            refused.push_back(line);
    }
    writeRefusals_ = {refusedSent, storeRefused};
    written_.clear();
    std::vector<std::string> refusedFields;
    bool stored = false;
    for (std::size_t i = 0; i < walkSent_.size() && i < walkFields_.size(); ++i) {
        if (walkSent_[i] == "AT&W0&W1") {
            stored = i < answers.size() && answers[i].ok;
            continue;
        }
        written_.emplace_back(walkFields_[i], walkSent_[i]);
        const bool lineRefused = i < answers.size() && answers[i].error;
        if (lineRefused && std::find(refusedFields.begin(), refusedFields.end(), walkFields_[i]) ==
                               refusedFields.end())
            refusedFields.push_back(walkFields_[i]);
    }
    using State = WriteCheck::State;
    const bool restore = writeCheck_.restore;
    if (refused.empty() && !storeRefused) {
        // Said only when the store itself was answered OK.
        if (stored)
            showStatus(state.Msg[msg::SettingsStored]);
        if (stored && confirmWrites_) {
            // The tab says what the adapter holds now, read as the scan reads it.
            setWriteCheck({State::ReadingBack, {}, {}, -1, {}, restore});
            readBackAfterWrite();
            return;
        }
        if (stored && !restore)
            backupShown_ = false;
        setWriteCheck({stored ? State::Stored : State::StoreUnanswered, {}, {}, -1, {}, restore});
        returnTimer1ToScan();
        Comm1.CommClose();
        return;
    }
    setWriteCheck(
        {storeRefused ? State::StoreRefused : State::Refused, refusedFields, {}, -1, {}, restore});
    std::string text;
    if (!refused.empty()) {
        text = state.Msg[msg::RefusedHead];
        for (const std::string& line : refused)
            text += "\r" + line;
    }
    if (storeRefused)
        text += (text.empty() ? "" : "\r") + state.Msg[msg::NotStored];
    text += "\r" + state.Msg[msg::ReadingBack];
    // The tab must show what the adapter holds, not what it refused.
    readBackAfterWrite();
    dialogs.message(DialogKind::Warning, text);
}

void TForm1::readBackAfterWrite() {
    readingBackWrite_ = true;
    startReadWalk();
}

void TForm1::startReadWalk() {
    Memo1.clear();
    beginWalkRecord();
    state.ScriptLine = 0;
    state.RunMode = RunMode::SettingsRead;
    setTimerHandler(Timer1, "GetSetCMD", &TForm1::GetSetCMD);
    Timer1.setInterval(kFirstLine);
    Timer1.setEnabled(true);
}

void TForm1::endSettingsWalk() {
    storeAwaited_ = false;
    readEndAwaited_ = false;
    readingBackWrite_ = false;
    Comm1.CommClose();
    Button4.setVisible(false);
    returnTimer1ToScan();
}

void TForm1::GetSetCMDP() {
    GetSetCMDP(walkHeard_);
}

void TForm1::GetSetCMDP(std::string_view heard) {
    Timer1.setEnabled(false);
    const auto& items = ListBox5.Items();
    std::vector<std::string> commands(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string awaited;
        GetCommand(items[i], commands[i], awaited);
    }
    const std::vector<Answer> answers = answersByEcho(heard, commands);
    for (std::size_t i = 0; i < items.size(); ++i) {
        state.CmdText = commands[i];
        // A command that stands twice is answered by its first sending.
        const auto first = std::find(commands.begin(), commands.end(), state.CmdText);
        const Answer& answer = answers[static_cast<std::size_t>(first - commands.begin())];
        // The line under examination, as the log's search would leave it.
        if (!state.RxText.empty()) {
            const std::string line = answer.line.value_or("").substr(0, FormState::kCmdLimit);
            std::copy(line.begin(), line.end(), state.RxText.begin());
            state.RxText[line.size()] = '\0';
        }
        const std::optional<std::string> why = readSetting(state.CmdText, answer);
        for (const SettingField& setting : kSettingFields)
            if (setting.query == state.CmdText && setting.kind != FieldKind::SubAddress) {
                const std::string f(setting.write);
                markSetting(f, why);
                std::vector<std::string> texts;
                for (const Control* c : settingControls(f))
                    texts.push_back(c->Text());
                settingsRead_[f] = {!why, settingCommand(f), std::move(texts)};
            }
    }
    typedSinceRead_.clear();
    SavedPotsRec& saved = state.SavedPots;
    saved.SavedStandby = DialS.ItemIndex();
    saved.SavedCodec = CodeC.ItemIndex();
    saved.SavedCallType = CallC.ItemIndex();
    saved.SavedMSN = {MSN1.Text(), MSN2.Text(), MSN3.Text(), MSN4.Text()};
    saved.SavedSAD = {SAD1.Text(), SAD2.Text(), SAD3.Text(), SAD4.Text()};
    // A read that closes the port itself waits for its last line's answer
    // first, as for any line: closing drops a command still on its way, and
    // the adapter would answer into a closed port.
    const bool closes = readingBackWrite_ || backupWalk_ != BackupWalk::None;
    if (closes && Comm1.isOpen() && state.ExpectMet == 0) {
        readEndAwaited_ = true;
        Timer1.setInterval(kLineInterval);
        Timer1.setEnabled(true);
        return;
    }
    finishReadWalk();
}

void TForm1::finishReadWalk() {
    if (readingBackWrite_) {
        // The write's own end: Timer1Timer in SettingsWrite only clears the log.
        readingBackWrite_ = false;
        state.RunMode = RunMode::SettingsWrite;
        Comm1.CommWaitSent(kStoreDrain);
        Comm1.CommClose();
        compareWritten();
    }
    returnTimer1ToScan();
}

void TForm1::compareWritten() {
    // Each line sent against what its controls make now: the same command
    // is the same value; a setting not read is not known to be as written.
    using State = WriteCheck::State;
    WriteCheck c = writeCheck_;
    c.differ.clear();
    bool anyRead = false;
    for (const auto& [field, sent] : written_) {
        if (std::find(c.refused.begin(), c.refused.end(), field) != c.refused.end() ||
            std::find(c.differ.begin(), c.differ.end(), field) != c.differ.end())
            continue;
        const auto read = settingsRead_.find(field);
        const bool wasRead = read != settingsRead_.end() && read->second.read;
        anyRead = anyRead || wasRead;
        std::string now = settingCommand(field);
        // A standby typed as "08" is the adapter's 8.
        const bool same = field == "ATSTBY=" ? wholeNumber(valueSent(field, sent)) ==
                                                   wholeNumber(valueSent(field, now))
                                             : now == sent;
        if (!wasRead || !same)
            c.differ.push_back(field);
    }
    if (c.state == State::ReadingBack)
        c.state = !anyRead && !written_.empty() ? State::NotReadBack
                  : c.differ.empty()            ? State::AsWritten
                                                : State::NotAsWritten;
    // What the last upgrade left is gone once the adapter holds a write of
    // the user's; a restore says how it went in its own place.
    if (c.state != State::StoreRefused && !c.restore)
        backupShown_ = false;
    setWriteCheck(std::move(c));
}

void TForm1::returnTimer1ToScan() {
    // A read around an upgrade goes on with the run, not the scan.
    if (backupWalkTakesOver())
        return;
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    Timer1.setInterval(kPortStep);
    Timer1.setEnabled(true);
    tell(Milestone::WalkEnded);
}

std::optional<std::string> TForm1::readSetting(const std::string& cmd, const Answer& answer) {
    if (!answer.line) {
        if (cmd == "ATI5")
            return std::nullopt;
        const int why = answer.error ? msg::ReplyError : answer.ok ? msg::OkNoValue : msg::NoReply;
        return formatEntry(state.Msg[msg::NotRead], state.Msg[why].c_str());
    }
    const std::string& line = *answer.line;
    const std::string unusable =
        formatEntry(state.Msg[msg::NotRead],
                    formatEntry(state.Msg[msg::ReplyUnusable], shown(line).c_str()).c_str());
    const std::optional<std::string> value = valueAfterEquals(line);
    auto setMsn = [&](Control& msn, Control& sub) -> std::optional<std::string> {
        const MsnSubAddress v = msnAndSubAddress(line);
        if (!value || !fitsNumbers(v.msn, v.subAddress, kValueRoom))
            return unusable;
        msn.setText(v.msn);
        sub.setText(v.subAddress);
        return std::nullopt;
    };
    if (cmd == "ATP?") {
        // A number that does not convert leaves the list as it was; one the
        // list has no entry for leaves none selected.
        const auto n = toInteger(switchTypeText(line));
        if (!value || !n)
            return unusable;
        const bool listed = *n >= 0 && *n < kSwitchTypes;
        CountryType.setItemIndex(listed ? *n : -1);
        applySpidLabelRule();
        return listed ? std::nullopt : std::optional(unusable);
    }
    if (cmd == "ATSPID0?" || cmd == "ATSPID1?") {
        if (!value || !fitsNumbers(*value, {}, kValueRoom))
            return unusable;
        (cmd == "ATSPID0?" ? SPID1 : SPID2).setText(*value);
        return std::nullopt;
    }
    if (cmd == "AT&ZI0?")
        return setMsn(MSN1, SAD1);
    if (cmd == "AT&ZI1?")
        return setMsn(MSN2, SAD2);
    if (cmd == "AT&ZO0?")
        return setMsn(MSN3, SAD3);
    if (cmd == "AT&ZO1?")
        return setMsn(MSN4, SAD4);
    if (cmd == "ATSTBY?") {
        // A number outside the list's range is shown as it is, so the write
        // sends it back unchanged.
        const auto n = value ? wholeNumber(*value) : std::nullopt;
        if (!n)
            return unusable;
        const bool listed = *n >= kFirstStandby && *n <= kLastStandby;
        DialS.setItemIndex(listed ? *n - kFirstStandby : -1);
        if (!listed)
            DialS.setText(std::to_string(*n));
        standbyReported_ = *n;
        return std::nullopt;
    }
    if (cmd == "ATCODEC?") {
        CodeC.setItemIndex(line.find("A_LAW") != std::string::npos ? 0 : 1);
    } else if (cmd == "AT&N?") {
        CallC.setItemIndex(line.find("SPEECH") != std::string::npos ? 0 : 1);
    } else if (cmd == "ATI5") {
        if (line.find("KLX3308") != std::string::npos)
            SetPots.setEnabled(false);
    }
    return std::nullopt;
}

void TForm1::markSetting(const std::string& field, const std::optional<std::string>& why) {
    for (Control* c : settingControls(field)) {
        c->setHint(why.value_or(""));
        c->setMarked(why.has_value());
    }
}

void TForm1::applySpidLabelRule() {
    const int i = CountryType.ItemIndex();
    const bool european = i == 6 || i == 18;  // Euro ISDN, Spain: no SPIDs
    Label6.setEnabled(!european);
    Label7.setEnabled(!european);
}

void TForm1::CountryTypeChange() {
    applySpidLabelRule();
}

}  // namespace isdnta
