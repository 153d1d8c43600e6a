// isdnta: the maintenance tool's window.
//
// The program is the App (qt/App.h): the form on the Qt event loop, with
// its ports, dialogs and trace from the environment. Arguments that Qt does
// not take for itself are the program's parameters.
#include <QApplication>
#include <string>
#include <vector>

#include "qt/App.h"
#include "qt/WindowFont.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    isdnta::qt::WindowFont::apply(qapp);
    // QApplication has removed its own options from argv.
    isdnta::qt::App app(std::vector<std::string>(argv + 1, argv + argc));
    app.start();
    return qapp.exec();
}
