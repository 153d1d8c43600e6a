/*
 * Reads firmware and profile files and turns whatever is wrong with them into a Refusal.
 * checkFirmwareFile reads the bytes once, compares them with a digest from the environment if
 * there is one, and parses them through a PinnedSystem, so what is checked is what out holds.
 * digestEnvironment makes the variable that this comparison looks for in a worker.
 */
#include "shell/FileCheck.h"

#include <cstdlib>

#include "upgrade/FirmwareCheck.h"
#include "upgrade/FirmwareFile.h"

namespace isdnta::shell {

namespace {

constexpr const char* kDigestVariable = "ISDNTA_SHELL_DIGEST";

}  // namespace

// A pinned path exists even if the file has since gone; without bytes the real file decides.
bool PinnedSystem::fileExists(const std::string& path) const {
    return (bytes_ && path == path_) || PosixSystem::fileExists(path);
}

std::optional<std::string> PinnedSystem::readFile(const std::string& path, FileProblem* why) const {
    if (bytes_ && path == path_)
        return bytes_;
    return PosixSystem::readFile(path, why);
}

std::optional<Refusal> checkFirmwareFile(const std::string& file, bool yes, bool sending,
                                         const Digest& digest, CheckedFirmware& out) {
    out.bytes = PosixSystem().readFile(file);
    // A child sends what its parent checked, or nothing.
    if (const char* want = std::getenv(kDigestVariable)) {
        // Copied first, because unsetenv may invalidate the pointer getenv returned.
        const std::string wanted = want;
        ::unsetenv(kDigestVariable);
        if (!out.bytes || digest(*out.bytes) != wanted)
            return Refusal{Result::FileRefused,
                           {file + " changed after it was checked: nothing was sent"}};
    }
    // If the read failed there are no bytes to pin, so the real file is tried again and why can
    // get the reason.
    PinnedSystem system(file, out.bytes);
    FileProblem why;
    const auto lines = readFirmware(system, file, &why);
    if (!lines)
        return Refusal{Result::FileRefused, {fileProblemWords(file, why, sending)}};
    out.lines = lines->size();
    if (const auto finding = checkFirmware(*lines); finding && !yes)
        return Refusal{Result::FileRefused, {findingWords(file, *finding, sending)}};
    return std::nullopt;
}

std::string checkedFileWords(const std::string& file, std::size_t lines,
                             const std::string& digest) {
    return file + ": " + std::to_string(lines) + " lines, SHA-256 " + digest +
           ": upgrade sends it as it is";
}

std::vector<std::string> digestEnvironment(const std::string& digest) {
    // Without a digest no variable is set, and the comparison is skipped.
    if (digest.empty())
        return {};
    return {std::string(kDigestVariable) + "=" + digest};
}

std::optional<Refusal> readProfileFile(const std::string& path, SettingsProfile& out) {
    PosixSystem system;
    FileProblem why;
    const auto text = system.readFile(path, &why);
    if (!text)
        return Refusal{Result::Usage,
                       {path + ": " + (why.detail.empty() ? "cannot be read" : why.detail)}};
    ParsedProfile parsed = parseProfile(*text);
    if (!parsed.problems.empty()) {
        Refusal refusal{Result::SettingsRefused, {}};
        for (const auto& p : parsed.problems)
            refusal.lines.push_back(path + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " +
                                    p.text);
        return refusal;
    }
    // Set only when there are no problems; after a refusal the caller's profile is unchanged.
    out = parsed.profile;
    return std::nullopt;
}

}  // namespace isdnta::shell
