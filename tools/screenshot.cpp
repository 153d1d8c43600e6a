// isdnta-screenshot: pictures of the window's tabs for the docs.
//
// Runs the real window offscreen with the built-in emulated adapter on COM3
// (no other ports), lets the start-up port scan run to its end in real time,
// then grabs each tab of the notebook into <dir>/<prefix>upgrade.png and
// <dir>/<prefix>setting.png, and the POTS panel into <dir>/<prefix>pots.png.
// The language follows the locale variables, so
//   LC_ALL=es_ES.UTF-8 isdnta-screenshot --prefix es- docs/screenshots
// gives the Spanish pictures.
//
// Usage: isdnta-screenshot [--prefix P] [--wait MS] DIR [-- PARAMETERS]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Form.h"
#include "platform/System.h"
#include "qt/MainWindow.h"
#include "qt/QtDialogs.h"
#include "qt/QtEventLoop.h"
#include "qt/QtPorts.h"
#include "qt/WindowFont.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: isdnta-screenshot [--prefix P] [--wait MS] DIR [-- PARAMETERS]\n");
    return 2;
}

bool grabTab(isdnta::TForm1& form, QWidget& window, int tab, const QString& path) {
    // As if the user had picked the tab.
    form.TabUpGrade.userSelect(tab);
    QApplication::processEvents();
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int n = 1; n <= isdnta::qt::kPortCount; ++n)
        setenv(("ISDNTA_COM" + std::to_string(n)).c_str(), n == 3 ? "sim" : "", 1);

    QApplication app(argc, argv);
    isdnta::qt::WindowFont::apply(app);

    QString prefix;
    QString dir;
    int waitMs = 8000;                  // the scan of eight ports ends after about six seconds
    std::vector<std::string> formArgs;  // after "--": the program's own parameters
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) {
            for (++i; i < args.size(); ++i)
                formArgs.push_back(args[i].toStdString());
            break;
        }
        if (args[i] == QLatin1String("--prefix") && i + 1 < args.size())
            prefix = args[++i];
        else if (args[i] == QLatin1String("--wait") && i + 1 < args.size())
            waitMs = args[++i].toInt();
        else if (!args[i].startsWith(QLatin1String("--")) && dir.isEmpty())
            dir = args[i];
        else
            return usage();
    }
    if (dir.isEmpty())
        return usage();
    QDir().mkpath(dir);

    isdnta::qt::QtEventLoop loop;
    auto ports = isdnta::qt::makePorts(loop);
    isdnta::qt::QtDialogs dialogs;
    isdnta::PosixSystem system;
    isdnta::TForm1 form(loop, *ports, dialogs, system, formArgs);
    isdnta::qt::MainWindow window(form);
    dialogs.setWindow(&window);
    form.FormCreate();
    window.showCentered();

    int rc = 0;
    QTimer::singleShot(waitMs, &window, [&] {
        const QDir out(dir);
        if (!grabTab(form, window, 0, out.filePath(prefix + "upgrade.png")) ||
            !grabTab(form, window, 1, out.filePath(prefix + "setting.png")))
            rc = 1;
        // The POTS panel, as its button opens it.
        form.PotsSet.setVisible(true);
        if (rc == 0 && !grabTab(form, window, 1, out.filePath(prefix + "pots.png")))
            rc = 1;
        // Leaves any dialog's loop as well.
        QApplication::exit(rc);
    });
    app.exec();
    return rc;
}
