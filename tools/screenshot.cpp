// isdnta-screenshot: pictures of the window for the docs.
//
// Runs the real window offscreen with the built-in emulated adapter on COM3
// (no other ports) in real time. By default it lets the start-up port scan
// run to its end, then grabs each tab of the notebook into
// <dir>/<prefix>upgrade.png and <dir>/<prefix>setting.png, and the POTS panel
// into <dir>/<prefix>pots.png, and the upgrade tab with the port list's hint
// (each COMn and its device) into <dir>/<prefix>port-hint.png. With --upgrade it runs a whole
// firmware upgrade instead, as a user would start it, with a generated S-record file of 600 lines,
// and grabs <dir>/<prefix>upgrade-erase.png 3 s into the erase,
// <dir>/<prefix>upgrade-transfer.png in the middle of the transfer,
// <dir>/<prefix>upgrade-after.png 10 s after the transfer (the time left
// counting under the gauge in all three) and <dir>/<prefix>upgrade-done.png
// at its end (about a minute). With --preflight it
// clicks Upgrade on a firmware file with a wrong checksum and grabs the
// question that comes before anything is sent into <dir>/<prefix>preflight.png; with
// --unplug the emulated adapter vanishes in the middle of the transfer and
// <dir>/<prefix>upgrade-unplugged.png shows the window with its error box; with
// --server-gone the adapter's terminal server closes the connection there
// instead (<dir>/<prefix>upgrade-server-gone.png); with
// --refused the adapter reports a failure in the middle of the transfer
// (<dir>/<prefix>upgrade-refused.png, the window with its error box); with
// --interrupted the adapter is in its upgrade driver, as after an interrupted
// upgrade, and <dir>/<prefix>upgrade-interrupted.png shows the scan's warning; with
// --settings the adapter gives a SPID its field cannot hold and refuses an
// MSN: <dir>/<prefix>setting-not-read.png shows the marked field's hint, and
// <dir>/<prefix>setting-refused.png the warning after the write; with --written
// the switch type is changed on the settings tab and OK clicked, and
// <dir>/<prefix>setting-written.png shows the tab's line once the write is
// stored and read back. With --restore it
// changes the switch type, then upgrades an adapter that loses it: the close
// question during the erase goes to <dir>/<prefix>quit-question.png (answered
// No), the window with the button that writes the settings back to
// <dir>/<prefix>restore.png. The language follows the
// locale variables, so
//   LC_ALL=es_ES.UTF-8 isdnta-screenshot --prefix es- docs/screenshots
// gives the Spanish pictures.
//
// Usage: isdnta-screenshot [--upgrade|--preflight|--unplug|--server-gone|--refused|
//                           --interrupted|--settings|--written|--restore]
//                          [--prefix P] [--wait MS] DIR
//                          [-- PARAMETERS]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "i18n/Messages.h"
#include "qt/App.h"
#include "support/SRecords.h"
#include "views/WindowFont.h"

