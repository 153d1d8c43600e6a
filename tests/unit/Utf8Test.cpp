// The one UTF-8 judge: each sequence at the edges of what is valid, and the
// forms that only look like UTF-8 (overlong, surrogate, beyond U+10FFFF,
// cut short) refused a byte at a time.
#include <gtest/gtest.h>

#include <string>

#include "core/Utf8.h"

namespace isdnta {
namespace {

struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;  // utf8Length(bytes, 0)
};

TEST(Utf8, EachSequenceAtTheEdgesOfValid) {
    const Case cases[] = {
        {"NUL", std::string(1, '\0'), 1},
        {"DEL", "\x7f", 1},
        {"U+0080, the first of two bytes", "\xc2\x80", 2},
        {"U+07FF, the last of two", "\xdf\xbf", 2},
        {"U+0800, the first of three", "\xe0\xa0\x80", 3},
        {"U+D7FF, just below the surrogates", "\xed\x9f\xbf", 3},
        {"U+E000, just above them", "\xee\x80\x80", 3},
        {"U+FFFF, the last of three", "\xef\xbf\xbf", 3},
        {"U+10000, the first of four", "\xf0\x90\x80\x80", 4},
        {"U+10FFFF, the last there is", "\xf4\x8f\xbf\xbf", 4},
        // overlong: a shorter form exists
        {"overlong NUL (C0 80)", "\xc0\x80", 0},
        {"overlong U+007F (C1 BF)", "\xc1\xbf", 0},
        {"overlong U+07FF in three", "\xe0\x9f\xbf", 0},
        {"overlong U+FFFF in four", "\xf0\x8f\xbf\xbf", 0},
        // surrogates: no character of their own
        {"U+D800, the first surrogate", "\xed\xa0\x80", 0},
        {"U+DFFF, the last", "\xed\xbf\xbf", 0},
        // too high
        {"U+110000", "\xf4\x90\x80\x80", 0},
        {"lead F5", "\xf5\x80\x80\x80", 0},
        {"lead FF", "\xff", 0},
        // cut short or broken
        {"two of three", "\xe4\xb8", 0},
        {"three of four", "\xf0\x9f\x98", 0},
        {"lead alone", "\xc3", 0},
        {"ASCII where a continuation should be",
         "\xc3"
         "A",
         0},
        {"a lead where a continuation should be", "\xe4\xc3\xa9", 0},
        {"stray continuation", "\x80", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Length(c.bytes, 0), c.length) << c.name;
        // Alone, a sequence is UTF-8 exactly when it is one whole sequence.
        EXPECT_EQ(isUtf8(c.bytes), c.length == c.bytes.size()) << c.name;
        // Within text it is judged the same, whatever stands around it.
        const std::string text = "ab" + c.bytes;
        EXPECT_EQ(utf8Length(text, 2), c.length) << c.name;
        EXPECT_EQ(isUtf8(text + "cd"), c.length == c.bytes.size()) << c.name;
    }
}

TEST(Utf8, TheByteAfterABadOneStartsAfresh) {
    // A bad lead costs only itself: the character after it still counts.
    const std::string text = "\xe4\xc3\xa9";
    EXPECT_EQ(utf8Length(text, 0), 0u);
    EXPECT_EQ(utf8Length(text, 1), 2u);
    EXPECT_TRUE(isUtf8(""));
}

TEST(Utf8, C1IsTheValidPairOnly) {
    EXPECT_TRUE(isC1("\xc2\x80", 0));
    EXPECT_TRUE(isC1("x\xc2\x9b", 1));
    EXPECT_TRUE(isC1("\xc2\x9f", 0));
    EXPECT_FALSE(isC1("\xc2\xa0", 0));  // NBSP, the first after them
    EXPECT_FALSE(isC1("\x9b", 0));      // the raw byte: not UTF-8, no C1 character
    EXPECT_FALSE(isC1("\xc2", 0));
    EXPECT_FALSE(isC1("\xe0\x82\x9b", 0));  // overlong U+009B
}

}  // namespace
}  // namespace isdnta
