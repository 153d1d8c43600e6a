// The state folder: which variable wins, values the rule ignores, and the
// folder made with its parents, for the user alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/StateFolder.h"
#include "support/ScratchDir.h"

namespace isdnta {
namespace {

struct FolderCase {
    const char* name;
    std::map<std::string, std::string> env;
    // No value means that neither variable gives an absolute path, so there is no folder to name.
    std::optional<std::string> folder;
};

TEST(StateFolder, FollowsTheBaseDirectoryRule) {
    const std::vector<FolderCase> cases = {
        {"XDG_STATE_HOME wins", {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/isdnta"},
        {"HOME without it", {{"HOME", "/h"}}, "/h/.local/state/isdnta"},
        {"a relative value is unset",
         {{"XDG_STATE_HOME", "s"}, {"HOME", "/h"}},
         "/h/.local/state/isdnta"},
        {"an empty value is unset",
         {{"XDG_STATE_HOME", ""}, {"HOME", "/h"}},
         "/h/.local/state/isdnta"},
        {"nothing to go by", {{"HOME", "relative"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Keeps a missing variable (no value) apart from one set to an empty string; the case with
        // the empty XDG_STATE_HOME needs that difference to reach stateFolder.
        const auto env = [&](const std::string& n) -> std::optional<std::string> {
            auto it = c.env.find(n);
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        };
        EXPECT_EQ(stateFolder(env), c.folder) << c.name;
    }
}

class StateFolderMade : public test::ScratchDirTest {
  protected:
    StateFolderMade() : ScratchDirTest("state") {}
};

TEST_F(StateFolderMade, WithItsParentsForTheUserAlone) {
    const std::string path = dir_ + "/a/b/isdnta";
    ASSERT_TRUE(makeFolder(path));
    EXPECT_TRUE(makeFolder(path));  // there already
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. A folder made with 0777 under a
    // umask of 022 would give 0755 here and fail.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string why;
    // Folders cannot be made under /proc, not even by root, so this fails whoever runs the tests.
    EXPECT_FALSE(makeFolder("/proc/self/no/such", &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace isdnta