namespace {

using isdnta::TForm1;
using isdnta::qt::App;

constexpr int kFirmwareLines = 600;
constexpr int kUpgradeLimitMs = 240000;

int usage() {
    std::fprintf(stderr,
                 "usage: isdnta-screenshot [--upgrade|--preflight|--unplug|--refused|--interrupted|"
                 "--settings|--written|--restore] [--prefix P] [--wait MS] DIR [-- PARAMETERS]\n");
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

// What COM3's emulated adapter does; --unplug makes it vanish mid-transfer.
std::string com3 = "sim";

QString stateHome() {
    return QDir::temp().filePath(QStringLiteral("isdnta-screenshot-state"));
}

// The emulated adapter on COM3 and no other port, unless ISDNTA_COM<n> says
// otherwise; no settings file; a state folder of its own; the rest of the
// environment (trace, locale) as it is.
std::optional<std::string> environment(const std::string& name) {
    for (int n = 1; n <= isdnta::qt::kPortCount; ++n)
        if (name == "ISDNTA_COM" + std::to_string(n)) {
            if (auto v = isdnta::qt::processEnvironment(name))
                return v;
            return n == 3 ? com3 : "";
        }
    if (name == "HOME" || name == "XDG_CONFIG_HOME")
        return std::nullopt;
    // A state folder of the tool's own, emptied at each start: the settings
    // saved before an upgrade go there, and nothing remembered from an
    // earlier run (another language) changes the pictures.
    if (name == "XDG_STATE_HOME")
        return stateHome().toStdString();
    return isdnta::qt::processEnvironment(name);
}

// The shown top-level widget of a class (the last one), if any.
QWidget* shownTopLevel(const char* className) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            found = w;
    return found;
}

// The window with a top-level widget of its own (a hint, a box) painted in
// where it stands, which may be past the window's edge.
bool saveOver(QWidget& window, QWidget& top, QSize size, const QString& path) {
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const QRect area = window.rect().united(QRect(top.pos() - origin, size));
    QPixmap picture(area.size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(-area.topLeft(), window.grab());
    painter.drawPixmap(top.pos() - origin - area.topLeft(), top.grab());
    painter.end();
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// A tab with the hint of one of its controls shown below it, as the pointer
// resting on the control shows it.
bool grabHint(TForm1& form, QWidget& window, int tab, const char* control, const QString& path) {
    form.TabUpGrade.userSelect(tab);
    QApplication::processEvents();
    auto* box = window.findChild<QWidget*>(QString::fromLatin1(control));
    if (!box)
        return false;
    QToolTip::showText(box->mapToGlobal(QPoint(box->width() / 2, box->height())), box->toolTip(),
                       box);
    QApplication::processEvents();
    QWidget* tip = shownTopLevel("QTipLabel");
    if (!tip)
        return false;
    // The hint may reach past the window, as it does on the screen.
    const bool saved = saveOver(window, *tip, tip->size(), path);
    QToolTip::hideText();
    return saved;
}

// The message box that is up over the window, grabbed where it stands and
// then closed (for a question: No).
bool grabBoxAndClose(QWidget& window, const QString& path) {
    QWidget* box = shownTopLevel("QMessageBox");
    if (!box)
        return false;
    const bool saved = saveOver(window, *box, box->frameSize(), path);
    box->close();
    return saved;
}

// A firmware file of `lines` S-records in a fixed place, line `bad`'s
// checksum wrong if asked.
struct TempFirmware {
    TempFirmware(int lines, int bad = 0)
        : dir(QDir::temp().filePath(QStringLiteral("isdnta-firmware"))),
          path(dir.filePath(QStringLiteral("ta-v224.abs"))) {
        std::string records = isdnta::test::srecordFile(isdnta::test::testImage((lines - 2) * 16));
        if (bad > 0)
            records = isdnta::test::withBadChecksum(records, bad);
        QFile f(path);
        ok = dir.mkpath(QStringLiteral(".")) && f.open(QIODevice::WriteOnly) &&
             f.write(records.data(), qint64(records.size())) == qint64(records.size());
        if (!ok)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    ~TempFirmware() { dir.removeRecursively(); }
    QDir dir;
    QString path;
    bool ok = false;
};

// Upgrade clicked on `file` once the scan has ended; `shot` is called every
// 50 ms after that until it returns 0 (done) or 1 (failed).
int afterClick(App& app, const QString& file, const std::function<int()>& shot) {
    TForm1& form = app.form();
    const std::string& status = form.Panel14.Text();
    bool clicked = false;
    int rc = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!clicked) {
            if (status != form.state.Msg[isdnta::msg::Ready])
                return;
            clicked = true;
            form.Edit1.userEdit(file.toStdString());
            // The click's handler may hold a box; the poll goes on inside it.
            QTimer::singleShot(0, &app.window(), [&] { form.UPGRADE.userClick(); });
            return;
        }
        const int r = shot();
        if (r >= 0) {
            rc = r;
            poll.stop();
            QApplication::exit(rc);
        }
    });
    poll.start(50);
    QTimer::singleShot(kUpgradeLimitMs, &app.window(), [&] {
        std::fprintf(stderr, "nothing to grab; status: %s\n", status.c_str());
        QApplication::exit(1);
    });
    QApplication::exec();
    return rc;
}

// The question before a file the adapter would reject.
int preflight(App& app, const QDir& out, const QString& prefix) {
    TempFirmware fw(20, 10);
    if (!fw.ok)
        return 1;
    return afterClick(app, fw.path, [&] {
        // Closed, it answers No: nothing is sent.
        return grabBoxAndClose(app.window(), out.filePath(prefix + "preflight.png")) ? 0 : -1;
    });
}

// The adapter unplugged, or its terminal server gone, in the middle of the
// transfer.
int unplug(App& app, const QDir& out, const QString& name) {
    TempFirmware fw(kFirmwareLines);
    if (!fw.ok)
        return 1;
    return afterClick(app, fw.path,
                      [&] { return grabBoxAndClose(app.window(), out.filePath(name)) ? 0 : -1; });
}

// The adapter reports a failure in the middle of the transfer.
int refused(App& app, const QDir& out, const QString& prefix) {
    TempFirmware fw(kFirmwareLines);
    if (!fw.ok)
        return 1;
    return afterClick(app, fw.path, [&] {
        return grabBoxAndClose(app.window(), out.filePath(prefix + "upgrade-refused.png")) ? 0 : -1;
    });
}

// The scan's warning about an adapter in its upgrade driver.
int interrupted(App& app, const QDir& out, const QString& prefix) {
    int rc = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!shownTopLevel("QMessageBox"))
            return;
        rc =
            grabBoxAndClose(app.window(), out.filePath(prefix + "upgrade-interrupted.png")) ? 0 : 1;
        poll.stop();
        QApplication::exit(rc);
    });
    poll.start(50);
    QTimer::singleShot(kUpgradeLimitMs, &app.window(), [] {
        std::fprintf(stderr, "no warning to grab\n");
        QApplication::exit(1);
    });
    QApplication::exec();
    return rc;
}

