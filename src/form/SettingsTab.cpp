// The settings tab: the POTS panel, its Cancel, and the OK buttons that
// start the write.

#include <algorithm>
#include <utility>

#include "form/Form.h"
#include "i18n/Messages.h"
#include "settings/Replies.h"
#include "transport/PortName.h"

namespace isdnta {

namespace {

// The profile key of a write field's value: its first, or the second of an
// MSN and its sub-address.
std::string keyOfWrite(const std::string& field, std::size_t part) {
    for (int row = 0; row < kFieldCount; ++row)
        if (field == kSettingFields[row].write)
            return kSettingFields[row + static_cast<int>(part)].key;
    return {};
}

std::string withoutColon(std::string s) {
    while (!s.empty() && (s.back() == ':' || s.back() == ' '))
        s.pop_back();
    return s;
}

// A heading such as "----Calling party----" without its dashes.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of("- ");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of("- ") - b + 1);
}

}  // namespace

std::vector<Control*> TForm1::settingControls(const std::string& field) {
    std::vector<Control*> out;
    for (const SettingField& f : kSettingFields)
        if (field == f.write)
            out.push_back(&controls.get(f.control));
    return out;
}

std::string TForm1::settingCaption(const std::string& field) {
    // "POTS1 MSN + SAD", and for the calling party's number its heading too.
    auto pots = [&](Control& group, const Control* heading, Control& msnLabel, Control& sadLabel) {
        std::string name = group.Text();
        if (heading)
            name += " " + trimmed(heading->Text());
        return name + " " + withoutColon(msnLabel.Text()) + " + " + withoutColon(sadLabel.Text());
    };
    if (field == "ATP=")
        return withoutColon(Label5.Text());
    if (field == "ATSPID0=")
        return withoutColon(Label6.Text());
    if (field == "ATSPID1=")
        return withoutColon(Label7.Text());
    if (field == "ATSTBY=")
        return withoutColon(Label8.Text());
    if (field == "ATCODEC=")
        return CodeC.Text();
    if (field == "AT&N0")
        return CallC.Text();
    if (field == "AT&ZI0=")
        return pots(Pots1, nullptr, Label10, Label11);
    if (field == "AT&ZI1=")
        return pots(Pots2, nullptr, Label12, Label13);
    if (field == "AT&ZO0=")
        return pots(Pots1, &Label18, Label14, Label15);
    if (field == "AT&ZO1=")
        return pots(Pots2, &Label19, Label16, Label17);
    return field;
}

std::string TForm1::valueSent(const std::string& field, const std::string& command) {
    // A list's value as its entry reads; a typed one as it went out.
    auto item = [](const Control& list, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < list.Items().size()
                   ? list.Items()[static_cast<std::size_t>(i)]
                   : std::to_string(i);
    };
    if (field == "ATP=")
        return item(CountryType, CountryType.ItemIndex());
    if (field == "ATCODEC=")
        return item(CodeC, command.ends_with('1') ? 1 : 0);
    if (field == "AT&N0")
        return item(CallC, command.ends_with('1') ? 1 : 0);
    const auto eq = command.find('=');
    return eq == std::string::npos ? command : command.substr(eq + 1);
}

void TForm1::SetPotsClick() {
    PotsSet.setVisible(true);
}

void TForm1::Button1Click() {
    const SavedPotsRec& saved = state.SavedPots;
    CodeC.setItemIndex(saved.SavedCodec);
    CallC.setItemIndex(saved.SavedCallType);
    DialS.setItemIndex(saved.SavedStandby);
    Control* msn[] = {&MSN1, &MSN2, &MSN3, &MSN4};
    Control* sad[] = {&SAD1, &SAD2, &SAD3, &SAD4};
    for (std::size_t i = 0; i < 4; ++i) {
        msn[i]->setText(saved.SavedMSN[i]);
        sad[i]->setText(saved.SavedSAD[i]);
    }
    typedSinceRead_.clear();
    PotsSet.setVisible(false);
}

