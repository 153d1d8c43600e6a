// A firmware file's lines, from raw file bytes.
#include <gtest/gtest.h>

#include "upgrade/FirmwareFile.h"

namespace isdnta {
namespace {

using Lines = std::vector<std::string>;

struct FileCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

class FirmwareFile : public testing::TestWithParam<FileCase> {};

TEST_P(FirmwareFile, Lines) {
    EXPECT_EQ(firmwareLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareFile,
    testing::Values(
        FileCase{"CrLf", "S0\r\nS1\r\nS9\r\n", {"S0", "S1", "S9"}},
        FileCase{"LastLineWithoutEnd", "S0\r\nS9", {"S0", "S9"}},
        FileCase{"CrAlone", "S0\rS9\r", {"S0", "S9"}},
        FileCase{"EmptyLastLine", "S0\r\nS9\r\n\r\n", {"S0", "S9", ""}},
        FileCase{"EmptyLineInside", "S0\r\n\r\nS9", {"S0", "", "S9"}},
        FileCase{"CrCrLfIsALineAndAnEmptyOne", "S0\r\r\nS9", {"S0", "", "S9"}},
        FileCase{"CtrlZEndsTheFile", "S0\r\nS1\x1AS9\r\n", {"S0", "S1"}},
        FileCase{"CtrlZAfterALineEnd", "S0\r\n\x1A\r\nS9", {"S0"}},
        FileCase{"LfAloneIsACharacter", "S0\nS1\nS9\n", {"S0\nS1\nS9\n"}},
        FileCase{"LfBeforeCrStaysInTheLine", "S0\n\r\nS9", {"S0\n", "S9"}},
        FileCase{"Empty", "", {}}, FileCase{"OnlyCtrlZ", "\x1A", {}},
        FileCase{"OneLineEnd", "\r\n", {""}},
        FileCase{
            "BytesUnchanged", std::string("S1\0\xff\t \r\n", 7), {std::string("S1\0\xff\t ", 6)}},
        FileCase{"LongLineWhole", std::string(300, 'F') + "\r\nS9", {std::string(300, 'F'), "S9"}}),
    [](const testing::TestParamInfo<FileCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta
