// App: the program as main() builds it, for main(), tests and benchmarks.
//
// How it works: reads the settings file (ports/UserSettings.h; what cannot be
// used is said on stderr once), then builds in order the Qt event loop, the
// ports (ISDNTA_COM<n>, then the file's [ports], then the machine's devices),
// the trace (ISDNTA_TRACE: a file, or "-" for stderr), the session log
// (ISDNTA_LOG, else the file's [log] file: a file appended to), the dialogs
// (each message traced, Qt's own texts in the window's language set:
// qt/QtTranslations.h), the form with the program's parameters, and its
// window. The ports read the machine's device list at start and again at
// every scan the user starts. Everything is read through one environment
// lookup (HOME and XDG_CONFIG_HOME too, for the file), and the device list
// can be handed in, so a test can give the ports, the trace, the settings and
// the language without touching the process's environment or the machine's
// devices. What the window remembers (core/LastChoices.h) is read from
// "last" in the state folder (platform/StateFolder.h) before FormCreate,
// a file that cannot be used said once on stderr and left as it is; each
// choice the user makes is written there at once, whole, and a failure to
// write is said once. A QApplication must exist first. The trace file is closed last,
// after the form has said its last word; the session log too, after the form
// has closed its port.
//
// Interface:
//   App(args[, env[, devices]])  build; env defaults to the process's
//                       environment, devices to the machine's serial devices
//   start()             FormCreate, then the window shown centred
//   form(), window(), loop()
//   sessionLogPath(env, settings)  where the session log goes, if anywhere
//   readSettings(env)   the settings file, its problems said on stderr
//   lastChoicesPath(env)  where the window's memory is, if anywhere
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/Form.h"
#include "platform/SessionLog.h"
#include "platform/System.h"
#include "platform/Trace.h"
#include "ports/QtPorts.h"
#include "ports/UserSettings.h"
#include "qt/MainWindow.h"
#include "qt/QtDialogs.h"
#include "qt/QtEventLoop.h"
#include "qt/QtTranslations.h"

namespace isdnta::qt {

std::optional<std::string> sessionLogPath(const EnvLookup& env, const UserSettings& settings);
// The settings file as the program reads it at start: what it cannot use
// is said on stderr once.
UserSettings readSettings(const EnvLookup& env);
std::optional<std::string> lastChoicesPath(const EnvLookup& env);

class App {
  public:
    explicit App(std::vector<std::string> args, const EnvLookup& env = processEnvironment,
                 const DeviceList& devices = systemSerialDevices);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void start();

    TForm1& form() { return form_; }
    MainWindow& window() { return window_; }
    QtEventLoop& loop() { return loop_; }

    // ISDNTA_TRACE's file, opened without waiting for a reader (a FIFO
    // nobody reads is said on stderr and gives no trace); null without one.
    struct TraceFile {
        explicit TraceFile(const EnvLookup& env);
        ~TraceFile();
        TraceFile(const TraceFile&) = delete;
        TraceFile& operator=(const TraceFile&) = delete;
        std::FILE* file = nullptr;
        std::string name;
    };

  private:
    void keep(const LastChoices& c);

    UserSettings settings_;
    std::optional<std::string> lastPath_;
    bool keepFailed_ = false;
    TraceFile traceFile_;
    QtEventLoop loop_;
    std::unique_ptr<QtPorts> ports_;
    Trace trace_;
    SessionLog sessionLog_;
    QtTranslations qtTranslations_;
    QtDialogs qtDialogs_;
    TracedDialogs dialogs_;
    PosixSystem system_;
    TForm1 form_;
    MainWindow window_;
};

}  // namespace isdnta::qt