// Runs `step` every 50 ms until it gives the exit status, or gives up at
// the limit.
int polled(TForm1& form, QWidget& window, const std::function<std::optional<int>()>& step) {
    int rc = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (const auto done = step()) {
            rc = *done;
            poll.stop();
            QApplication::exit(rc);
        }
    });
    poll.start(50);
    QTimer::singleShot(kUpgradeLimitMs, &window, [&] {
        std::fprintf(stderr, "nothing to grab; status: %s\n", form.Panel14.Text().c_str());
        QApplication::exit(1);
    });
    QApplication::exec();
    return rc;
}

// The scan and its read-back are over.
bool scanRead(TForm1& form) {
    return form.Panel14.Text() == form.state.Msg[isdnta::msg::Ready] && !form.Timer1.Enabled();
}

// A SPID the adapter gave that its field cannot hold, marked as not read,
// and then the warning of a write whose MSN the adapter refused.
int settingsSafety(App& app, const QDir& out, const QString& prefix) {
    TForm1& form = app.form();
    QWidget& window = app.window();
    bool written = false;
    return polled(form, window, [&]() -> std::optional<int> {
        if (!written) {
            if (!scanRead(form))
                return std::nullopt;
            if (!grabHint(form, window, 1, "SPID1", out.filePath(prefix + "setting-not-read.png")))
                return 1;
            written = true;
            QTimer::singleShot(0, &window, [&] { form.Button3.userClick(); });
            return std::nullopt;
        }
        if (grabBoxAndClose(window, out.filePath(prefix + "setting-refused.png")))
            return 0;
        return std::nullopt;
    });
}

// A write from the settings tab, confirmed there.
int written(App& app, const QDir& out, const QString& prefix) {
    TForm1& form = app.form();
    QWidget& window = app.window();
    bool clicked = false;
    return polled(form, window, [&]() -> std::optional<int> {
        using State = TForm1::WriteCheck::State;
        if (!clicked) {
            if (!scanRead(form))
                return std::nullopt;
            form.TabUpGrade.userSelect(1);
            form.CountryType.userSelect(12);
            form.Button3.userClick();
            clicked = true;
            return std::nullopt;
        }
        const State st = form.writeCheck().state;
        if (st == State::Writing || st == State::ReadingBack || form.settingsWalkRunning())
            return std::nullopt;
        return grabTab(form, window, 1, out.filePath(prefix + "setting-written.png")) ? 0 : 1;
    });
}

