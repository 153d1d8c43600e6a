// LockFiles: a serial device's lock file LCK..<name> in the formats programs
// write: Qt's (pid, program and host lines), the decimal pid padded to ten
// characters, and the pid as a 4-byte binary int.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

namespace isdnta::test {

enum class LockFormat { Qt, Decimal, Binary };

inline std::string lockText(LockFormat format, std::int32_t pid, const std::string& program) {
    switch (format) {
        case LockFormat::Qt: {
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            return std::to_string(pid) + "\n" + program + "\n" + host + "\n";
        }
        case LockFormat::Decimal: {
            const std::string digits = std::to_string(pid);
            return std::string(digits.size() < 10 ? 10 - digits.size() : 0, ' ') + digits + "\n";
        }
        case LockFormat::Binary:
            return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
    }
    return {};
}

}  // namespace isdnta::test
