// Outside text made safe to show: every control and every byte that is not
// UTF-8 as a visible escape, valid text kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/Printable.h"
#include "core/Utf8.h"

namespace isdnta {
namespace {

// The flag is about the input, not about what is shown: an ESC is valid UTF-8 and is still
// escaped.
struct Case {
    const char* name;
    std::string in, shown;
    bool utf8;
};

// Takes one byte's value, below 256: a larger one would index past the sixteen digits. 0x9b gives
// "9b".
std::string hex2(unsigned v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[v >> 4], kDigits[v & 0xF]};
}

TEST(Printable, ControlsAndBadBytesShowAsEscapesAndTextStays) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\x9b"
    // directly before "31m" would swallow the 31. A bad sequence is escaped byte by byte, and
    // reading goes on right after it, so the good character behind \xff stays whole.
    const Case cases[] = {
        {"ASCII", "ISDN TA V2.23 (emulated) ~!\\", "ISDN TA V2.23 (emulated) ~!\\", true},
        {"empty", "", "", true},
        {"ESC sequence", "\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07", true},
        {"NUL kept visible", std::string("a\0b", 3), "a\\x00b", true},
        {"DEL", "\x7f", "\\x7f", true},
        {"raw CSI byte",
         "\x9b"
         "31m",
         "\\x9b31m", false},
        {"CSI in UTF-8",
         "\xc2\x9b"
         "31m",
         "\\u009b31m", true},
        {"NBSP after C1", "\xc2\xa0", "\xc2\xa0", true},
        {"Latin", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", true},
        {"CJK", "\xe5\x8d\x87\xe7\xba\xa7\xe5\xae\x8c\xe6\x88\x90",
         "\xe5\x8d\x87\xe7\xba\xa7\xe5\xae\x8c\xe6\x88\x90", true},
        {"emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", true},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", false},
        {"overlong C1 as three", "\xe0\x82\x9b", "\\xe0\\x82\\x9b", false},
        {"overlong four", "\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf", false},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", false},
        {"truncated at the end", "ok\xe4\xb8", "ok\\xe4\\xb8", false},
        {"truncated before ASCII", "\xe4\xb8x", "\\xe4\\xb8x", false},
        {"stray continuation",
         "a\x80"
         "b",
         "a\\x80b", false},
        {"lead bytes F5..FF", "\xf5\xfe\xff", "\\xf5\\xfe\\xff", false},
        {"bad then good", "\xff\xe4\xb8\xad", "\\xff\xe4\xb8\xad", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.in), c.shown) << c.name;
        EXPECT_EQ(isUtf8(c.in), c.utf8) << c.name;
    }
}

// Each of the 65 C0, DEL and C1 controls, and each byte 0x80..0xFF alone:
// nothing a terminal acts on comes out, and each is told apart.
TEST(Printable, EveryControlAndEveryLoneHighByte) {
    // The string is built by count because a literal would end at the NUL.
    for (unsigned v = 0; v < 0x20; ++v)
        EXPECT_EQ(printable(std::string(1, static_cast<char>(v))), "\\x" + hex2(v)) << v;
    EXPECT_EQ(printable("\x7f"), "\\x7f");
    for (unsigned v = 0x80; v < 0xA0; ++v) {
        const std::string utf8{'\xc2', static_cast<char>(v)};
        EXPECT_EQ(printable(utf8), "\\u00" + hex2(v)) << v;
    }
    // No byte from 0x80 up is a character alone: it is a continuation without a lead, a lead
    // without its continuation, or never valid.
    for (unsigned v = 0x80; v <= 0xFF; ++v)
        EXPECT_EQ(printable(std::string(1, static_cast<char>(v))), "\\x" + hex2(v)) << v;
    for (unsigned v = 0xA0; v <= 0xFF; ++v) {
        // The shift binds before the OR, so the lead is 0xC2 or 0xC3. For 0xE9 the top bits give 3
        // and so 0xC3, the low six give 0x29 and so 0xA9.
        const std::string utf8{static_cast<char>(0xC0 | v >> 6),
                               static_cast<char>(0x80 | (v & 0x3F))};
        EXPECT_EQ(printable(utf8), utf8) << v;  // printable Latin-1 characters
    }
}

}  // namespace
}  // namespace isdnta
