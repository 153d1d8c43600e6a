// Texts: what the form shows in English, read from its own message table, so
// that a test names the entry it expects instead of copying its words.
#pragma once

#include <cstddef>
#include <string>

#include "i18n/Messages.h"

namespace isdnta::test {

inline std::string english(int entry) {
    const char* text = messageSet(LangSet::English).entries[static_cast<std::size_t>(entry)];
    return text ? text : "";
}

}  // namespace isdnta::test
