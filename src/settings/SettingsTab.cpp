// The settings tab: the POTS panel, its Cancel, and the OK buttons that
// start the write.

#include "core/Form.h"
#include "i18n/Messages.h"
#include "upgrade/PortName.h"

namespace isdnta {

namespace {

// A finished command holds at most this many characters, its CR included.
constexpr std::size_t kCommandLimit = FormState::kCmdLimit;

bool hasControlCharacter(const std::string& s) {
    for (const unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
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
    PotsSet.setVisible(false);
}

std::optional<std::string> TForm1::settingsRefusal() {
    struct Field {
        std::string name;
        std::string text;
        std::size_t room;  // characters the command leaves for it
    };
    // "POTS1 MSN + SAD", and for the calling party's number its heading too.
    auto pots = [&](Control& group, const Control* heading, Control& msnLabel, Control& sadLabel,
                    Control& msn, Control& sad) {
        std::string name = group.Text();
        if (heading)
            name += " " + trimmed(heading->Text());
        name += " " + withoutColon(msnLabel.Text()) + " + " + withoutColon(sadLabel.Text());
        return Field{name, msn.Text() + sad.Text(),
                     kCommandLimit - std::string("AT&ZI0=*\r").size()};
    };
    const Field fields[] = {{withoutColon(Label6.Text()), SPID1.Text(),
                             kCommandLimit - std::string("ATSPID0=\r").size()},
                            {withoutColon(Label7.Text()), SPID2.Text(),
                             kCommandLimit - std::string("ATSPID1=\r").size()},
                            {withoutColon(Label8.Text()), DialS.Text(),
                             kCommandLimit - std::string("ATSTBY=\r").size()},
                            pots(Pots1, nullptr, Label10, Label11, MSN1, SAD1),
                            pots(Pots2, nullptr, Label12, Label13, MSN2, SAD2),
                            pots(Pots1, &Label18, Label14, Label15, MSN3, SAD3),
                            pots(Pots2, &Label19, Label16, Label17, MSN4, SAD4)};
    for (const Field& f : fields) {
        if (f.text.size() <= f.room && !hasControlCharacter(f.text))
            continue;
        return formatEntry(state.Msg[15], f.name.c_str(), static_cast<int>(f.room));
    }
    return std::nullopt;
}

void TForm1::Button2Click() {
    // A write or an upgrade already holds the port: a second write would
    // interleave its commands with the first's. The buttons are disabled
    // meanwhile; this holds for a click that reaches the form anyway.
    if (upgradeRunning_ || (settingsWalkRunning() && state.RunMode == 5))
        return;
    // A value that does not fit its command, or would end it early and start
    // another, refuses the whole write before anything is opened or sent.
    if (const auto refusal = settingsRefusal()) {
        dialogs.message(DialogKind::Warning, *refusal);
        return;
    }
    const auto port = comPortNumber(ComPort.Text());
    if (!port) {
        dialogs.message(DialogKind::Warning, state.Msg[13]);
        return;
    }
    Comm1.setPort(GetPort());
    if (!Comm1.CommOpen()) {
        dialogs.message(DialogKind::Warning, state.Msg[13]);
        return;
    }
    state.ScriptLine = 0;
    state.RunMode = 5;
    setTimerHandler(Timer1, "GetSetCMD", &TForm1::GetSetCMD);
    Timer1.setEnabled(true);
    PotsSet.setVisible(false);
    Button4.setVisible(true);
}

}  // namespace isdnta
