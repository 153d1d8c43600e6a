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
#include <string>
#include <vector>

#include "qt/App.h"
#include "qt/WindowFont.h"

namespace {

using isdnta::TForm1;
using isdnta::qt::App;

int usage() {
    std::fprintf(stderr, "usage: isdnta-screenshot [--prefix P] [--wait MS] DIR [-- PARAMETERS]\n");
    return 2;
}

bool save(QWidget& window, const QString& path) {
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool grabTab(TForm1& form, QWidget& window, int tab, const QString& path) {
    // As if the user had picked the tab.
    form.TabUpGrade.userSelect(tab);
    QApplication::processEvents();
    return save(window, path);
}

// The emulated adapter on COM3 and no other port; the rest of the
// environment (trace, locale) as it is.
std::optional<std::string> environment(const std::string& name) {
    for (int n = 1; n <= isdnta::qt::kPortCount; ++n)
        if (name == "ISDNTA_COM" + std::to_string(n))
            return n == 3 ? "sim" : "";
    return isdnta::qt::processEnvironment(name);
}

// The tabs, once the scan has had `waitMs` to end.
int tabs(App& app, const QDir& out, const QString& prefix, int waitMs) {
    int rc = 0;
    QTimer::singleShot(waitMs, &app.window(), [&] {
        TForm1& form = app.form();
        QWidget& window = app.window();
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
    QApplication::exec();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    isdnta::qt::WindowFont::apply(qapp);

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
    const QDir out(dir);

    App app(formArgs, environment);
    app.start();
    return tabs(app, out, prefix, waitMs);
}