// A changed switch type written, then an upgrade that loses it: the close
// question in the erase, and the restore button after the run.
int restore(App& app, const QDir& out, const QString& prefix) {
    TempFirmware fw(20);
    if (!fw.ok)
        return 1;
    TForm1& form = app.form();
    QWidget& window = app.window();
    enum class Stage { Scan, Write, Upgrade, Asked, End } stage = Stage::Scan;
    const auto idle = [&] {
        return !form.Timer1.Enabled() && !form.settingsWalkRunning() && !form.upgradeRunning();
    };
    return polled(form, window, [&]() -> std::optional<int> {
        switch (stage) {
            case Stage::Scan:
                if (form.Panel14.Text() != form.state.Msg[isdnta::msg::Ready] || !idle())
                    return std::nullopt;
                stage = Stage::Write;
                form.CountryType.userSelect(1);
                QTimer::singleShot(0, &window, [&] { form.Button3.userClick(); });
                return std::nullopt;
            case Stage::Write:
                if (!idle())
                    return std::nullopt;
                stage = Stage::Upgrade;
                form.TabUpGrade.userSelect(0);
                form.Edit1.userEdit(fw.path.toStdString());
                QTimer::singleShot(0, &window, [&] { form.UPGRADE.userClick(); });
                return std::nullopt;
            case Stage::Upgrade:
                if (form.Panel14.Text() != form.state.Msg[isdnta::msg::Erasing])
                    return std::nullopt;
                stage = Stage::Asked;
                QTimer::singleShot(0, &window, [&] { window.close(); });
                return std::nullopt;
            case Stage::Asked:
                if (!shownTopLevel("QMessageBox"))
                    return std::nullopt;
                stage = Stage::End;
                if (!grabBoxAndClose(window, out.filePath(prefix + "quit-question.png")))
                    return 1;
                return std::nullopt;
            case Stage::End:
                if (!idle() || !form.Button6.Visible())
                    return std::nullopt;
                QApplication::processEvents();
                return save(window, out.filePath(prefix + "restore.png")) ? 0 : 1;
        }
        return std::nullopt;
    });
}

