// Language sets: choice at start-up and from the Language box, message
// table, layout shift and captions.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string_view>

#include "i18n/Captions.h"
#include "i18n/Messages.h"
#include "support/PluggedPorts.h"
#include "support/Rig.h"

namespace isdnta::test {
namespace {

// Everything the user can read on the form: texts, hints and items of every
// control, and the message table.
struct Snapshot {
    // Keyed by control name. The value joins text, hint and items with '|', so a control with text
    // A, hint B and items C and D is stored as "A|B|C|D".
    std::map<std::string, std::string> texts;
    decltype(FormState::Msg) msg;
    bool operator==(const Snapshot&) const = default;
};

// Copies what it reads, so the result can be compared after the form has moved on to another
// language.
Snapshot snapshot(const TForm1& f) {
    Snapshot s;
    for (const auto& c : f.controls.all()) {
        // Memos are left out, so a change in a memo's text never shows up in differences().
        if (c->kind() == ControlKind::Memo)
            continue;
        std::string v = c->Text() + "|" + c->Hint();
        for (const auto& i : c->Items())
            v += "|" + i;
        s.texts[c->name()] = v;
    }
    s.msg = f.state.Msg;
    return s;
}

// The fields that differ between two snapshots.
std::vector<std::string> differences(const Snapshot& a, const Snapshot& b) {
    std::vector<std::string> out;
    // Walks a's controls only: one missing from b makes at() throw and fails the test, while one
    // that exists only in b goes unnoticed.
    for (const auto& [name, v] : a.texts)
        if (b.texts.at(name) != v)
            out.push_back(name);
    // Message entries are reported by index, so a change in entry 3 appears as "Msg3" next to the
    // control names.
    for (std::size_t i = 0; i < a.msg.size(); ++i)
        if (a.msg[i] != b.msg[i])
            out.push_back("Msg" + std::to_string(i));
    return out;
}

// One start-up language and what the form must make of it. As a rule code is the low byte of
// langId and subLang the high byte: 0x0814 gives 0x14 = 20 and 8, 0x2C0A gives 10 and 0x2C. The
// rows for 0x0C04, 0x1004 and 0x0407 are where the form departs from that rule.
struct StartCase {
    std::uint16_t langId;
    int code;
    int subLang;
    const char* box;
    // Compared with Panel14, the status line, as it reads right after the start.
    const char* entry4;
    const char* label1;
};

class LanguageAtStart : public testing::TestWithParam<StartCase> {};

// The test does not run the loop itself, so the checks see the form as start() leaves it, with the
// status line still saying that it is detecting.
TEST_P(LanguageAtStart, FollowsTheUsersLanguage) {
    const auto& c = GetParam();
    Rig rig;
    rig.system.langId = c.langId;
    TForm1& f = rig.start({"AUTOOFF"});
    EXPECT_EQ(f.state.LangCode, c.code);
    EXPECT_EQ(f.state.SubLangCode, c.subLang);
    EXPECT_EQ(f.Language.Text(), c.box);
    EXPECT_EQ(f.Panel14.Text(), c.entry4);
    EXPECT_EQ(f.Label1.Text(), c.label1);
}

// 0x0407 has a low byte of 7, for which there is no set: code becomes 9 and everything reads
// English. Tests are named by position (Case0, Case1, ...), so a row put in the middle renames the
// ones after it.
INSTANTIATE_TEST_SUITE_P(
    All, LanguageAtStart,
    testing::Values(
        StartCase{0x0409, 9, 4, "English", "Detecting MODEM ....", "COM PORT:"},
        StartCase{0x0414, 20, 4, "NORSK", "Søker etter modem ....", "Kommunikasjonsutgang:"},
        StartCase{0x0814, 20, 8, "NORSK", "Søker etter modem ....", "Kommunikasjonsutgang:"},
        StartCase{0x0413, 19, 4, "DUTCH", "ISDN TA wordt gedetecteerd ....", "COM poort:"},
        StartCase{0x080A, 10, 8, "Spanish", "Detectando Módem ....", "PUERTO COM:"},
        StartCase{0x2C0A, 10, 0x2C, "Spanish", "Detectando Módem ....", "PUERTO COM:"},
        StartCase{0x0404, 4, 4, "Chinese-Taiwan", "偵測數據機中....", "通訊埠:"},
        StartCase{0x0804, 4, 8, "Chinese-PRC", "连接至调制解调器 ....", "端口:"},
        // Hong Kong: the box shows Taiwan, and Taiwan's set is what applies.
        StartCase{0x0C04, 4, 4, "Chinese-Taiwan", "偵測數據機中....", "通訊埠:"},
        StartCase{0x1004, 4, 4, "Chinese-Taiwan", "偵測數據機中....", "通訊埠:"},
        StartCase{0x0407, 9, 4, "English", "Detecting MODEM ....", "COM PORT:"}),
    [](const auto& tpi) { return "Case" + std::to_string(tpi.index); });

TEST(Language, NoMessageIsEverEmptyForAChineseLocaleOutsideTaiwanAndThePrc) {
    Rig rig;
    rig.system.langId = 0x0C04;
    TForm1& f = rig.start({"AUTOOFF"});
    // Entry 3 is not in the list, so this loop says nothing about it.
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        EXPECT_FALSE(f.state.Msg[static_cast<std::size_t>(i)].empty()) << i;
    // No adapter was added to this rig, so 200 ms of virtual time are enough for detection to fail
    // with exactly one box. Its text must come from the Traditional set although the locale is
    // neither Taiwan nor the PRC.
    rig.loop.runFor(200);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].text,
              messageSet(LangSet::ChineseTraditional).entries[msg::DetectError]);
}

