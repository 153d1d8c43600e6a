// WriteAll: all of a text to a file descriptor, however the kernel cuts
// the writes.
//
// How it works: write() again after a short write or EINTR; any other
// failure, or a write that takes nothing, ends it with false and errno as
// the failing write left it (0 for one that took nothing).
//
// Interface:
//   writeAll(fd, bytes)   true once every byte is written
#pragma once

#include <string_view>

namespace isdnta {

bool writeAll(int fd, std::string_view bytes);

}  // namespace isdnta
