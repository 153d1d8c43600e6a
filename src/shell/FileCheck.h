// FileCheck: the files a command reads before any adapter is touched, read
// and checked once, so that a refusal stops everything before it starts.
//
// How it works: an upgrade's firmware is read and checked as the Upgrade
// click checks it (upgrade/FirmwareFile.h, upgrade/FirmwareCheck.h), in the
// shell's words (shell/PortRun.h: fileProblemWords, findingWords). With
// --yes a finding is no refusal: the form asks, and the shell's dialogs
// answer Yes. The bytes read stay in CheckedFirmware: every run sends
// exactly those (PinnedSystem serves them to its form, whatever the file
// holds by then). A worker is given its parent's digest of them
// (digestEnvironment(), ISDNTA_SHELL_DIGEST) and refuses a file that no
// longer holds what the parent checked. The digest itself is the caller's
// (SHA-256, hex). A settings profile is read and parsed whole
// (settings/Profile.h): a problem a line, as a compiler says it, the file as a
// whole without a line.
//
// Interface:
//   PinnedSystem(path, bytes)       the system, but `path` reads as `bytes`
//   checkFirmwareFile(file, yes, sending, digest, out)   a refusal, or nothing
//   checkedFileWords(file, lines, digest)   what `check` says of a good file
//   digestEnvironment(digest)       the variable that hands it to a worker
//   readProfileFile(path, out)      a refusal, or nothing and the profile
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/System.h"
#include "settings/Profile.h"
#include "shell/PortRun.h"

namespace isdnta::shell {

// A refusal before any adapter is touched: its result and its lines.
struct Refusal {
    Result result;
    std::vector<std::string> lines;
};

using Digest = std::function<std::string(const std::string& bytes)>;

struct CheckedFirmware {
    std::optional<std::string> bytes;  // as read (and checked, where no refusal)
    std::size_t lines = 0;
};

class PinnedSystem : public PosixSystem {
  public:
    PinnedSystem(std::string path, std::optional<std::string> bytes)
        : path_(std::move(path)), bytes_(std::move(bytes)) {}
    bool fileExists(const std::string& path) const override;
    std::optional<std::string> readFile(const std::string& path,
                                        FileProblem* why = nullptr) const override;

  private:
    std::string path_;
    std::optional<std::string> bytes_;
};

// `sending`: said as upgrade refuses the file; else as the check alone.
std::optional<Refusal> checkFirmwareFile(const std::string& file, bool yes, bool sending,
                                         const Digest& digest, CheckedFirmware& out);
std::string checkedFileWords(const std::string& file, std::size_t lines, const std::string& digest);
std::vector<std::string> digestEnvironment(const std::string& digest);
std::optional<Refusal> readProfileFile(const std::string& path, SettingsProfile& out);

}  // namespace isdnta::shell
