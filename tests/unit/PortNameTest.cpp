// The port number in the port list's text.
#include <gtest/gtest.h>

#include "upgrade/PortName.h"

namespace isdnta {
namespace {

TEST(PortName, OnlyCom1ToCom8NameAPort) {
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"COM1", 1},
        {"COM8", 8},
        {"COM3", 3},
        {"com2", 2},
        {"COM08", 8},
        {"COM10", std::nullopt},  // not COM1
        {"COM9", std::nullopt},
        {"COM0", std::nullopt},
        {"COMX", std::nullopt},
        {"COM", std::nullopt},
        {"", std::nullopt},
        {"COM1 ", std::nullopt},
        {" COM1", std::nullopt},
        {"CON1", std::nullopt},
        {"COM-1", std::nullopt},
        {"COM99999999999", std::nullopt}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(comPortNumber(text), port) << '"' << text << '"';
}

}  // namespace
}  // namespace isdnta
