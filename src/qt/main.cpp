// isdnta: the maintenance tool's window.
//
// The program is the App (qt/App.h): the form on the Qt event loop, with
// its ports, dialogs and trace from the environment and the settings file.
// --help and --version are answered first, without a window. Arguments that
// Qt does not take for itself are the program's parameters; one that does
// nothing is named once on standard error, and ignored as ever. SIGPIPE is
// ignored: a reader that went makes writes fail, which the trace and the
// session log report once.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "qt/App.h"
#include "qt/ProgramInfo.h"
#include "qt/Shell.h"
#include "qt/WindowFont.h"
#include "shell/Options.h"

int main(int argc, char** argv) {
    // A closed pipe on stdout or stderr (`isdnta 2>&1 | head`) is a write
    // error for the trace to report, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // `isdnta scan`, `upgrade`, `settings`: no window, no display.
    if (const std::vector<std::string> args(argv + 1, argv + argc);
        isdnta::shell::isShellCommand(args))
        return isdnta::qt::runShell(args, argv[0]);
    // Before the QApplication: these need no display.
    if (auto text = isdnta::qt::infoRequest(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication qapp(argc, argv);
    isdnta::qt::WindowFont::apply(qapp);
    // QApplication has removed its own options from argv.
    const std::vector<std::string> params(argv + 1, argv + argc);
    for (std::string p : isdnta::ignoredParams(params)) {
        for (char& c : p)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        std::fprintf(stderr, "isdnta: unknown parameter %s ignored; isdnta --help lists them\n",
                     p.c_str());
    }
    isdnta::qt::App app(params);
    app.start();
    return qapp.exec();
}
