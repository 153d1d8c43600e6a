// Say: every line the program tells its user on standard error goes
// through one sink, from whichever thread tells it.
//
// How it works: say(text) hands whole lines (the newline after the last
// one added where it lacks) to the sink, under one lock: lines from several
// threads never interleave, and a sink need not be thread-safe itself. The
// default sink writes them to standard error at once, in one write. While a
// shell run draws live lines on the terminal it installs its own (SayTo),
// which puts each line above the block instead of where the next redraw
// would overwrite it; the sink before comes back when the SayTo ends, once
// no call is still in it. A sink must not call say() itself.
// sayTo(file, text): the same for a caller given a file for its messages:
// stderr goes through say(), any other file (a test's) gets the text as it is.
//
// Interface:
//   say(text)             any thread
//   SayTo(sink)           installs `sink` while it lives
//   sayTo(file, text)
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace isdnta {

// Whole lines, each ending in a newline.
using SaySink = std::function<void(const std::string& lines)>;

void say(std::string text);

class SayTo {
  public:
    explicit SayTo(SaySink sink);
    ~SayTo();
    SayTo(const SayTo&) = delete;
    SayTo& operator=(const SayTo&) = delete;

  private:
    SaySink before_;
};

void sayTo(std::FILE* file, std::string text);

}  // namespace isdnta
