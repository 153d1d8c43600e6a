#include "qt/App.h"

namespace isdnta::qt {

namespace {
// The device behind a port as the session log names it; empty: no such port.
std::string portDevice(const PortProvider* ports, int port) {
    const auto* mapped = dynamic_cast<const QtPorts*>(ports);
    if (!mapped)
        return {};
    const auto it = mapped->map().ports.find(port);
    if (it == mapped->map().ports.end())
        return {};
    return it->second.kind == PortTarget::Kind::Sim ? "sim" : it->second.device;
}
}  // namespace

std::optional<std::string> sessionLogPath(const EnvLookup& env) {
    std::optional<std::string> path = env("ISDNTA_LOG");
    if (path && path->empty())
        return std::nullopt;
    return path;
}

App::TraceFile::TraceFile(const EnvLookup& env) {
    const std::optional<std::string> path = env("ISDNTA_TRACE");
    if (!path || path->empty())
        return;
    name = *path == "-" ? "stderr" : *path;
    file = *path == "-" ? stderr : std::fopen(path->c_str(), "w");
    if (!file)
        std::perror(path->c_str());
}

App::TraceFile::~TraceFile() {
    if (file && file != stderr)
        std::fclose(file);
}

App::App(std::vector<std::string> args, const EnvLookup& env)
    : traceFile_(env),
      ports_(makePorts(loop_, env, systemSerialDevices)),
      trace_(loop_, traceFile_.file, traceFile_.name),
      sessionLog_(sessionLogPath(env).value_or(""), "isdnta " ISDNTA_VERSION, kPortCount,
                  [ports = ports_.get()](int n) { return portDevice(ports, n); }),
      dialogs_(qtDialogs_, trace_),
      system_([env](const char* name) { return env(name); }),
      form_(loop_, *ports_, dialogs_, system_, std::move(args)),
      window_(form_) {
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
