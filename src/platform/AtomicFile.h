// AtomicFile: a file written whole or not at all.
//
// How it works: the text goes into a new temporary file beside the file
// (".<name>.XXXXXX" in its folder, made by mkostemp: never an existing
// name, never through a link), mode 0600 whatever the umask (what is kept
// may hold subscriber numbers), is synced to the disk and renamed over the
// file. Whatever fails, the temporary file is removed and the file is as it
// was. The rename replaces the name itself: a link there becomes the new
// file and what it led to is left alone; a caller that means to write
// through a link resolves it first. canMakeBeside() asks the folder the
// same question without writing: a temporary file made there and removed.
//
// Interface:
//   writeFileWhole(path, text, where)   0, or the errno; *where the name it
//                                       failed at (the temporary file when
//                                       none could be made, else path)
//   canMakeBeside(path)                 0, or why no temporary file could be made
#pragma once

#include <string>

namespace isdnta {

int writeFileWhole(const std::string& path, const std::string& text, std::string* where = nullptr);
int canMakeBeside(const std::string& path);

}  // namespace isdnta
