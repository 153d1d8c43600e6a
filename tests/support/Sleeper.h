// Sleeper: another program for a test to find holding a device, a shell
// that runs `setup` (with the device as $0) and then becomes "sleep 60".
//
// How it works: the shell says its pid on stdout before it execs sleep,
// which keeps that pid; the Sleeper is ready once the kernel lists the
// process as "sleep" (/proc/<pid>/comm), so that a check names it so. It is
// killed with its ChildProcess.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

namespace isdnta::test {

// What the kernel lists as the program that holds a file open.
inline std::string commOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

struct Sleeper {
    static constexpr std::chrono::seconds kWait{20};

    Sleeper(const std::string& setup, const std::string& device)
        : process({"/bin/sh", "-c", setup + "echo $$ && exec sleep 60", device}, {}, {true, {}}) {
        if (const auto line = process.readLine(kWait))
            pid = std::stoi(*line);
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (pid > 0 && commOf(pid) != "sleep" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool ready() const { return pid > 0 && commOf(pid) == "sleep"; }

    ChildProcess process;
    int pid = 0;
};

}  // namespace isdnta::test
