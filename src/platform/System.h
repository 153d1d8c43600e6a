// System: what the form asks of the operating system.
//
// How it works: file existence and reading, and the user's default language
// identifier in the Windows numbering (primary language in the low byte,
// sub-language in the high byte), found from the POSIX locale variables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace isdnta {

class System {
  public:
    virtual ~System() = default;
    virtual bool fileExists(const std::string& path) const = 0;
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    virtual std::uint16_t userDefaultLangID() const = 0;
};

// The Windows language identifier for a POSIX locale name such as
// "nb_NO.UTF-8"; "C", "POSIX" and unknown languages give English (0x0409).
std::uint16_t langIdFromLocale(const std::string& locale);

class PosixSystem : public System {
  public:
    // getenv by default; tests pass their own lookup.
    explicit PosixSystem(std::function<std::optional<std::string>(const char*)> env = {});
    bool fileExists(const std::string& path) const override;
    std::optional<std::string> readFile(const std::string& path) const override;
    std::uint16_t userDefaultLangID() const override;

  private:
    std::function<std::optional<std::string>(const char*)> env_;
};

}  // namespace isdnta