// The horizontal positions a language may move. Edit1 and Progress change in both left and width;
// for ComPort only the left is kept here, as its width must stay constant and is checked
// separately.
struct Geometry {
    int edit1Left, edit1Width, progressLeft, progressWidth, comPortLeft;
    bool operator==(const Geometry&) const = default;
};

Geometry geometry(const TForm1& f) {
    return {f.Edit1.Left(), f.Edit1.Width(), f.Progress.Left(), f.Progress.Width(),
            f.ComPort.Left()};
}

// A longer label pushes the fields to the right while their right edge stays put: 104 + 369, 174 +
// 299, 164 + 309 and 124 + 349 all make 473.
TEST(Language, LayoutShiftsAreComputedFromTheStartUpGeometry) {
    Rig rig;
    TForm1& f = rig.start({"AUTOOFF"});
    const Geometry start = geometry(f);
    EXPECT_EQ(start, (Geometry{104, 369, 104, 369, 104}));
    const int comWidth = f.ComPort.Width();

    struct Pick {
        int index;
        Geometry expect;
    };
    // Item 4 is picked twice on purpose. A shift of 70 added to the current position instead of
    // the start-up one would give 244 the second time, not 174. Items 0 and 3 must restore the
    // start geometry exactly, whatever was chosen before them.
    for (const Pick& p : {Pick{4, {174, 299, 174, 299, 174}}, Pick{4, {174, 299, 174, 299, 174}},
                          Pick{1, {164, 309, 164, 309, 164}}, Pick{0, start},
                          Pick{5, {124, 349, 124, 349, 124}}, Pick{3, start}}) {
        f.Language.userSelect(p.index);
        EXPECT_EQ(geometry(f), p.expect) << "item " << p.index;
        EXPECT_EQ(f.ComPort.Width(), comWidth);
    }
}

