/*
 * Describes the program's window as data: each control becomes one ControlDesign record with its
 * name, kind, parent, place and starting text. The record starts in ctl, and small helpers then
 * take it by value, set one group of fields and hand it back, so that they can be nested.
 * formDesign puts the records in a list in which a parent always stands before its children, and
 * returns a fresh list at each call with no state kept between calls. The AT command scripts
 * travel in the same list, as the items of hidden list boxes.
 */
#include "form/FormDesign.h"

#include <iterator>
#include <string>

#include "settings/Fields.h"

namespace isdnta {

namespace {

using K = ControlKind;

// Colours are 0xRRGGBB, with red in the high byte: 0x0000FF is pure blue and 0xA00000 is red at
// 160 of 255.
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kDarkRed = 0xA00000;
const char* const kFileHint = "Double Click to search file";
const char* const kDashes = "----------------------------------------------";
const char* const kCallingParty = "-----------Calling party --------------";

// The four numbers are left, top, width and height in pixels, with left and top counted from the
// parent's corner. The parent is given by name, so a misspelt one still compiles. Whatever is not
// set here keeps ControlDesign's own default.
ControlDesign ctl(const char* name, K kind, const char* parent, int l, int t, int w, int h,
                  const char* text = "") {
    ControlDesign d;
    d.name = name;
    d.kind = kind;
    d.parent = parent;
    d.left = l;
    d.top = t;
    d.width = w;
    d.height = h;
    d.text = text;
    return d;
}

// Changes only the record it is given. The children of a hidden control carry no mark of their
// own, as with the fields inside PotsSet.
ControlDesign hidden(ControlDesign d) {
    d.visible = false;
    return d;
}

// Sets the text and the switch together. Controls whose hint text is not given in the design set
// showHint directly instead.
ControlDesign withHint(ControlDesign d, const char* hint) {
    d.hint = hint;
    d.showHint = true;
    return d;
}

// N is deduced from the argument, so this takes a real array and refuses a bare pointer, whose
// length would be unknown. The strings are copied.
template <std::size_t N>
std::vector<std::string> names(const char* const (&list)[N]) {
    return {std::begin(list), std::end(list)};
}

// An index of -1 marks no item as chosen; otherwise it counts from 0 and must be below the number
// of items.
ControlDesign withItems(ControlDesign d, std::vector<std::string> items, int index = -1) {
    d.items = std::move(items);
    d.itemIndex = index;
    return d;
}

// Replaces all four font fields at once, so a second call on the same record would undo the first
// one's colour and family.
ControlDesign withFont(ControlDesign d, int px, bool bold, std::uint32_t color = 0,
                       const char* family = "") {
    d.font.pixelSize = px;
    d.font.bold = bold;
    d.font.color = color;
    d.font.family = family;
    return d;
}

// One row of the version table: a panel with a name cell on its left and a
// value cell of 390 pixels aligned to its right.
void versionRow(std::vector<ControlDesign>& v, const char* row, int top, const char* nameCell,
                const char* nameText, const char* valueCell, const char* valueText) {
    // The row goes in first because both cells name it as their parent. Rows are 33 pixels high
    // and the callers place them at 1, 34 and 67, so they touch without overlapping.
    v.push_back(ctl(row, K::Panel, "Panel1", 1, top, 463, 33));
    v.push_back(ctl(nameCell, K::Panel, row, 0, 0, 61, 33, nameText));
    // The value cell starts at 463 - 390 = 73 and the name cell ends at 61, which leaves a gap of
    // 12 pixels. A change of the row's width must be made here as well.
    auto value = ctl(valueCell, K::Panel, row, 463 - 390, 0, 390, 33, valueText);
    value.align = Align::Right;
    v.push_back(value);
}

// The fields of one POTS port inside its group box.
void potsFields(std::vector<ControlDesign>& v, const char* group, const char* heading,
                const char* msnLabel, const char* msn, const char* sadLabel, const char* sad,
                const char* callingHeading, const char* msnLabel2, const char* msn2,
                const char* sadLabel2, const char* sad2) {
    // Positions count from the group box, so both ports share them. The arguments are all plain
    // strings, so the compiler will not notice two names swapped in a call.
    v.push_back(ctl(heading, K::Label, group, 8, 20, 193, 16, kDashes));
    v.push_back(withHint(ctl(msnLabel, K::Label, group, 10, 44, 36, 16, "MSN:"),
                         "Multiple Subscriber Number"));
    v.push_back(ctl(msn, K::Edit, group, 48, 40, 145, 24));
    v.push_back(withHint(ctl(sadLabel, K::Label, group, 10, 76, 36, 16, "SAD:"), "Sub-address"));
    v.push_back(ctl(sad, K::Edit, group, 48, 72, 145, 24));
    // The calling party's block repeats the one above it 80 pixels lower: the heading moves from
    // 20 to 100 and the MSN field from 40 to 120.
    v.push_back(ctl(callingHeading, K::Label, group, 8, 100, 193, 16, kCallingParty));
    v.push_back(withHint(ctl(msnLabel2, K::Label, group, 10, 124, 36, 16, "MSN:"),
                         "Multiple Subscriber Number"));
    v.push_back(ctl(msn2, K::Edit, group, 48, 120, 145, 24));
    v.push_back(withHint(ctl(sadLabel2, K::Label, group, 10, 156, 36, 16, "SAD:"), "Sub-address"));
    v.push_back(ctl(sad2, K::Edit, group, 48, 152, 145, 24));
}

}  // namespace

std::vector<ControlDesign> formDesign() {
    std::vector<ControlDesign> v;

    // The window: client area 502 x 396, filled by the notebook (503 x 396).
    v.push_back(ctl("Form1", K::Form, "", 0, 0, 502, 396, kFormCaption));
    v.push_back(withFont(withItems(ctl("TabUpGrade", K::Notebook, "Form1", 0, 0, 503, 396),
                                   {"UPGRADE", "TA SETTING"}, 0),
                         11, false, 0, "MS Sans Serif"));

    // --- "UPGRADE" page, filled by the group box Firmware -------------------------------
    v.push_back(ctl("PageUpgrade", K::Page, "TabUpGrade", 4, 24, 495, 368));
    v.push_back(ctl("Firmware", K::GroupBox, "PageUpgrade", 0, 0, 495, 368));
    const char* fw = "Firmware";
    v.push_back(withHint(ctl("Label1", K::Label, fw, 10, 24, 76, 16, "COM PORT:"),
                         "Click to Detect Modem"));
    // The box starts with the text COM2 while its index stays -1. Items count from 0, so COMn
    // stands at index n - 1.
    auto comPort = withItems(ctl("ComPort", K::ComboBox, fw, 104, 20, 129, 24, "COM2"),
                             {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"});
    comPort.showHint = true;  // the frontend tells which device each port is
    v.push_back(comPort);
    auto sb1 = ctl("SpeedButton1", K::SpeedButton, fw, 312, 18, 25, 25);
    sb1.showHint = true;
    sb1.glyph = Glyph::Detect;
    v.push_back(sb1);
    auto sb2 = ctl("SpeedButton2", K::SpeedButton, fw, 344, 18, 25, 25);
    sb2.showHint = true;
    sb2.glyph = Glyph::OpenFile;
    v.push_back(sb2);
    // A language's index is its place in this list, from English at 0 to DUTCH at 5; an entry put
    // in the middle would shift those after it.
    v.push_back(
        withItems(ctl("Language", K::ComboBox, fw, 376, 18, 113, 24, "English"),
                  {"English", "Spanish", "Chinese-Taiwan", "Chinese-PRC", "NORSK", "DUTCH"}));
    v.push_back(ctl("Label3", K::Label, fw, 10, 56, 87, 16, "Upgrade File:"));
    v.push_back(withHint(ctl("Edit1", K::Edit, fw, 104, 52, 369, 24), kFileHint));
    v.push_back(ctl("Label2", K::Label, fw, 10, 88, 62, 16, "INIT File :"));
    v.push_back(withHint(ctl("Edit2", K::Edit, fw, 104, 84, 369, 24, "loadvex3.s37"), kFileHint));
    v.push_back(ctl("Label4", K::Label, fw, 10, 126, 63, 16, "Progress:"));
    v.push_back(ctl("Progress", K::Gauge, fw, 104, 120, 369, 25));
    // Under the gauge while a run goes on: what it still takes, and that the
    // adapter must stay on (two lines; the start-up moves it with the gauge).
    v.push_back(
        hidden(withFont(ctl("TimeLeft", K::Label, fw, 104, 146, 369, 13), 12, true, kDarkRed)));

    // Version table and status line.
    v.push_back(ctl("Panel1", K::Panel, fw, 8, 160, 465, 137));
    versionRow(v, "Panel2", 1, "Panel13", "Modem", "Panel5", "Version");
    versionRow(v, "Panel3", 34, "Panel11", "OLD", "Panel7", "");
    versionRow(v, "Panel4", 67, "Panel12", "NEW", "Panel9", "");
    // The version rows end at 67 + 33 = 100, so the status line at 103 stands 3 pixels clear of
    // them.
    auto status = withFont(ctl("Panel14", K::Panel, "Panel1", 1, 103, 463, 33), 13, false, kBlue);
    status.align = Align::Bottom;
    status.showHint = true;  // why a run stopped, where the status alone cannot say
    v.push_back(status);

    // Shares its area with the version table, from 160 down to its own end at 257, so showing it
    // covers or is covered by the upper rows.
    v.push_back(hidden(ctl("Memo1", K::Memo, fw, 8, 152, 465, 105, "Memo1")));
    v.push_back(ctl("UPGRADE", K::Button, fw, 102, 312, 89, 33, "Upgrade"));
    v.push_back(ctl("Cancel", K::Button, fw, 310, 312, 89, 33, "Cancel"));
    // The settings around an upgrade: what became of them, and the button
    // that writes back the ones saved before it (shown when they changed).
    v.push_back(withHint(ctl("Label22", K::Label, fw, 10, 348, 475, 16), ""));
    // Fits between the two buttons beside it: Upgrade ends at 191 and Cancel starts at 310, which
    // leaves 9 pixels on either side.
    v.push_back(hidden(ctl("Button6", K::Button, fw, 200, 312, 101, 33, "Restore settings")));

    // Hidden list boxes: the upgrade scripts and result words at the right edge,
    // the settings scripts at the left.
    v.push_back(hidden(withItems(ctl("ListBox1", K::ListBox, fw, 388, 152, 85, 105),
                                 {"ATGBOOT5", "AT{A}", "ATGM", "ATI3", "ATH3", "ATZ"})));
    // Each line holds three fields, each closed by a semicolon: what the step does or sends, a
    // number, and the text awaited in reply. ATI3;1;OK; is the command ATI3 with OK awaited.
    std::vector<std::string> script1 = {"AT**;1;nitiated;", "SEND2;1;code;", "SEND1;1;programmed;",
                                        "AT;1;NO;", "AT!0000EM;1;:;"};
    for (int i = 0; i < 32; ++i)
        script1.emplace_back("00;1;:;");
    // The first of these has two spaces as its command field, not an empty one, so trimming the
    // entries would change it.
    for (const char* s : {"  ;1;OK;", "AT&F&W&W1Z;1;OK;", "ATI3;1;OK;", "ATH3;1;OK;", "ATZ;1;OK;"})
        script1.emplace_back(s);
    v.push_back(hidden(withItems(ctl("ListBox2", K::ListBox, fw, 388, 152, 85, 105), script1)));
    v.push_back(hidden(withItems(ctl("ListBox3", K::ListBox, fw, 388, 152, 85, 105),
                                 {"ATUPG;1;driver;", "Y;1;now;", "SEND3;1;<Y/N>;", "N;1;NO;",
                                  "AT;1;OK;", "ATI0;1;OK;", "ATH3;1;OK;", "ATZ;1;OK;"})));
    // Begins at the SEND3 step, without the ATUPG and Y lines that come before it in ListBox3. The
    // N step also awaits OK here but NO there, so the two lists cannot share a tail.
    v.push_back(
        hidden(withItems(ctl("ListBox4", K::ListBox, fw, 388, 152, 85, 105),
                         {"SEND3;1;<Y/N>;", "N;1;OK;", "ATI3;1;OK;", "ATH3;1;OK;", "ATZ;1;OK;"})));
    v.push_back(hidden(withItems(ctl("ResponseList", K::ListBox, fw, 388, 262, 85, 40),
                                 {"OK", "ERROR", "NO DIAL TONE", "BUSY", "RING", "VCON"})));
    // The queries stand in another order than the write lines of ListBox6: index 3 is AT&ZI0? here
    // and ATSTBY= there. The two lists cannot be paired by index.
    v.push_back(
        hidden(withItems(ctl("ListBox5", K::ListBox, fw, 6, 62, 95, 97),
                         {"ATP?;1;OK;", "ATSPID0?;1;OK;", "ATSPID1?;1;OK;", "AT&ZI0?;1;OK;",
                          "AT&ZI1?;1;OK;", "AT&ZO0?;1;OK;", "AT&ZO1?;1;OK;", "ATSTBY?;1;OK;",
                          "ATCODEC?;1;OK;", "AT&N?;1;OK;", "ATI5;1;OK;", "ATI5;1;OK;"})));
    // Commands ending in = lack their value, which comes from the setting's controls. AT&W0&W1
    // stores the settings and must stay last, since a value sent after it would not be in what was
    // stored.
    v.push_back(
        hidden(withItems(ctl("ListBox6", K::ListBox, fw, 6, 78, 95, 97),
                         {"ATP=;1;OK;", "ATSPID0=;1;OK;", "ATSPID1=;1;OK;", "ATSTBY=;1;OK;",
                          "ATCODEC=;1;OK;", "AT&ZI0=;1;OK;", "AT&ZI1=;1;OK;", "AT&ZO0=;1;OK;",
                          "AT&ZO1=;1;OK;", "AT&N0;1;OK;", "AT&N0;1;OK;", "AT&W0&W1;1;OK;"})));

    // --- "TA SETTING" page ---------------------------------------------------------------
    const char* pg = "PageSetting";
    // Has the same place and size as PageUpgrade, as the two are pages of one notebook.
    v.push_back(ctl(pg, K::Page, "TabUpGrade", 4, 24, 495, 368));
    v.push_back(ctl("Label5", K::Label, pg, 158, 30, 120, 16, "Country Type:"));
    v.push_back(
        withItems(ctl("CountryType", K::ComboBox, pg, 152, 58, 193, 24), names(kSwitchTypeNames)));
    v.push_back(ctl("Label6", K::Label, pg, 166, 118, 60, 16, "SPID1:"));
    v.push_back(ctl("SPID1", K::Edit, pg, 160, 138, 161, 24));
    v.push_back(ctl("Label7", K::Label, pg, 166, 174, 60, 16, "SPID2:"));
    v.push_back(ctl("SPID2", K::Edit, pg, 160, 194, 161, 24));
    v.push_back(ctl("SetPots", K::Button, pg, 136, 246, 223, 33, "POTS SETTING"));
    v.push_back(ctl("Button3", K::Button, pg, 138, 312, 75, 33, "OK"));
    v.push_back(ctl("Button5", K::Button, pg, 280, 312, 75, 33, "Cancel"));
    // What became of the last write from this tab, under its buttons, as
    // Label22 on the other page (below the POTS panel, so it shows with it).
    v.push_back(withHint(ctl("Label23", K::Label, pg, 10, 348, 475, 16), ""));

    // The POTS panel covers the page when shown.
    const char* pots = "PotsSet";
    // Reaches down to 345, exactly the lower edge of the page's OK and Cancel buttons (312 + 33),
    // so it covers them too.
    v.push_back(hidden(ctl(pots, K::GroupBox, pg, 6, 0, 481, 345)));
    v.push_back(ctl("Label8", K::Label, pots, 28, 24, 110, 16, "Dial Standby:"));
    // The seconds run without a gap from 3, so the item at index i stands for i + 3 seconds: index
    // 4 is 7.
    v.push_back(withItems(ctl("DialS", K::ComboBox, pots, 146, 20, 53, 24, "3"),
                          {"3", "4", "5", "6", "7", "8", "9", "10"}, 0));
    v.push_back(ctl("Label9", K::Label, pots, 212, 24, 40, 16, "sec"));
    auto codec = withItems(ctl("CodeC", K::RadioGroup, pots, 24, 48, 209, 49, "Codec"),
                           names(kCodecNames), 0);
    codec.columns = 2;
    v.push_back(codec);
    auto call = withItems(ctl("CallC", K::RadioGroup, pots, 248, 48, 209, 49, "Call Type"),
                          names(kCallTypeNames), 0);
    call.columns = 2;
    v.push_back(call);
    v.push_back(ctl("Pots1", K::GroupBox, pots, 24, 104, 209, 185, "POTS1"));
    v.push_back(ctl("Pots2", K::GroupBox, pots, 248, 104, 209, 185, "POTS2"));
    // The fields are not numbered port by port: POTS1 holds MSN1 and MSN3 with their
    // sub-addresses, POTS2 holds MSN2 and MSN4. Within a port the lower number is the upper pair
    // and the higher one the calling party's.
    potsFields(v, "Pots1", "Label20", "Label10", "MSN1", "Label11", "SAD1", "Label18", "Label14",
               "MSN3", "Label15", "SAD3");
    potsFields(v, "Pots2", "Label21", "Label12", "MSN2", "Label13", "SAD2", "Label19", "Label16",
               "MSN4", "Label17", "SAD4");
    v.push_back(ctl("Button2", K::Button, pots, 108, 300, 89, 33, "OK"));
    v.push_back(ctl("Button1", K::Button, pots, 292, 300, 89, 33, "Cancel"));

    // The wait sign lies over the middle of the form.
    v.push_back(hidden(withFont(ctl("Button4", K::Button, "Form1", 96, 147, 321, 113,
                                    "Setting now, Please wait........................"),
                                16, true)));
    return v;
}

}  // namespace isdnta
