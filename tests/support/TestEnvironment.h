// TestEnvironment: the one environment every test and benchmark runs in.
//
// How it works: each test program's main() calls enterTestEnvironment()
// first. It points HOME and the XDG folders at a fresh scratch folder of
// this process (removed at exit), drops every ISDNTA_* variable, the
// locale overrides and COLUMNS, and sets LANG=C.UTF-8. The process's own environment is
// then clean, so whatever reads it (the App's environment lookup, Qt's
// standard paths, every child the test starts) sees no settings file, log
// or port of the developer's own; a test that wants one sets it itself.
// Only the display's authority file is kept, where a display is given.
#pragma once

#include <string>

namespace isdnta::test {

void enterTestEnvironment();

// HOME as it was before, for the test that shows nothing of it is read.
const std::string& homeBeforeTests();

// The scratch folder HOME now names.
const std::string& testHome();

}  // namespace isdnta::test
