#include "qt/App.h"

#include "platform/StateFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace isdnta::qt {

std::optional<std::string> sessionLogPath(const EnvLookup& env, const UserSettings& settings) {
    // Set, even empty, the environment wins over the file.
    std::optional<std::string> path = env("ISDNTA_LOG");
    if (!path)
        path = settings.logFile;
    if (path && path->empty())
        return std::nullopt;
    return path;
}

App::TraceFile::TraceFile(const EnvLookup& env) {
    const std::optional<std::string> path = env("ISDNTA_TRACE");
    if (!path || path->empty())
        return;
    name = *path == "-" ? "stderr" : *path;
    if (*path == "-") {
        file = stderr;
        return;
    }
    // As fopen(path, "w") opens it.
    const int fd = openOutput(*path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    file = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!file) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr, "isdnta: %s: %s\n", path->c_str(), std::strerror(err));
    }
}

App::TraceFile::~TraceFile() {
    if (file && file != stderr)
        std::fclose(file);
}

UserSettings readSettings(const EnvLookup& env) {
    UserSettings s = readUserSettings(userSettingsPath(env), env);
    for (const auto& e : s.errors)
        std::fprintf(stderr, "isdnta: %s\n", e.c_str());
    return s;
}

App::App(std::vector<std::string> args, const EnvLookup& env, const DeviceList& devices)
    : settings_(readSettings(env)),
      traceFile_(env),
      ports_(makePorts(loop_, mapPorts(env, settings_, devices, deviceIdentity), devices,
                       deviceIdentity)),
      trace_(loop_, traceFile_.file, traceFile_.name),
      sessionLog_(sessionLogPath(env, settings_).value_or(""), "isdnta " ISDNTA_VERSION, kPortCount,
                  [ports = ports_.get()](int n) { return ports->map().deviceOf(n); }),
      dialogs_(qtDialogs_, trace_),
      system_([env](const char* name) { return env(name); }),
      form_(loop_, *ports_, dialogs_, system_, std::move(args)),
      window_(form_) {
    form_.setSettingsBackupFolder(settingsBackupFolder(env).value_or(""));
    trace_.attach(form_.controls, form_.Comm1);
    sessionLog_.attach(form_.Comm1);
    qtDialogs_.setWindow(&window_);
}

App::~App() = default;

void App::start() {
    form_.FormCreate();
    window_.showCentered();
}

}  // namespace isdnta::qt
