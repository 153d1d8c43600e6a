// Script lines: which fields count, and what an absent field leaves.
#include <gtest/gtest.h>

#include "dialogue/Script.h"

namespace isdnta {
namespace {

struct LineCase {
    const char* line;
    const char* command;  // what "old" becomes
    const char* awaited;  // what "was" becomes
};

class ScriptLine : public testing::TestWithParam<LineCase> {};

TEST_P(ScriptLine, FieldsClosedBySemicolonsCount) {
    const auto& c = GetParam();
    std::string command = "old", awaited = "was";
    GetCommand(c.line, command, awaited);
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(awaited, c.awaited);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLine,
    testing::Values(LineCase{"ATI0;1;OK;", "ATI0", "OK"},
                    LineCase{"ATUPG;1;driver;", "ATUPG", "driver"},
                    LineCase{"SEND3;1;<Y/N>;", "SEND3", "<Y/N>"},
                    LineCase{"  ;1;OK;", "  ", "OK"},        // blanks are a command
                    LineCase{"AT;1;NO;tail", "AT", "NO"},    // after the last ";" ignored
                    LineCase{"ATZ;1;OK;x;y;", "ATZ", "OK"},  // fields after the third ignored
                    LineCase{"ATH3;1;OK", "ATH3", "was"},    // an open third field is dropped
                    LineCase{"ATH3;1", "ATH3", "was"},       // no third field at all
                    LineCase{"ATGBOOT5", "old", "was"},      // no ";": both keep their text
                    LineCase{";;;", "", ""},                 // empty fields are fields
                    LineCase{"", "old", "was"}));

TEST(ScriptLineLength, OnlyTheFirstEightyCharactersCount) {
    const std::string cmd(78, 'A');
    std::string command, awaited = "was";
    GetCommand(cmd + ";1;OK;", command, awaited);
    EXPECT_EQ(command, cmd);
    EXPECT_EQ(awaited, "was");  // its ";" lies past the 80th character
}

}  // namespace
}  // namespace isdnta
