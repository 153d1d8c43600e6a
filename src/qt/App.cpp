#include "qt/App.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Say.h"
#include "platform/StateFolder.h"

namespace isdnta::qt {

std::optional<std::string> sessionLogPath(const EnvLookup& env, const UserSettings& settings) {
    // Set, even empty, the environment wins over the file.
    std::optional<std::string> path = env("ISDNTA_LOG");
    if (!path)
        path = settings.logFile;
    // An empty path means no log, so ISDNTA_LOG set to nothing switches off a log the settings
    // file asks for.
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
        say("isdnta: " + *path + ": " + std::strerror(err));
    }
}

App::TraceFile::~TraceFile() {
    if (file && file != stderr)
        std::fclose(file);
}

UserSettings readSettings(const EnvLookup& env) {
    UserSettings s = readUserSettings(userSettingsPath(env), env);
    for (const auto& e : s.errors)
        say("isdnta: " + e);
    return s;
}

std::optional<std::string> lastChoicesPath(const EnvLookup& env) {
    const auto folder = stateFolder(env);
    return folder ? std::optional(*folder + "/last") : std::nullopt;
}

namespace {

// Nothing remembered is better than a start taken from a garbled file.
LastChoices readLastChoices(const std::string& path) {
    std::string why;
    const auto text = readStateFile(path, &why);
    if (!text) {
        if (!why.empty())
            say("isdnta: " + why + "; ignored");
        return {};
    }
    const ParsedLastChoices parsed = parseLastChoices(*text);
    if (!parsed.choices) {
        say("isdnta: " + path + ": " + parsed.why + "; ignored");
        return {};
    }
    return *parsed.choices;
}

// A remembered file that is there but cannot be used (a FIFO, a device, a
// file the system will not read) is said once and forgotten, so the next
// choice does not write it back. One that is gone is passed over without a
// word and kept: the stick it was on may be plugged in again.
LastChoices usable(LastChoices last, const System& system) {
    struct stat st {};
    if (!last.file ||
        (::stat(last.file->c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return last;
    FileProblem why;
    if (system.readFile(*last.file, &why))
        return last;
    const std::string words = why.kind == FileProblem::Kind::NotRegular ? "not a regular file"
                              : why.kind == FileProblem::Kind::TooBig
                                  ? "larger than " + std::to_string(kMaxReadFile >> 20) + " MiB"
                                  : "cannot be read: " + why.detail;
    say("isdnta: the remembered file " + *last.file + ": " + words + "; ignored");
    last.file.reset();
    return last;
}

}  // namespace

App::App(std::vector<std::string> args, const EnvLookup& env, const DeviceList& devices)
    : settings_(readSettings(env)),
      lastPath_(lastChoicesPath(env)),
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
    // The user is on the settings tab: a write says there what the adapter holds.
    form_.setConfirmWrites(true);
    trace_.attach(form_.controls, form_.Comm1);
    sessionLog_.attach(form_.Comm1);
    qtDialogs_.setWindow(&window_);
    qtTranslations_.follow(form_.controls);
    if (lastPath_) {
        form_.setLastChoices(usable(readLastChoices(*lastPath_), system_));
        form_.onChoice = [this](const LastChoices& c) { keep(c); };
    }
}

void App::keep(const LastChoices& c) {
    std::string why;
    const std::string folder = lastPath_->substr(0, lastPath_->rfind('/'));
    if ((makeFolder(folder, &why) && writeStateFile(*lastPath_, formatLastChoices(c), &why)) ||
        std::exchange(keepFailed_, true))
        return;
    say("isdnta: " + why + "; the choice is not kept for the next start");
}

App::~App() = default;

void App::start() {
    form_.FormCreate();
    window_.showCentered();
}

}  // namespace isdnta::qt
