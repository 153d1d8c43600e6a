#include "qt/Shell.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/DeviceCheck.h"
#include "platform/Say.h"
#include "platform/SessionLog.h"
#include "platform/StateFolder.h"
#include "platform/System.h"
#include "ports/QtPorts.h"
#include "ports/UserSettings.h"
#include "qt/App.h"
#include "qt/PortRunHere.h"
#include "shell/FileCheck.h"
#include "shell/Options.h"
#include "shell/ProfileOutput.h"
#include "shell/Report.h"
#include "shell/ReportSetup.h"
#include "shell/StandardOutput.h"
#include "shell/Supervisor.h"
#include "transport/PortName.h"
#include "transport/PortUrl.h"

namespace isdnta::qt {

namespace {

using shell::Command;
using shell::Event;
using shell::holdClosedStdout;
using shell::kOutputLost;
using shell::Options;
using shell::Report;
using shell::Result;
using shell::resultEvent;
using shell::withOutput;
using shell::writeOut;

// A port as the user named it and what the form knows it by.
struct Port {
    std::string name;  // "COM3" or the path as given
    int number = 0;    // 1..8
    std::optional<PortTarget> target;
};

// What the settings file cannot give is said by the parent alone: its
// workers read the same file.
PortMap machineMap(const UserSettings& settings) {
    PortMap map = mapPorts(processEnvironment, settings, systemSerialDevices, deviceIdentity);
    if (!shell::isWorker())
        for (const auto& e : map.errors)
            say("isdnta: " + e);
    return map;
}

// A COM name as the map has it; a device path as the port the map gives
// that device, else as COM1 of its own.
Port resolve(const std::string& given, const PortMap& map) {
    Port p;
    if (const auto n = comPortNumber(given)) {
        p.number = *n;
        p.name = "COM" + std::to_string(*n);
        if (const auto it = map.ports.find(*n); it != map.ports.end())
            p.target = it->second;
        return p;
    }
    p.name = given;
    // Options has refused a bad URL already.
    if (const auto url = parsePortUrl(given)) {
        p.number = 1;
        p.target = PortTarget{PortTarget::Kind::Net, {}, {}, {}, *url};
        for (const auto& [n, t] : map.ports)
            if (t.kind == PortTarget::Kind::Net && t.url == *url) {
                p.number = n;
                break;
            }
        return p;
    }
    const auto id = deviceIdentity(given);
    for (const auto& [n, t] : map.ports) {
        if (t.kind != PortTarget::Kind::Device)
            continue;
        if (t.device == given || (id && deviceIdentity(t.device) == id)) {
            p.number = n;
            p.target = t;
            return p;
        }
    }
    p.number = 1;
    p.target = PortTarget{PortTarget::Kind::Device, given, {}, {}, {}};
    return p;
}

std::vector<Port> mappedPorts(const PortMap& map) {
    std::vector<Port> out;
    for (const auto& [n, t] : map.ports)
        out.push_back({"COM" + std::to_string(n), n, t});
    return out;
}

// A refusal before any adapter is touched: said on stderr, and as a result
// of no port for a script reading JSON.
int refuse(Report& report, bool json, Result r, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        say("isdnta: " + shell::oneLine(line));
        text += (text.empty() ? "" : "\n") + line;
    }
    if (json)
        report.add(resultEvent({}, r, text));
    return withOutput(shell::exitCode(r));
}

int refuse(Report& report, bool json, Result r, const std::string& text) {
    return refuse(report, json, r, std::vector<std::string>{text});
}

// The firmware's SHA-256, hex: what `check` says and a worker compares.
std::string digestOf(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

PortMap onlyPort(const Port& p) {
    PortMap m;
    if (p.target)
        m.ports[p.number] = *p.target;
    return m;
}

// --- Several ports, a worker process each -----------------------------------

std::vector<shell::Worker> workersFor(const std::vector<Port>& ports) {
    std::vector<shell::Worker> out;
    for (const Port& p : ports) {
        shell::Worker w;
        w.port = p.name;
        if (p.target) {
            w.device = describeTarget(*p.target);
            if (p.target->kind == PortTarget::Kind::Device)
                w.lockDevice = realDevice(p.target->device);
        }
        out.push_back(std::move(w));
    }
    return out;
}

// Where an adapter answers, every mapped port scanned at once, into
// `scanned` (on a terminal its live lines, else quiet); `interrupted` gets
// what the ports where an upgrade was interrupted need. `env`: the
// workers' (the firmware's digest).
std::vector<Port> adapterPorts(const PortMap& map, const char* argv0,
                               const std::vector<std::string>& env, std::string& interrupted,
                               Report& scanned) {
    std::vector<Port> all = mappedPorts(map);
    std::vector<Port> found;
    std::vector<std::string> adapters;
    scanned.setListener([&](const Event& e) {
        if (e.event == "result" && e.code == 0)
            adapters.push_back(e.port);
        else if (e.event == "result" && e.interruptedUpgrade)
            interrupted += "; " + e.text;
    });
    shell::runWorkers(workersFor(all), {argv0, "scan"}, {}, env, scanned);
    scanned.finish(true);
    for (const Port& p : all)
        if (std::find(adapters.begin(), adapters.end(), p.name) != adapters.end())
            found.push_back(p);
    return found;
}

// --- The commands ------------------------------------------------------------

int refuse(Report& report, bool json, const shell::Refusal& r) {
    return refuse(report, json, r.result, r.lines);
}

// The upgrade's file check alone, touching no port: what upgrade would
// refuse the file for, or what it would send (its lines and SHA-256).
int checkFile(const std::string& file, Report& report, bool json) {
    shell::CheckedFirmware firmware;
    if (const auto refusal = shell::checkFirmwareFile(file, false, false, digestOf, firmware))
        return refuse(report, json, *refusal);
    const std::string text =
        shell::checkedFileWords(file, firmware.lines, digestOf(*firmware.bytes));
    if (json)
        report.add(resultEvent({}, Result::Done, text));
    else
        writeOut(shell::oneLine(text) + "\n");
    return withOutput(0);
}

}  // namespace

int runShell(const std::vector<std::string>& args, const char* argv0) {
    const shell::ParsedOptions parsed = shell::parseOptions(args);
    if (!parsed.error.empty()) {
        say("isdnta: " + parsed.error + "\n" + shell::usageText());
        return shell::exitCode(Result::Usage);
    }
    const Options& o = parsed.options;
    if (o.command == Command::Help) {
        std::fputs(shell::usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A closed pipe is a write error, not the end of a run on an adapter.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are caught before a child checks for its parent: a SIGTERM
    // for a parent that died meanwhile ends it as an interrupt.
    shell::catchSignals();
    if (!shell::outliveNoParent())
        return shell::exitCode(Result::Interrupted);
    holdClosedStdout();
    int argc = 1;
    char name[] = "isdnta";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const UserSettings settings =
        shell::isWorker()
            ? readUserSettings(userSettingsPath(processEnvironment), processEnvironment)
            : readSettings(processEnvironment);
    const PortMap map = machineMap(settings);
    std::unique_ptr<Report> report = shell::makeReport(o);

    PortJob job;
    job.command = o.command;
    job.yes = o.yes;
    job.type = o.type;
    job.file = o.file;
    // Named from the root: the restore command printed works from anywhere.
    job.settingsBackup = o.settingsBackup.empty()
                             ? settingsBackupFolder(processEnvironment).value_or("")
                             : absolutePath(o.settingsBackup);
    job.withoutBackup = o.withoutSettingsBackup;

    if (o.command == Command::Check)
        return checkFile(o.file, *report, o.json);
    if (o.command == Command::Upgrade) {
        shell::CheckedFirmware firmware;
        if (const auto refusal = shell::checkFirmwareFile(o.file, o.yes, true, digestOf, firmware))
            return refuse(*report, o.json, *refusal);
        job.firmware = firmware.bytes;
        job.fileLines = firmware.lines;
        if (job.firmware)
            job.firmwareDigest = digestOf(*job.firmware);
    }
    if (o.command == Command::SettingsGet && !o.output.empty()) {
        if (const auto why = shell::profileTargetProblem(o.output)) {
            say("isdnta: " + o.output + ": " + *why + ": no adapter was read");
            return kOutputLost;
        }
    }
    if (o.command == Command::SettingsSet) {
        if (const auto refusal = shell::readProfileFile(o.file, job.profile))
            return refuse(*report, o.json, *refusal);
    }

    // The firmware's digest, from the parent to its workers.
    const std::vector<std::string> workerEnv = shell::digestEnvironment(job.firmwareDigest);

    std::vector<Port> ports;
    for (const std::string& p : o.ports) {
        Port port = resolve(p, map);
        // Two runs on one device would interleave their commands.
        // Two names of one device, a link and its node, are one port too.
        const auto sameDevice = [](const PortTarget& a, const PortTarget& b) {
            if (describeTarget(a) == describeTarget(b))
                return true;
            if (a.kind != PortTarget::Kind::Device || b.kind != PortTarget::Kind::Device)
                return false;
            const auto ia = deviceIdentity(a.device);
            return ia && ia == deviceIdentity(b.device);
        };
        for (const Port& q : ports)
            if (q.target && port.target && sameDevice(*q.target, *port.target)) {
                say("isdnta: " + q.name + " and " + port.name + " are the same port");
                return shell::exitCode(Result::Usage);
            }
        ports.push_back(std::move(port));
    }
    if (o.command == Command::Scan && ports.empty()) {
        ports = mappedPorts(map);
        if (ports.empty())
            return refuse(*report, o.json, Result::NoAdapter,
                          "no port to scan: COM1 to COM8 are all empty");
    }
    // One session a run, however many workers it starts: they add their
    // ports' lines to it.
    std::optional<SessionLog> session;
    if (!shell::isWorker())
        session.emplace(sessionLogPath(processEnvironment, settings).value_or(""),
                        "isdnta " ISDNTA_VERSION, kPortCount,
                        [&map](int n) { return map.deviceOf(n); });
    // A log that cannot be written is said once, by the session.
    const bool logging = !session || session->writing();
    if (o.all) {
        std::string interrupted;
        const std::unique_ptr<Report> scanned = shell::makeScanReport(o.json);
        ports = adapterPorts(map, argv0, workerEnv, interrupted, *scanned);
        if (shell::signalled())
            return refuse(*report, o.json, Result::Interrupted,
                          "interrupted during the scan: no adapter was touched");
        if (ports.empty()) {
            // Every port the scan tried, and what it found there.
            if (!o.json)
                writeOut(scanned->scanTable(shell::tableWidth()));
            return refuse(*report, o.json, Result::NoAdapter,
                          "no adapter answered on any port" + interrupted);
        }
    }
    if (shell::signalled())
        return refuse(*report, o.json, Result::Interrupted, "interrupted: no adapter was touched");

    std::string profileText;
    if (ports.size() > 1) {
        // Each worker is this command on its port; runWorkers adds --port
        // and --json.
        Options each = o;
        each.ports.clear();
        each.all = false;
        each.json = false;
        each.output.clear();
        if (!each.settingsBackup.empty())
            each.settingsBackup = job.settingsBackup;
        std::vector<std::string> tail = each.toArguments();
        std::vector<std::string> words = shell::commandWords(o.command);
        tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(words.size()));
        words.insert(words.begin(), argv0);
        shell::runWorkers(workersFor(ports), words, tail, workerEnv, *report);
    } else if (ports.size() == 1) {
        const HereResult r = runHere(job, settings, onlyPort(ports.front()), ports.front().number,
                                     ports.front().name, *report, logging);
        profileText = r.profileText;
    } else if (o.command != Command::Scan) {
        // As the window: the port where a scan finds the adapter.
        const HereResult r = runHere(job, settings, map, 0, "", *report, logging);
        profileText = r.profileText;
    }
    const bool tableFollows = !o.json && (o.command != Command::SettingsGet || !o.output.empty());
    report->finish(tableFollows);

    if (o.command == Command::SettingsGet && !profileText.empty()) {
        if (!o.output.empty()) {
            if (const auto why = shell::writeProfileFile(o.output, profileText)) {
                say("isdnta: " + o.output + ": " + *why + ": the profile is lost");
                return kOutputLost;
            }
        } else if (!o.json) {
            writeOut(profileText);
        }
    }
    if (!o.json) {
        if (o.command == Command::Scan)
            writeOut(report->scanTable(shell::tableWidth()));
        else if (o.command != Command::SettingsGet || !o.output.empty())
            writeOut(report->table(shell::tableWidth()));
    }
    if (o.command == Command::Scan) {
        // Some port answered as the adapter; else why the first did not.
        return withOutput(report->anyDone() ? 0
                                            : report->exitCode(shell::exitCode(Result::NoAdapter)));
    }
    return withOutput(report->exitCode(shell::exitCode(Result::NoAdapter)));
}

}  // namespace isdnta::qt
