#include "qt/PortRunHere.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "platform/DeviceCheck.h"
#include "platform/Say.h"
#include "platform/SessionLog.h"
#include "platform/Trace.h"
#include "qt/App.h"
#include "qt/QtEventLoop.h"
#include "qt/QuitSignals.h"
#include "shell/FileCheck.h"
#include "shell/Supervisor.h"

namespace isdnta::qt {

namespace {

using shell::Command;
using shell::Event;
using shell::Result;

std::vector<std::string> formParams(const PortJob& job) {
    // AUTOOFF: nothing starts by itself; the run clicks what a user would.
    std::vector<std::string> params = {"AUTOOFF"};
    if (job.type)
        params.push_back("TYPE=" + std::to_string(*job.type));
    return params;
}

}  // namespace

HereResult runHere(const PortJob& job, const UserSettings& settings, PortMap map, int port,
                   const std::string& name, shell::Report& report, bool log) {
    // The drivers' lines, from their worker threads too, above the live lines.
    const SayTo aboveTheLiveLines([&report](const std::string& lines) { report.say(lines); });
    App::TraceFile traceFile(processEnvironment);
    QtEventLoop loop;
    auto ports = makePorts(loop, std::move(map));
    Trace trace(loop, traceFile.file, traceFile.name);
    // Its port's lines within the session the run's first process opened.
    SessionLog sessionLog(
        log ? sessionLogPath(processEnvironment, settings).value_or("") : "",
        "isdnta " ISDNTA_VERSION, kPortCount,
        [p = ports.get()](int n) { return p->map().deviceOf(n); }, stderr,
        &std::chrono::system_clock::now, SessionLog::Framing::Worker);
    shell::ShellDialogs shellDialogs(job.yes);
    TracedDialogs dialogs(shellDialogs, trace);
    shell::PinnedSystem system(job.file, job.firmware);
    TForm1 form(loop, *ports, dialogs, system, formParams(job));
    trace.attach(form.controls, form.Comm1);
    sessionLog.attach(form.Comm1);
    form.setSettingsBackupFolder(job.settingsBackup);
    form.setWithoutBackup(job.withoutBackup ? TForm1::WithoutBackup::GoOn
                                            : TForm1::WithoutBackup::Stop);
    form.setShellPortName(name);
    form.FormCreate();

    shell::PortRun run(form, shellDialogs, port, name, [&](const Event& e) { report.add(e); });
    run.onFinished = [](Result) { QCoreApplication::quit(); };
    if (job.firmware)
        run.setFileFacts(job.fileLines, job.firmwareDigest);
    QuitSignals quit([&](int) {
        loop.stop();
        loop.whenAwake([&] { run.interrupt(); });
    });
    run.setDeviceOf([p = ports.get()](int n) { return p->map().deviceOf(n); });
    run.setPresentDevices([] {
        std::vector<std::string> out;
        for (const SerialDevice& d : systemSerialDevices())
            out.push_back(d.stableName.empty() ? d.path : d.stableName + " (" + d.path + ")");
        return out;
    });
    loop.post([&] {
        // A signal came before this run's own handlers were in place.
        if (shell::signalled()) {
            run.interrupt();
            return;
        }
        switch (job.command) {
            case Command::Upgrade:
                run.upgrade(job.file);
                break;
            case Command::SettingsGet:
                run.settingsGet();
                break;
            case Command::SettingsSet:
                run.settingsSet(job.profile);
                break;
            default:
                run.scan();
                break;
        }
    });
    // The live lines' clocks go on between events, also while the form
    // blocks in a transfer (its sleeps let Qt's timers run).
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { report.tick(); });
    clock.start(1000);
    QCoreApplication::exec();
    form.FormDestroy();
    return {run.result(), run.profileText()};
}

}  // namespace isdnta::qt