// The tabs, once the scan has had `waitMs` to end.
int tabs(App& app, const QDir& out, const QString& prefix, int waitMs) {
    int rc = 0;
    QTimer::singleShot(waitMs, &app.window(), [&] {
        TForm1& form = app.form();
        QWidget& window = app.window();
        if (!grabTab(form, window, 0, out.filePath(prefix + "upgrade.png")) ||
            !grabTab(form, window, 1, out.filePath(prefix + "setting.png")) ||
            !grabHint(form, window, 0, "ComPort", out.filePath(prefix + "port-hint.png")))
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

// A whole upgrade: the file typed into its field once the scan has ended,
// Upgrade clicked, one picture from the form's repaint in the middle of the
// transfer (the main thread is busy sending then) and one at the end.
int upgrade(App& app, const QDir& out, const QString& prefix) {
    // A fixed path, so that the pictures come out the same each time.
    QDir tmp(QDir::temp().filePath(QStringLiteral("isdnta-firmware")));
    const QString file = tmp.filePath(QStringLiteral("ta-v224.abs"));
    QFile f(file);
    const std::string records =
        isdnta::test::srecordFile(isdnta::test::testImage((kFirmwareLines - 2) * 16));
    if (!tmp.mkpath(QStringLiteral(".")) || !f.open(QIODevice::WriteOnly) ||
        f.write(records.data(), qint64(records.size())) != qint64(records.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    f.close();
    struct Remove {
        QDir& dir;
        ~Remove() { dir.removeRecursively(); }
    } remove{tmp};

    TForm1& form = app.form();
    QWidget& window = app.window();
    const std::string& status = form.Panel14.Text();
    bool clicked = false, midway = false;
    // When the status first showed the erase and the file sent; -1: not yet.
    isdnta::Millis erasing = -1, sent = -1;
    bool erasedShot = false, afterShot = false;
    const auto shotAfter = [&](const std::string& text, isdnta::Millis& since, bool& done,
                               isdnta::Millis wait, const char* name) {
        if (done || status != text)
            return true;
        const isdnta::Millis now = form.loop.now();
        if (since < 0)
            since = now;
        if (now - since < wait)
            return true;
        done = true;
        return save(window, out.filePath(prefix + name));
    };
    int rc = 1;
    const auto paint = form.repaint;
    form.repaint = [&] {
        paint();
        if (!midway && form.Progress.Value() * 100 >= form.Progress.Max() * 60) {
            midway = true;
            if (!save(window, out.filePath(prefix + "upgrade-transfer.png")))
                QApplication::exit(1);
        }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!clicked && status == form.state.Msg[isdnta::msg::Ready]) {
            clicked = true;
            form.Edit1.userEdit(file.toStdString());
            form.UPGRADE.userClick();
        } else if (clicked && status == form.state.Msg[isdnta::msg::UpgradeDone] &&
                   !form.upgradeRunning()) {
            rc = midway && erasedShot && afterShot &&
                         save(window, out.filePath(prefix + "upgrade-done.png"))
                     ? 0
                     : 1;
            QApplication::exit(rc);
        } else if (clicked && (!shotAfter(form.state.Msg[isdnta::msg::Erasing], erasing, erasedShot,
                                          3000, "upgrade-erase.png") ||
                               !shotAfter(form.state.Msg[isdnta::msg::UpgradeSent], sent, afterShot,
                                          10000, "upgrade-after.png"))) {
            QApplication::exit(1);
        }
    });
    poll.start(50);
    QTimer::singleShot(kUpgradeLimitMs, &window, [&] {
        std::fprintf(stderr, "the upgrade did not end; status: %s\n", status.c_str());
        QApplication::exit(1);
    });
    QApplication::exec();
    form.repaint = paint;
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
    bool upgradeRun = false, preflightRun = false, unplugRun = false, settingsRun = false,
         writtenRun = false;
    bool serverGoneRun = false;
    bool refusedRun = false, interruptedRun = false, restoreRun = false;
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
        else if (args[i] == QLatin1String("--upgrade"))
            upgradeRun = true;
        else if (args[i] == QLatin1String("--preflight"))
            preflightRun = true;
        else if (args[i] == QLatin1String("--unplug"))
            unplugRun = true;
        else if (args[i] == QLatin1String("--server-gone"))
            serverGoneRun = true;
        else if (args[i] == QLatin1String("--written"))
            writtenRun = true;
        else if (args[i] == QLatin1String("--settings"))
            settingsRun = true;
        else if (args[i] == QLatin1String("--refused"))
            refusedRun = true;
        else if (args[i] == QLatin1String("--interrupted"))
            interruptedRun = true;
        else if (args[i] == QLatin1String("--restore"))
            restoreRun = true;
        else if (!args[i].startsWith(QLatin1String("--")) && dir.isEmpty())
            dir = args[i];
        else
            return usage();
    }
    if (dir.isEmpty())
        return usage();
    QDir().mkpath(dir);
    const QDir out(dir);

    if (unplugRun)
        com3 = "sim,vanish=" + std::to_string(kFirmwareLines / 2);
    if (serverGoneRun)
        com3 = "sim,loss=closed,vanish=" + std::to_string(kFirmwareLines / 2);
    if (settingsRun)
        com3 = "sim,answer=ATSPID0?/SPID0=12;&F,errorfor=AT&ZI0=";
    if (refusedRun)
        com3 = "sim,sayat=" + std::to_string(kFirmwareLines / 2) +
               "/Flash write failed at 0x2540. Retry <Y/N>?";
    if (interruptedRun)
        com3 = "sim,driver";
    if (restoreRun)
        com3 = "sim,losesettings=switchtype";
    QDir(stateHome()).removeRecursively();
    struct RemoveState {
        ~RemoveState() { QDir(stateHome()).removeRecursively(); }
    } removeState;
    App app(formArgs, environment);
    app.start();
    if (preflightRun)
        return preflight(app, out, prefix);
    if (unplugRun)
        return unplug(app, out, prefix + "upgrade-unplugged.png");
    if (serverGoneRun)
        return unplug(app, out, prefix + "upgrade-server-gone.png");
    if (settingsRun)
        return settingsSafety(app, out, prefix);
    if (writtenRun)
        return written(app, out, prefix);
    if (refusedRun)
        return refused(app, out, prefix);
    if (interruptedRun)
        return interrupted(app, out, prefix);
    if (restoreRun)
        return restore(app, out, prefix);
    return upgradeRun ? upgrade(app, out, prefix) : tabs(app, out, prefix, waitMs);
}