std::optional<std::string> TForm1::settingsRefusal(WriteStop& stop) {
    // Each field takes what its setting holds and nothing that could end
    // its command or chain another: digits (or nothing) for the numbers, a
    // whole number of seconds for the dial standby. A field the write
    // leaves out is not checked: it is not sent.
    const std::string digits =
        formatEntry(state.Msg[msg::AcceptsDigits], static_cast<int>(kValueRoom));
    auto refuse = [&](const std::string& field, const std::string& accepts) {
        stop.line = keyOfWrite(field, 0);
        stop.check = accepts == digits ? WriteStop::Check::Digits : WriteStop::Check::Standby;
        return formatEntry(state.Msg[msg::FieldAccepts], settingCaption(field).c_str(),
                           accepts.c_str());
    };
    for (const SettingField& f : kSettingFields) {
        const std::string field = f.write;
        if (f.kind == FieldKind::Digits && !leftOut(field) &&
            !fitsNumbers(controls.get(f.control).Text(), {}, kValueRoom))
            return refuse(field, digits);
    }
    if (!leftOut("ATSTBY=")) {
        const auto n = wholeNumber(DialS.Text());
        const bool listed = n && *n >= kFirstStandby && *n <= kLastStandby;
        if (!listed && !(n && n == standbyReported_))
            return refuse("ATSTBY=",
                          formatEntry(state.Msg[msg::AcceptsSeconds], kFirstStandby, kLastStandby));
    }
    for (const SettingField& f : kSettingFields) {
        if (f.kind != FieldKind::Msn)
            continue;
        const std::string field = f.write;
        const std::vector<Control*> pair = settingControls(field);
        if (!leftOut(field) && !fitsNumbers(pair[0]->Text(), pair[1]->Text(), kValueRoom))
            return refuse(field, digits);
        if (auto refusal = unreadPartRefusal(field, stop))
            return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> TForm1::unreadPartRefusal(const std::string& field, WriteStop& stop) {
    // An MSN and its sub-address go out in one command: a change to one
    // would send the other as this tab shows it, and where the read-back
    // could not read them that would wipe the adapter's own.
    const auto it = settingsRead_.find(field);
    if (it == settingsRead_.end() || it->second.read || leftOut(field))
        return std::nullopt;
    const std::vector<Control*> parts = settingControls(field);
    // Every pot labels its two fields alike: MSN, SAD.
    const Control* names[] = {&Label10, &Label11};
    for (std::size_t i = 0; i < parts.size() && i < it->second.texts.size() && i < 2; ++i) {
        const bool typed = std::find(typedSinceRead_.begin(), typedSinceRead_.end(), parts[i]) !=
                           typedSinceRead_.end();
        if (!typed && parts[i]->Text() == it->second.texts[i]) {
            stop.line = keyOfWrite(field, i);
            stop.check = WriteStop::Check::PartNotRead;
            return formatEntry(state.Msg[msg::PartNotRead], settingCaption(field).c_str(),
                               withoutColon(names[i]->Text()).c_str());
        }
    }
    return std::nullopt;
}

void TForm1::Button2Click() {
    const bool restore = std::exchange(restoreNext_, false);
    // A write or an upgrade already holds the port: a second write would
    // interleave its commands with the first's. The buttons are disabled
    // meanwhile; this holds for a click that reaches the form anyway.
    if (upgradeRunning_ || (settingsWalkRunning() && state.RunMode == RunMode::SettingsWrite))
        return;
    using State = WriteCheck::State;
    // A value its field does not take refuses the whole write before
    // anything is opened or sent.
    WriteStop refused{WriteStop::Why::FieldRefused, {}};
    if (const auto refusal = settingsRefusal(refused)) {
        writeStop_ = refused;
        setWriteCheck({State::NothingStored, {}, {}, -1, *refusal, restore});
        dialogs.message(DialogKind::Warning, *refusal);
        return;
    }
    const auto port = comPortNumber(ComPort.Text());
    if (port)
        Comm1.setPort(GetPort());
    if (!port || !Comm1.CommOpen()) {
        writeStop_ = {WriteStop::Why::NoPort, {}};
        setWriteCheck({State::NothingStored, {}, {}, msg::WriteNoPort, {}, restore});
        dialogs.message(DialogKind::Warning, state.Msg[msg::ModemError]);
        return;
    }
    setWriteCheck({State::Writing, {}, {}, -1, {}, restore});
    beginWalkRecord();
    writeRefusals_ = {};
    written_.clear();
    state.ScriptLine = 0;
    state.RunMode = RunMode::SettingsWrite;
    setTimerHandler(Timer1, "GetSetCMD", &TForm1::GetSetCMD);
    Timer1.setEnabled(true);
    PotsSet.setVisible(false);
    Button4.setVisible(true);
}

std::string TForm1::fieldNames(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields)
        out += (out.empty() ? "" : state.Msg[msg::ListSeparator]) + settingCaption(f);
    return out;
}

std::pair<std::string, std::string> TForm1::writeCheckText(const WriteCheck& c) {
    using State = WriteCheck::State;
    const std::string differ = fieldNames(c.differ);
    std::string text;
    switch (c.state) {
        case State::None:
            return {};
        case State::Writing:
            text = state.Msg[msg::WriteWriting];
            break;
        case State::ReadingBack:
            text = state.Msg[msg::WriteReadingBack];
            break;
        case State::Stored:
            text = state.Msg[msg::SettingsStored];
            break;
        case State::AsWritten:
            text = state.Msg[msg::WriteAsWritten];
            break;
        case State::NotAsWritten:
            text = formatEntry(state.Msg[msg::WriteNotAsWritten], differ.c_str());
            break;
        case State::NotReadBack:
            text = formatEntry(state.Msg[msg::WriteNotReadBack],
                               state.Msg[msg::NoSettingsAnswer].c_str());
            break;
        case State::Refused:
            text = formatEntry(state.Msg[msg::WriteRefusedSome], fieldNames(c.refused).c_str());
            if (!differ.empty())
                text += " " + formatEntry(state.Msg[msg::NotAsWrittenToo], differ.c_str());
            break;
        case State::StoreRefused:
            text = state.Msg[msg::WriteStoreRefused];
            break;
        case State::StoreUnanswered:
            text = state.Msg[msg::WriteStoreUnanswered];
            break;
        case State::NothingStored:
            text = formatEntry(state.Msg[msg::WriteNothingStored],
                               c.whyEntry >= 0
                                   ? formatEntry(state.Msg[c.whyEntry], c.why.c_str()).c_str()
                                   : c.why.c_str());
            break;
        case State::Stopped:
            text = c.why;
            break;
    }
    // The hint holds what the line may have to cut: each setting read back
    // otherwise, as sent and as read, or why it was not read.
    std::string hint = text;
    for (const std::string& field : c.differ) {
        const auto sent = std::find_if(written_.begin(), written_.end(),
                                       [&](const auto& w) { return w.first == field; });
        const std::vector<Control*> parts = settingControls(field);
        const auto read = settingsRead_.find(field);
        if (read == settingsRead_.end() || !read->second.read) {
            hint += "\r" + settingCaption(field) + ": " + (parts.empty() ? "" : parts[0]->Hint());
        } else if (sent != written_.end()) {
            hint += "\r" + formatEntry(state.Msg[msg::SettingChange], settingCaption(field).c_str(),
                                       valueSent(field, sent->second).c_str(),
                                       valueSent(field, settingCommand(field)).c_str());
        }
    }
    return {text, hint};
}

void TForm1::setWriteCheck(WriteCheck c) {
    writeCheck_ = std::move(c);
    if (writeCheck_.restore)
        restoreCheck_ = writeCheck_;
    showWriteCheck();
}

void TForm1::showWriteCheck() {
    const auto [text, hint] = writeCheckText(writeCheck_);
    Label23.setText(text);
    Label23.setHint(hint);
    showBackupTexts();
}

}  // namespace isdnta
