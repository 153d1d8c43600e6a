// QuitSignals: SIGINT and SIGTERM as a Qt notification.
//
// How it works: the signal handler only writes one byte to a non-blocking
// self-pipe; a QSocketNotifier on the pipe's other end calls the callback
// on the main thread, where it is safe to close the window. The previous
// handlers come back when the object goes. One instance at a time.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace isdnta::qt {

class QuitSignals : public QObject {
  public:
    explicit QuitSignals(std::function<void(int signal)> onSignal);
    ~QuitSignals() override;

  private:
    struct Saved;
    std::function<void(int)> onSignal_;
    std::unique_ptr<Saved> saved_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace isdnta::qt
