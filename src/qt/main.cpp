// isdnta: the maintenance tool's window.
//
// Wires the form to Qt: the Qt event loop, the serial ports (ISDNTA_COM<n>
// picks a device, "sim" the built-in emulated adapter), the dialogs, the
// trace (ISDNTA_TRACE=<file>, "-" for stderr) and the window. Arguments
// that Qt does not take for itself are the program's parameters.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Form.h"
#include "platform/System.h"
#include "platform/Trace.h"
#include "qt/MainWindow.h"
#include "qt/QtDialogs.h"
#include "qt/QtEventLoop.h"
#include "qt/QtPorts.h"
#include "qt/WindowFont.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    isdnta::qt::WindowFont::apply(app);

    // QApplication has removed its own options from argv.
    std::vector<std::string> args(argv + 1, argv + argc);

    std::FILE* traceFile = nullptr;
    if (const char* path = std::getenv("ISDNTA_TRACE"); path && *path) {
        traceFile = std::string(path) == "-" ? stderr : std::fopen(path, "w");
        if (!traceFile)
            std::perror(path);
    }

    isdnta::qt::QtEventLoop loop;
    auto ports = isdnta::qt::makePorts(loop);
    isdnta::Trace trace(loop, traceFile);
    isdnta::qt::QtDialogs qtDialogs;
    isdnta::TracedDialogs dialogs(qtDialogs, trace);
    isdnta::PosixSystem system;
    isdnta::TForm1 form(loop, *ports, dialogs, system, std::move(args));
    trace.attach(form.controls, form.Comm1);

    isdnta::qt::MainWindow window(form);
    qtDialogs.setWindow(&window);
    form.FormCreate();
    window.showCentered();
    const int rc = app.exec();
    if (traceFile && traceFile != stderr)
        std::fclose(traceFile);
    return rc;
}
