// Messages: the status and dialog texts of each language set.
//
// How it works: a MessageSet holds the texts of entries 0, 1, 2 and 4 to 15
// of the message table (UTF-8; "\r" stands where a text breaks its line) and
// (entry 15, a settings value too long for its command, takes the field's
// name and its limit) and the set's layout shift, the pixels by which the file field, the gauge and
// the port box move right to make room for longer labels.
#pragma once

#include <array>

namespace isdnta {

enum class LangSet { English, Spanish, Norwegian, Dutch, ChineseTraditional, ChineseSimplified };

struct MessageSet {
    std::array<const char*, 16> entries;  // index = entry; entry 3 is never filled
    int layoutShift;
};

const MessageSet& messageSet(LangSet set);

}  // namespace isdnta
