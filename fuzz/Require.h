// require(): a broken property stops the fuzzer with the input that broke it.
#pragma once

#include <cstdlib>

namespace isdnta::fuzz {

inline void require(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace isdnta::fuzz
