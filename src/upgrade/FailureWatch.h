// FailureWatch: what the adapter says while its firmware goes out, looked at
// for a failure.
//
// How it works: the bytes are fed in as they come, in pieces of any size, and
// cut into lines at CR and LF. A line holding a failure word (case ignored)
// fails: a failure result ("ERROR", "NO DIAL TONE", "BUSY"), a "Bad record",
// and, while questions fail (before the last record has gone out), a "<Y/N>"
// question. The line is looked at as it grows, so a prompt that ends no line
// fails too. Acknowledgements ("." or "OK") and the echo of a record hold
// none of these. The first failing line is kept, as it grows to its end: the
// adapter's words, made printable (control bytes become "?") and cut at 80
// characters. A line that never ends (an adapter without line ends) is
// looked at over its last few hundred characters.
//
// Interface:
//   FailureWatch(questionsFail)
//   feed(bytes)      what the adapter said next
//   failed()         a failing line has been heard
//   complete()       that line has ended (a line end followed it)
//   words()          that line, as heard so far
#pragma once

#include <string>
#include <string_view>

namespace isdnta {

class FailureWatch {
  public:
    explicit FailureWatch(bool questionsFail) : questionsFail_(questionsFail) {}

    void feed(std::string_view bytes);
    bool failed() const { return failed_; }
    bool complete() const { return complete_; }
    std::string words() const;

  private:
    bool failing(std::string_view line) const;

    bool questionsFail_;
    bool failed_ = false;
    bool complete_ = false;
    std::string line_;  // the line being heard, or the failing one
};

}  // namespace isdnta
