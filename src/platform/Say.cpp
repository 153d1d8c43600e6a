#include "platform/Say.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace isdnta {

namespace {

void toStderr(const std::string& lines) {
    for (std::size_t at = 0; at < lines.size();) {
        const ssize_t n = ::write(STDERR_FILENO, lines.data() + at, lines.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // nowhere left to say it
        at += static_cast<std::size_t>(n);
    }
}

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