TEST(Language, ChinesePrcThenEnglishIsEnglishAgainEverywhere) {
    Rig english;
    // The reference comes from a form that never left English, so any text the Chinese set changes
    // and English does not put back is listed by differences().
    const Snapshot expected = snapshot(english.start({"AUTOOFF"}));

    Rig rig;
    TForm1& f = rig.start({"AUTOOFF"});
    f.Language.userSelect(3);
    EXPECT_EQ(f.state.SubLangCode, 8);
    EXPECT_EQ(f.Panel11.Text(), "旧版本");
    f.Language.userSelect(0);
    EXPECT_TRUE(differences(expected, snapshot(f)).empty());
    // Going back to English replaces the texts but leaves the sublanguage code that the PRC choice
    // set. The snapshot does not hold this code, hence the separate check.
    EXPECT_EQ(f.state.SubLangCode, 8);
}

TEST(Language, ChineseOptionOnAnEnglishSystemKeepsOnlyTheInitLabel) {
    Rig english;
    const Snapshot plain = snapshot(english.start({"AUTOOFF"}));
    Rig rig;
    TForm1& f = rig.start({"AUTOOFF", "chinese"});
    // Compares the whole list of names, so the option must change Label2 and no other control or
    // message. The option is accepted in lower case here and in upper case in the next test.
    EXPECT_EQ(differences(plain, snapshot(f)), std::vector<std::string>{"Label2"});
    EXPECT_EQ(f.Label2.Text(), "初始化檔案：");
    // A later choice in the box leaves it too.
    f.Language.userSelect(1);
    EXPECT_EQ(f.Label2.Text(), "初始化檔案：");
}

TEST(Language, ChineseOptionTextsWhenStartUpAppliesNoSet) {
    Rig rig;
    rig.system.langId = 0x0C04;  // Hong Kong now reads as Taiwan, which overwrites them
    TForm1& f = rig.start({"AUTOOFF", "CHINESE"});
    // Label1 carries the Taiwan set's caption, the same as for 0x0404 in the table above, while
    // Label2 still has the option's own text, which no set overwrites.
    EXPECT_EQ(f.Label1.Text(), "通訊埠:");
    EXPECT_EQ(f.Label2.Text(), "初始化檔案：");
}

TEST(Language, SpanishSpeedButtonsHaveHintsOfTheirOwn) {
    Rig rig;
    TForm1& f = rig.start({"AUTOOFF"});
    f.Language.userSelect(1);
    EXPECT_EQ(f.SpeedButton1.Hint(), "Detectar Módem");
    EXPECT_EQ(f.SpeedButton2.Hint(), "Abrir Fichero Firmware");
    // Every item but Spanish (1). In these the buttons repeat the hints of Label1 and Edit1; as
    // Spanish was applied just before, a Spanish hint left behind on a button would fail here.
    for (int index : {0, 2, 3, 4, 5}) {
        f.Language.userSelect(index);
        EXPECT_EQ(f.SpeedButton1.Hint(), f.Label1.Hint()) << index;
        EXPECT_EQ(f.SpeedButton2.Hint(), f.Edit1.Hint()) << index;
    }
}

TEST(Language, SharedEntriesAndTheWholeDialogText) {
    Rig rig;
    TForm1& f = rig.start({"AUTOOFF"});
    // Item 2, Traditional Chinese, is missing because it has its own text for this entry, checked
    // at the end of the test.
    for (int index : {0, 1, 4, 5, 3}) {
        f.Language.userSelect(index);
        EXPECT_EQ(f.state.Msg[msg::Erasing], "Erasing .......") << index;
    }
    for (int index : {0, 5}) {
        f.Language.userSelect(index);
        EXPECT_EQ(f.state.Msg[msg::ModemError], "Modem Error") << index;
    }
    f.Language.userSelect(5);
    // The whole string counts, including the 24 leading spaces and the carriage return that
    // separates the two lines.
    EXPECT_EQ(
        f.state.Msg[msg::DetectError],
        std::string(24, ' ') + "Modem error\rDruk op [COM poort] om de ISDN Adapter te detecteren");
    f.Language.userSelect(2);
    EXPECT_EQ(f.state.Msg[msg::ModemError], "數據機錯誤");
    EXPECT_EQ(f.state.Msg[msg::Erasing], "清除中......");
}

