// The settings walk on Timer1: one script line per tick, paced by the
// replies (the matcher cuts Timer1 to 2 ms) or by its 1000 ms interval; after
// the read script's last line the replies in the log are parsed.
#include "core/CommandLine.h"
#include "core/Form.h"
#include "dialogue/Script.h"
#include "settings/Replies.h"

namespace isdnta {

namespace {

constexpr Millis kLineInterval = 1000;
constexpr int kSwitchTypes = 28;
constexpr int kFirstStandby = 3;
constexpr int kLastStandby = 10;
constexpr int kRepliesWithoutEquals = 7;  // from this line on a reply needs no "="
constexpr Millis kStoreDrain = 2000;

}  // namespace

void TForm1::GetSetCMD() {
    Timer1.setEnabled(false);
    // Any other mode (an upgrade took over, say) ends the walk rather than
    // sending write lines without their values.
    const bool writing = state.RunMode == 5;
    if (state.RunMode != 4 && !writing) {
        endSettingsWalk();
        return;
    }
    const Control& script = writing ? ListBox6 : ListBox5;
    const int last = static_cast<int>(script.Items().size()) - 1;
    if (state.ScriptLine < 0 || state.ScriptLine > last) {
        endSettingsWalk();
        return;
    }
    std::string awaited;
    GetCommand(script.Items()[static_cast<std::size_t>(state.ScriptLine)], state.CmdText, awaited);
    if (writing) {
        // The switch-type line must have been acknowledged: "OK" arrived
        // since it was sent, however the driver split it. So must the line
        // before the store: an adapter that has stopped answering (unplugged
        // in the middle of the write) must not be told to store, and the
        // user must not take the write for done.
        if ((state.CmdText == "ATSPID0=" || state.CmdText == "AT&W0&W1") && state.ExpectMet == 0) {
            endSettingsWalk();
            dialogs.message(DialogKind::Error, state.Msg[13]);
            return;
        }
        state.CmdText = settingCommand(state.CmdText);
    }
    state.CmdText = (state.CmdText + '\r').substr(0, FormState::kCmdLimit);
    if (awaited == "NO")
        state.ExpectMet = 1;
    else
        WaitString(awaited);
    writeBytes(state.CmdText);
    ++state.ScriptLine;
    if (state.CmdText.starts_with("AT&N"))
        Button4.setVisible(false);
    if (state.ScriptLine <= last) {
        Timer1.setInterval(kLineInterval);
        Timer1.setEnabled(true);
        return;
    }
    if (writing)
        endSettingsWrite();
    else
        GetSetCMDP();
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
    // "AT&W0&W1" must be on the wire before the port closes, since closing
    // drops what has not left; a line held off for good gives up in the end.
    Comm1.CommWaitSent(kStoreDrain);
    returnTimer1ToScan();
    Comm1.CommClose();
}

void TForm1::endSettingsWalk() {
    Comm1.CommClose();
    Button4.setVisible(false);
    returnTimer1ToScan();
}

void TForm1::GetSetCMDP() {
    Timer1.setEnabled(false);
    const auto& items = ListBox5.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string awaited;
        GetCommand(items[i], state.CmdText, awaited);
        SearchVer(0, state.CmdText);
        const std::string line = RxView();
        if (i >= kRepliesWithoutEquals || line.find('=') != std::string::npos)
            applySettingReply(state.CmdText, line);
    }
    SavedPotsRec& saved = state.SavedPots;
    saved.SavedStandby = DialS.ItemIndex();
    saved.SavedCodec = CodeC.ItemIndex();
    saved.SavedCallType = CallC.ItemIndex();
    saved.SavedMSN = {MSN1.Text(), MSN2.Text(), MSN3.Text(), MSN4.Text()};
    saved.SavedSAD = {SAD1.Text(), SAD2.Text(), SAD3.Text(), SAD4.Text()};
    returnTimer1ToScan();
}

void TForm1::returnTimer1ToScan() {
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    Timer1.setInterval(100);
    Timer1.setEnabled(true);
}

void TForm1::applySettingReply(const std::string& cmd, const std::string& line) {
    auto setMsn = [&](Control& msn, Control& sub) {
        const MsnSubAddress v = msnAndSubAddress(line);
        msn.setText(v.msn);
        sub.setText(v.subAddress);
    };
    if (cmd == "ATP?") {
        // A number that does not convert leaves the list as it was.
        if (const auto n = toInteger(switchTypeText(line))) {
            CountryType.setItemIndex(*n >= 0 && *n < kSwitchTypes ? *n : -1);
            applySpidLabelRule();
        }
    } else if (cmd == "ATSPID0?") {
        SPID1.setText(valueAfterEquals(line).value_or(""));
    } else if (cmd == "ATSPID1?") {
        SPID2.setText(valueAfterEquals(line).value_or(""));
    } else if (cmd == "AT&ZI0?") {
        setMsn(MSN1, SAD1);
    } else if (cmd == "AT&ZI1?") {
        setMsn(MSN2, SAD2);
    } else if (cmd == "AT&ZO0?") {
        setMsn(MSN3, SAD3);
    } else if (cmd == "AT&ZO1?") {
        setMsn(MSN4, SAD4);
    } else if (cmd == "ATSTBY?") {
        if (const auto value = valueAfterEquals(line))
            if (const auto n = toInteger(*value))
                DialS.setItemIndex(*n >= kFirstStandby && *n <= kLastStandby ? *n - kFirstStandby
                                                                             : -1);
    } else if (cmd == "ATCODEC?") {
        CodeC.setItemIndex(line.find("A_LAW") != std::string::npos ? 0 : 1);
    } else if (cmd == "AT&N?") {
        CallC.setItemIndex(line.find("SPEECH") != std::string::npos ? 0 : 1);
    } else if (cmd == "ATI5") {
        if (line.find("KLX3308") != std::string::npos)
            SetPots.setEnabled(false);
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
