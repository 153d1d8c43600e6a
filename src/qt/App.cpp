#include "qt/App.h"

namespace isdnta::qt {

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
      dialogs_(qtDialogs_, trace_),
      system_([env](const char* name) { return env(name); }),
      form_(loop_, *ports_, dialogs_, system_, std::move(args)),
      window_(form_) {
    trace_.attach(form_.controls, form_.Comm1);
    qtDialogs_.setWindow(&window_);
}

App::~App() = default;

void App::start() {
    form_.FormCreate();
    window_.showCentered();
}

}  // namespace isdnta::qt