TEST(Language, AChangeLeavesTheStatusLineAndUnselectedMeansEnglish) {
    Rig rig;
    TForm1& f = rig.start({"AUTOOFF"});
    // Item 4 changes the message table, but the status line already on show keeps its English
    // text. It also means that the English texts checked below can only come from the fallback for
    // an unnamed item, not from the start.
    f.Language.userSelect(4);
    EXPECT_EQ(f.Panel14.Text(), "Detecting MODEM ....");
    f.Language.userEdit("Klingon");  // typed text that names no item
    EXPECT_EQ(f.Language.ItemIndex(), -1);
    EXPECT_EQ(f.state.Msg[msg::DetectingModem], "Detecting MODEM ....");
    EXPECT_EQ(f.Label1.Text(), "COM PORT:");
}

// The port list's hint speaks the user's language from the start and follows
// a change in the Language box; the devices' names stay as they are.
TEST(Language, ThePortHintFollowsTheLanguage) {
    // Only ports 1, 3 and 8 have something behind them, so the hint must fill in 2 and 4 to 7 as
    // having no device.
    const std::map<int, PortInfo> given = {
        {1, deviceInfo("/dev/ttyS0")},
        {3, deviceInfo("/dev/serial/by-id/usb-FTDI_TA-if00-port0")},
        {8, {PortInfo::Kind::Emulated, "sim,delay=50"}}};
    // Splits at line feeds. It starts with one empty line, so an empty hint gives one entry, and
    // seven line feeds give the eight lines expected below.
    auto lines = [](const std::string& hint) {
        std::vector<std::string> out(1);
        for (char ch : hint) {
            if (ch == '\n')
                out.emplace_back();
            else
                out.back().push_back(ch);
        }
        return out;
    };

    // This rig stays alive to the end of the test, because its hint is compared again with that of
    // the second form once that one is back in English.
    Rig english;
    PluggedPorts englishPorts(english.ports, given);
    english.provider = &englishPorts;
    EXPECT_EQ(english.start({"AUTOOFF"}).ComPort.Hint(),
              "COM1: /dev/ttyS0\nCOM2: no device\nCOM3: /dev/serial/by-id/usb-FTDI_TA-if00-port0\n"
              "COM4: no device\nCOM5: no device\nCOM6: no device\nCOM7: no device\n"
              "COM8: sim,delay=50 (emulated adapter)");

    Rig rig;
    rig.system.langId = 0x0414;
    PluggedPorts ports(rig.ports, given);
    rig.provider = &ports;
    TForm1& f = rig.start({"AUTOOFF"});
    struct Pick {
        int index;  // -1: as started
        const char* com1;
        const char* com2;
        const char* com8;
    };
    // The first row checks the Norwegian start, the rest each change from the language before. The
    // Chinese rows also need the full-width colon and brackets, so the punctuation belongs to the
    // translation too, while the device names stay untouched. English comes last for the final
    // comparison.
    for (const Pick& p : {
             Pick{-1, "COM1: /dev/ttyS0", "COM2: ingen enhet",
                  "COM8: sim,delay=50 (emulert modem)"},
             Pick{1, "COM1: /dev/ttyS0", "COM2: ningún dispositivo",
                  "COM8: sim,delay=50 (módem emulado)"},
             Pick{5, "COM1: /dev/ttyS0", "COM2: geen apparaat",
                  "COM8: sim,delay=50 (geëmuleerde ISDN TA)"},
             Pick{2, "COM1：/dev/ttyS0", "COM2：無裝置", "COM8：sim,delay=50（模擬數據機）"},
             Pick{3, "COM1：/dev/ttyS0", "COM2：无设备", "COM8：sim,delay=50（模拟调制解调器）"},
             Pick{0, "COM1: /dev/ttyS0", "COM2: no device",
                  "COM8: sim,delay=50 (emulated adapter)"},
         }) {
        if (p.index >= 0)
            f.Language.userSelect(p.index);
        const auto got = lines(f.ComPort.Hint());
        // An assertion, not an expectation: got[7] below would read past the end of a shorter
        // list.
        ASSERT_EQ(got.size(), 8u) << p.index;
        EXPECT_EQ(got[0], p.com1) << p.index;
        EXPECT_EQ(got[1], p.com2) << p.index;
        EXPECT_EQ(got[7], p.com8) << p.index;
    }
    EXPECT_EQ(f.ComPort.Hint(), english.form->ComPort.Hint());
}

