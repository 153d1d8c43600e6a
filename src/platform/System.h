// System: what the form asks of the operating system.
//
// How it works: file existence and reading (a regular file, at most
// kMaxReadFile bytes, read once; else nothing, and why), and the user's default language
// identifier in the Windows numbering (primary language in the low byte,
// sub-language in the high byte), found from the POSIX locale variables;
// a path named from the root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace isdnta {

// Far above any firmware: a device or a link to one (/dev/zero) is not read
// until memory runs out.
constexpr std::size_t kMaxReadFile = 64u << 20;

// Why a file could not be read, or (Empty, from a reader of lines) read
// but holding nothing.
struct FileProblem {
    enum class Kind { None, NotRegular, TooBig, Unreadable, Empty };
    Kind kind = Kind::None;
    std::string detail;  // Unreadable: what the system said
};

class System {
  public:
    virtual ~System() = default;
    virtual bool fileExists(const std::string& path) const = 0;
    // The whole file, or nothing; *why (if given) says why not.
    virtual std::optional<std::string> readFile(const std::string& path,
                                                FileProblem* why = nullptr) const = 0;
    virtual std::uint16_t userDefaultLangID() const = 0;
};

// The path from the root: a relative one is taken from the current folder,
// as the user meant it where they typed it. Links are not resolved and the
// path need not exist; unchanged when the current folder cannot be named.
std::string absolutePath(const std::string& path);

// The Windows language identifier for a POSIX locale name such as
// "nb_NO.UTF-8"; "C", "POSIX" and unknown languages give English (0x0409).
std::uint16_t langIdFromLocale(const std::string& locale);

class PosixSystem : public System {
  public:
    // getenv by default; tests pass their own lookup.
    explicit PosixSystem(std::function<std::optional<std::string>(const char*)> env = {});
    bool fileExists(const std::string& path) const override;
    std::optional<std::string> readFile(const std::string& path,
                                        FileProblem* why = nullptr) const override;
    std::uint16_t userDefaultLangID() const override;

  private:
    std::function<std::optional<std::string>(const char*)> env_;
};

}  // namespace isdnta
