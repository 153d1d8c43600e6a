/*
 * Keeps one process-wide sink behind one mutex: say() calls it and SayTo swaps it, each with the
 * lock held.
 */
#include "platform/Say.h"

#include <unistd.h>

#include <mutex>
#include <utility>

#include "platform/WriteAll.h"

namespace isdnta {

namespace {

void toStderr(const std::string& lines) {
    writeAll(STDERR_FILENO, lines);  // where it fails, there is nowhere left to say it
}

// Built on first use, which C++ makes thread-safe, so say() works even from another file's static
// initialisers.
std::mutex& sayLock() {
    static std::mutex lock;
    return lock;
}

SaySink& current() {
    static SaySink sink = toStderr;
    return sink;
}

}  // namespace

void say(std::string text) {
    if (text.empty() || text.back() != '\n')
        text += '\n';
    const std::lock_guard lock(sayLock());
    current()(text);
}

SayTo::SayTo(SaySink sink) {
    const std::lock_guard lock(sayLock());
    before_ = std::exchange(current(), std::move(sink));
}

// Overlapping SayTo objects must end in reverse order of creation, since each puts back the sink
// it found.
SayTo::~SayTo() {
    const std::lock_guard lock(sayLock());
    current() = std::move(before_);
}

void sayTo(std::FILE* file, std::string text) {
    if (file == stderr) {
        say(std::move(text));
        return;
    }
    if (text.empty() || text.back() != '\n')
        text += '\n';
    std::fputs(text.c_str(), file);
    std::fflush(file);
}

}  // namespace isdnta
