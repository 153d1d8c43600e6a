// Supervisor: a shell command's runs on several ports at once, one worker
// process a port, watched from here. POSIX only: no Qt, no form.
//
// How it works: runWorkers() starts this program again per worker, with the
// command's words, --port, --json and the rest, its standard output and
// error on pipes; it reads each worker's JSON events into the report as
// they come and its standard error as notes. A worker that ends without its
// result (killed, crashed) gets one from here, with the step or line its
// events had reached, whether the adapter is left erased, and its lock file
// removed. catchSignals() takes SIGINT and SIGTERM for the whole command:
// each is passed on to the workers running then, and once one has come no
// further worker starts (signalled()). A worker knows its parent by
// ISDNTA_SHELL_PARENT: outliveNoParent() has it end (as on SIGTERM) when the
// parent dies, and not start when the parent is gone already; after it,
// isWorker() says so, and what the parent has said already (the settings
// file's warnings) a worker does not say again.
//
// Interface:
//   catchSignals(), signalled()    the command's SIGINT and SIGTERM
//   outliveNoParent()              in a worker: false when its parent is gone
//   isWorker()                     started by runWorkers (once outliveNoParent ran)
//   runWorkers(workers, args, tail, env, report)   until every worker has ended
//   resultEvent(port, result, text)  a result for a run that could not say it
#pragma once

#include <string>
#include <vector>

#include "shell/PortRun.h"
#include "shell/Report.h"

namespace isdnta::shell {

struct Worker {
    std::string port;        // as the user named it: "COM3" or a device path
    std::string device;      // what stands behind it, as the report shows it
    std::string lockDevice;  // the device node a killed worker's lock names; empty: none
};

void catchSignals();
int signalled();
bool outliveNoParent();
bool isWorker();

// Each worker runs `args` --port PORT --json `tail`, with `extraEnv`
// ("NAME=value") in place of those variables of ours.
void runWorkers(const std::vector<Worker>& workers, const std::vector<std::string>& args,
                const std::vector<std::string>& tail, const std::vector<std::string>& extraEnv,
                Report& report);

Event resultEvent(const std::string& port, Result r, std::string text);

}  // namespace isdnta::shell
