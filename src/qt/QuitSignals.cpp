/*
 * Carries a signal's number as one byte through a pipe into the Qt event loop, where the callback
 * gets it. The pipe is shared by the whole process, because a signal handler receives no object;
 * -1 in it means that no instance is installed. The pipe must exist before the handlers are set
 * and outlive them.
 */
#include "qt/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace isdnta::qt {

namespace {
int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void onQuitSignal(int sig) {
    // The handler may interrupt code that is about to look at errno, and write can change it.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const auto n = ::write(pipeFds[1], &b, 1);
    errno = saved;
}
}  // namespace

struct QuitSignals::Saved {
    struct sigaction old[2];
};

QuitSignals::QuitSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)), saved_(std::make_unique<Saved>()) {
    if (pipeFds[0] != -1)
        throw std::logic_error("QuitSignals already installed");
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        // Reads until the pipe is empty, one callback per byte; the non-blocking end makes the
        // last read fail instead of stalling the loop.
        while (::read(pipeFds[0], &b, 1) == 1)
            if (onSignal_)
                onSignal_(b);
    });
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &sa, &saved_->old[i]);
}

QuitSignals::~QuitSignals() {
    // Handlers go back first, so that none of ours writes to a closed descriptor.
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &saved_->old[i], nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace isdnta::qt
