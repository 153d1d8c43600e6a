// FailureWatch: what the adapter says while its firmware goes out, looked at
// for a failure.
//
// How it works: the bytes are fed in as they come, in pieces of any size, and
// cut into lines at CR and LF. A line holding a failure word (case ignored)
// fails: a failure result ("ERROR", "NO DIAL TONE", "BUSY", each a word of
// its own, so "0 errors" is none), a "Bad record" (also "bad records"), and
// a "<Y/N>" question beyond the questions allowed: none while records are
// still to go; after the last one, its answer's question alone. A word at
// the end of a line still coming is judged once the next byte or the line
// end tells where it ends. The line is looked at as it grows, so a prompt
// that ends no line fails too. Acknowledgements ("." or "OK") and the echo
// of a record hold none of these. The first failing line is kept as it grows
// to its end (for a question too many, the question before it, since that
// one was about a record): the adapter's words, made printable (control bytes become
// "?") and cut at 80 characters; a failure deep in a line that never ends
// (an adapter without line ends), or at the end of a long one, keeps the 40
// characters before the word.
//
// Each byte is judged by the line's last few bytes alone (every earlier
// place was judged as it came), so a byte costs the same however much of a
// line is kept: a flood of bytes without line ends at the adapter's full
// rate is watched as cheaply as its lines. A long line keeps only its tail.
//
// Interface:
//   FailureWatch(questionsAllowed)
//   allowQuestions(n)  from now on, n questions pass (counted afresh)
//   skip(n)            the next n bytes fed were looked at already
//   feed(bytes)        what the adapter said next
//   failed()           a failing line has been heard
//   complete()         that line has ended (a line end followed it)
//   words()            that line, as heard so far
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace isdnta {

class FailureWatch {
  public:
    explicit FailureWatch(int questionsAllowed) : questionsAllowed_(questionsAllowed) {}

    void allowQuestions(int n) {
        questionsAllowed_ = n;
        questions_ = 0;
    }
    void skip(std::size_t n) { skip_ += n; }
    void feed(std::string_view bytes);
    bool failed() const { return failed_; }
    bool complete() const { return complete_; }
    std::string words() const;

  private:
    // `ended`: nothing more comes on this line.
    bool failing(std::string_view line, bool ended);

    int questionsAllowed_;
    int questions_ = 0;       // question lines heard that were allowed
    bool lineAsked_ = false;  // the line in hand is one of them
    std::string asked_;       // the last of them, whole: the failure when another follows
    std::size_t skip_ = 0;
    bool failed_ = false;
    bool complete_ = false;
    std::string line_;  // the line being heard, or the failing one
};

}  // namespace isdnta
