// A firmware file's lines, from raw file bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "i18n/Messages.h"
#include "platform/System.h"
#include "upgrade/FirmwareFile.h"
#include "upgrade/FirmwareLook.h"

namespace isdnta {
namespace {

using Lines = std::vector<std::string>;

// One row of the table: raw file bytes in, the expected lines out, without their line ends. The
// bytes are a std::string so that a row can hold a NUL, but then it must be built with an explicit
// length, as a plain literal would stop there.
struct FileCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    std::string bytes;
    Lines lines;
};

class FirmwareFile : public testing::TestWithParam<FileCase> {};

TEST_P(FirmwareFile, Lines) {
    EXPECT_EQ(firmwareLines(GetParam().bytes), GetParam().lines);
}

// The CR that turns LF into an ordinary character must stand before the Ctrl-Z: in LfOnlyUpToCtrlZ
// the only CR comes after it, so LF still splits the lines. In BytesUnchanged the length 7 takes
// the bytes up to and including the CR, which leaves a line of 6.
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
        // Without any CR, LF ends the lines; with one CR anywhere, LF is a character.
        FileCase{"LfOnly", "S0\nS1\nS9\n", {"S0", "S1", "S9"}},
        FileCase{"LfOnlyLastLineWithoutEnd", "S0\nS9", {"S0", "S9"}},
        FileCase{"LfOnlyEmptyLines", "S0\n\nS9\n\n", {"S0", "", "S9", ""}},
        FileCase{"LfOnlyUpToCtrlZ", "S0\nS9\n\x1A\r\n", {"S0", "S9"}},
        FileCase{"LfAloneBesideACr", "S0\nS1\nS9\r\n", {"S0\nS1\nS9"}},
        FileCase{"LfBeforeCrStaysInTheLine", "S0\n\r\nS9", {"S0\n", "S9"}},
        FileCase{"Empty", "", {}}, FileCase{"OnlyCtrlZ", "\x1A", {}},
        FileCase{"OneLineEnd", "\r\n", {""}},
        FileCase{
            "BytesUnchanged", std::string("S1\0\xff\t \r\n", 7), {std::string("S1\0\xff\t ", 6)}},
        FileCase{"LongLineWhole", std::string(300, 'F') + "\r\nS9", {std::string(300, 'F'), "S9"}}),
    [](const testing::TestParamInfo<FileCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta

namespace isdnta {
namespace {

// The firmware file is read once, whole, and only when it is a regular file
// of sane size: a FIFO would block the window, a device would never end.
class FirmwareFilePosixRead : public testing::Test {
  protected:
    // mkdtemp writes the name it chose over the X's, so the template must be a writable array. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        char tmpl[] = "/tmp/isdnta-read-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
    // The environment lookup finds no variable, so the result can't depend on the user's settings.
    PosixSystem system{[](const char*) { return std::optional<std::string>(); }};
};

TEST_F(FirmwareFilePosixRead, RefusesWhatIsNoRegularFileOrTooBig) {
    const std::string fifo = dir + "/fifo.abs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir + "/big.abs";
    { std::ofstream out(big); }
    std::filesystem::resize_file(big, kMaxReadFile + 1);  // sparse
    const std::string good = dir + "/good.abs";
    {
        std::ofstream out(good, std::ios::binary);
        out << "S9030000FC\r\n";
    }
    const struct {
        std::string path;
        FileProblem::Kind kind;
    } cases[] = {{fifo, FileProblem::Kind::NotRegular},
                 {"/dev/zero", FileProblem::Kind::NotRegular},
                 {dir, FileProblem::Kind::NotRegular},
                 {big, FileProblem::Kind::TooBig},
                 {dir + "/missing.abs", FileProblem::Kind::Unreadable},
                 {good, FileProblem::Kind::None}};
    for (const auto& c : cases) {
        FileProblem why;
        const auto bytes = system.readFile(c.path, &why);
        EXPECT_EQ(why.kind, c.kind) << c.path;
        EXPECT_EQ(bytes.has_value(), c.kind == FileProblem::Kind::None) << c.path;
    }
    FileProblem why;
    system.readFile(dir + "/missing.abs", &why);
    EXPECT_EQ(why.detail, "No such file or directory");
}

// What a firmware file that cannot be sent is told by: each refusal with
// its reason, as the window's hint and the shell's refusal show it.
TEST_F(FirmwareFilePosixRead, AFileThatCannotBeSentSaysWhy) {
    std::vector<std::string> texts;
    for (const char* e : messageSet(LangSet::English).entries)
        texts.emplace_back(e ? e : "");
    const std::string fifo = dir + "/fifo.abs", empty = dir + "/empty.abs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream{empty};
    const std::pair<std::string, std::string> cases[] = {
        {empty, "empty: it holds no lines"},
        {dir, "not a regular file"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir + "/missing.abs", "cannot be read: No such file or directory"},
    };
    for (const auto& [path, why] : cases) {
        const FirmwareLook look = lookAtFirmware(system, path, texts);
        EXPECT_FALSE(look.lines.has_value()) << path;
        EXPECT_EQ(look.why, why) << path;
    }
    // A binary file is read, and found to hold no records.
    const std::string binary = dir + "/img.bin";
    std::ofstream(binary, std::ios::binary) << std::string(
                                                   "\x7f"
                                                   "ELF")
                                            << std::string(4096, '\0');
    const FirmwareLook look = lookAtFirmware(system, binary, texts);
    ASSERT_TRUE(look.finding.has_value());
    EXPECT_EQ(look.finding->kind, FirmwareFinding::Kind::NotRecord);
    EXPECT_NE(look.question.find(texts[msg::FindingFirst + 1]), std::string::npos) << look.question;
}

// A folder the user names from where they are is named from the root, so a
// command printed with it works from anywhere.
TEST_F(FirmwareFilePosixRead, RelativePathsAreNamedFromTheRoot) {
    char* was = ::getcwd(nullptr, 0);
    ASSERT_NE(was, nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"rel/bk", dir + "/rel/bk"},     {"./bk", dir + "/bk"},
        {".//bk/", dir + "/bk/"},        {".", dir},
        {"../x", dir + "/../x"},         {"/abs/bk", "/abs/bk"},
        {"Pat's bk", dir + "/Pat's bk"}, {"", ""}};
    for (const auto& [given, whole] : cases)
        EXPECT_EQ(absolutePath(given), whole) << given;
    EXPECT_EQ(::chdir(was), 0);
    std::free(was);
}

}  // namespace
}  // namespace isdnta