// Every text of a set must survive its own code page, so the tables stay
// true to the texts the adapter's users know.
std::string roundTrip(const std::string& utf8, const char* codepage, bool& ok) {
    // Converts one way and only ever clears ok, so the caller must set it to true first. A failure
    // does not stop the round trip; the caller sees it in the flag.
    auto convert = [&](const std::string& in, const char* to, const char* from) {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            ok = false;
            return std::string();
        }
        // Four output bytes for each input byte, plus a few, leave room in both directions: one
        // byte of a code page can become three in UTF-8, as the euro sign does.
        std::string src = in, out(in.size() * 4 + 8, '\0');
        char* ip = src.data();
        char* op = out.data();
        std::size_t il = src.size(), ol = out.size();
        // iconv returns -1 for a character the target lacks. A substituted character may be
        // counted as a success instead, which is why callers also compare the text that comes
        // back.
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1))
            ok = false;
        iconv_close(cd);
        // ol is now the space left over. For "é", two bytes in UTF-8, the buffer has 16 bytes, one
        // is written, ol is 15 and the result is cut to 1.
        out.resize(out.size() - ol);
        return out;
    };
    const std::string bytes = convert(utf8, codepage, "UTF-8");
    return convert(bytes, "UTF-8", codepage);
}

std::vector<std::string> textsOf(LangSet set) {
    std::vector<std::string> out;
    for (const char* e : messageSet(set).entries)
        if (e)
            out.emplace_back(e);
    const CaptionSet& c = captionSet(set);
    // Reads the caption set as a plain array of string pointers, so a new caption is covered
    // without a change here. This holds only while every member of CaptionSet is a const char*; a
    // member of another type would be read as a pointer.
    const auto* p = reinterpret_cast<const char* const*>(&c);
    for (std::size_t i = 0; i < sizeof(CaptionSet) / sizeof(const char*); ++i)
        if (p[i])
            out.emplace_back(p[i]);
    return out;
}

TEST(Language, EveryTextEncodesInItsCodePage) {
    const std::pair<LangSet, const char*> sets[] = {
        {LangSet::English, "WINDOWS-1252"},    {LangSet::Spanish, "WINDOWS-1252"},
        {LangSet::Norwegian, "WINDOWS-1252"},  {LangSet::Dutch, "WINDOWS-1252"},
        {LangSet::ChineseTraditional, "BIG5"}, {LangSet::ChineseSimplified, "GB2312"}};
    for (const auto& [set, cp] : sets) {
        const auto texts = textsOf(set);
        // Keeps the loop below from passing on an empty or nearly empty table.
        EXPECT_GT(texts.size(), 40u);
        for (const auto& t : texts) {
            // Reset for each text, since roundTrip() never sets it back to true.
            bool ok = true;
            EXPECT_EQ(roundTrip(t, cp, ok), t) << cp;
            EXPECT_TRUE(ok) << cp << ": " << t;
        }
    }
    // These texts lie outside the sets, so textsOf() does not reach them; they are Traditional
    // Chinese and must fit Big5.
    for (const auto& t : chineseOptionTexts()) {
        bool ok = true;
        EXPECT_EQ(roundTrip(t.text, "BIG5", ok), t.text);
        EXPECT_TRUE(ok) << t.text;
    }
}

