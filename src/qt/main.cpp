// isdnta: the maintenance tool's window.
//
// The program is the App (qt/App.h): the form on the Qt event loop, with
// its ports, dialogs and trace from the environment and the settings file.
// --help and --version are answered first, without a window. Arguments that
// Qt does not take for itself are the program's parameters; one that does
// nothing is named once on standard error, and ignored as ever; but a first
// word that is no parameter and near a command ("upgarde") is a mistyped
// command, a usage error (2), and a window with no display to open on is
// said in one line (2) where Qt would abort. SIGPIPE is
// ignored: a reader that went makes writes fail, which the trace and the
// session log report once.
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "platform/Say.h"
#include "qt/App.h"
#include "qt/ProgramInfo.h"
#include "qt/Shell.h"
#include "shell/Options.h"
#include "views/WindowFont.h"

int main(int argc, char** argv) {
    // A closed pipe on stdout or stderr (`isdnta 2>&1 | head`) is a write
    // error for the trace to report, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // `isdnta scan`, `upgrade`, `settings`: no window, no display.
    if (const std::vector<std::string> args(argv + 1, argv + argc);
        isdnta::shell::isShellCommand(args))
        return isdnta::qt::runShell(args, argv[0]);
    // Before the QApplication: these need no display.
    const std::vector<std::string> given(argv + 1, argv + argc);
    if (auto text = isdnta::qt::infoRequest(given)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A first word that is no parameter but near a command is a mistyped
    // command: it would open the window and scan. Any other unknown word is
    // an ignored parameter, as ever.
    if (!given.empty() && !given.front().starts_with("-") &&
        isdnta::parseParam(given.front()).kind == isdnta::Param::Kind::None) {
        if (const auto meant = isdnta::shell::nearestCommand(given.front())) {
            isdnta::say("isdnta: unknown command \"" + given.front() +
                        "\"; did you mean \"isdnta " + *meant + "\"?\n" +
                        isdnta::shell::usageText());
            return 2;
        }
    }
    // Qt aborts when it finds no display; say why in one line instead.
    if (auto why = isdnta::qt::displayProblem(
            given, [](const char* name) { return std::getenv(name); },
            [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; })) {
        isdnta::say("isdnta: " + *why);
        return 2;
    }
    QApplication qapp(argc, argv);
    isdnta::qt::WindowFont::apply(qapp);
    // QApplication has removed its own options from argv.
    const std::vector<std::string> params(argv + 1, argv + argc);
    for (std::string p : isdnta::ignoredParams(params)) {
        for (char& c : p)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        isdnta::say("isdnta: unknown parameter " + p + " ignored; isdnta --help lists them");
    }
    isdnta::qt::App app(params);
    app.start();
    return qapp.exec();
}