// The conversions of a printf format, in order ("%s: %d" gives "sd").
std::string conversions(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // Skips flags, width and precision, so "%-5.2f" gives "f". Length modifiers are not
        // skipped: "%ld" would give "l".
        while (*p && std::string_view("-+ #0123456789.").find(*p) != std::string_view::npos)
            ++p;
        // A text that ends inside a conversion stops here, before the loop's own step could move
        // past the terminator.
        if (!*p)
            break;
        // A doubled percent sign prints itself and takes no argument: "%d%%" gives "d".
        if (*p != '%')
            out += *p;
    }
    return out;
}

// Every set's entries take the arguments the English ones do, in the same
// order, or a translation would read the wrong argument.
TEST(Language, EveryFormatTakesTheEnglishArguments) {
    const MessageSet& english = messageSet(LangSet::English);
    // As the form fills them in: the unopened ports, the upgrade, the settings.
    const std::pair<int, const char*> formats[] = {{msg::UnopenedNoPermission, "dss"},
                                                   {msg::UnopenedNoGroup, "dssss"},
                                                   {msg::UnopenedHeldBy, "dssd"},
                                                   {msg::Preflight, "sds"},
                                                   {msg::HangUpLine, "dd"},
                                                   {msg::HangUpStep, "s"},
                                                   {msg::StepReason, "ss"},
                                                   {msg::FileTooBig, "d"},
                                                   {msg::FileUnreadable, "s"},
                                                   {msg::FieldAccepts, "ss"},
                                                   {msg::AcceptsDigits, "d"},
                                                   {msg::AcceptsSeconds, "dd"},
                                                   {msg::NotRead, "s"},
                                                   {msg::ReplyUnusable, "s"},
                                                   {msg::RefusedLine, "ss"},
                                                   {msg::PortLine, "ds"},
                                                   {msg::Emulated, "s"},
                                                   {msg::OutputHeld, "d"},
                                                   {msg::ServerClosedLine, "dd"},
                                                   {msg::ServerClosedStep, "s"},
                                                   {msg::LinkLostLine, "dd"},
                                                   {msg::LinkLostStep, "s"},
                                                   {msg::BackupQuestion, "s"},
                                                   {msg::BackupStopped, "s"}};
    // Pins the English texts to the arguments first, because they are the yardstick for the other
    // sets below; a mistake made alike in all languages would otherwise go unseen.
    for (const auto& [entry, args] : formats)
        EXPECT_EQ(conversions(english.entries[static_cast<std::size_t>(entry)]), args) << entry;
    // The range ends before HangUpLine, which takes two numbers. An entry added between the two
    // must take no arguments and must not be null, as conversions() reads it at once.
    for (int i = msg::FindingFirst; i < msg::HangUpLine; ++i)
        EXPECT_EQ(conversions(english.entries[static_cast<std::size_t>(i)]), "") << i;
    for (int i : {msg::NoReply, msg::ReplyError, msg::RefusedHead, msg::NotStored, msg::ReadingBack,
                  msg::NoDevice, msg::ServerErasedWhatNow, msg::ServerWhatNow, msg::FileEmpty})
        EXPECT_EQ(conversions(english.entries[static_cast<std::size_t>(i)]), "") << i;
    for (LangSet set : {LangSet::Spanish, LangSet::Norwegian, LangSet::Dutch,
                        LangSet::ChineseTraditional, LangSet::ChineseSimplified}) {
        const MessageSet& m = messageSet(set);
        for (std::size_t i = 0; i < m.entries.size(); ++i) {
            // An entry must be present in all sets or in none. The assertion stops the test at the
            // first mismatch, so the comparison below never reads a null English text.
            ASSERT_EQ(m.entries[i] == nullptr, english.entries[i] == nullptr) << i;
            if (m.entries[i]) {
                EXPECT_EQ(conversions(m.entries[i]), conversions(english.entries[i]))
                    << static_cast<int>(set) << " entry " << i;
            }
        }
    }
}

}  // namespace
}  // namespace isdnta::test
