/*
 * Finds the technician's settings file and turns it into a UserSettings value. The path comes from
 * the environment lookup, then the file passes three checks (it exists, it is a regular file,
 * QSettings can parse it) before [ports] and then [log] are read. Nothing is thrown: a failed
 * check returns what is filled so far, while a bad key or value adds a line to `errors` and
 * reading goes on.
 */
#include "ports/UserSettings.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace isdnta::qt {

namespace {

// The port's number from its key in any case: "com3" gives 3, while "COM0", "COM9" and "COM10"
// give nothing.
std::optional<int> portNumber(const QString& key) {
    const QString k = key.toUpper();
    if (k.size() == 4 && k.startsWith("COM") && k[3] >= '1' && k[3] <= '8')
        return k[3].unicode() - '0';
    return std::nullopt;
}

// The value as text: INI makes a list of an unquoted value with commas.
std::optional<std::string> text(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(',').toStdString();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toStdString();
    return std::nullopt;
}

bool hasControl(const std::string& s) {
    // Without the cast, a signed char would make each UTF-8 byte from 0x80 up negative, and so a
    // control character.
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The value as the file shows it, for messages.
std::string shown(const QSettings& s, const QString& key) {
    const QVariant v = s.value(key);
    if (auto t = text(v))
        return *t;
    return v.toString().toStdString();
}

// What the file is when it is no regular file (links followed); null when
// it is one.
const char* notRegular(const std::string& path) {
    struct stat st {};
    // A failed stat also gives null, so the caller goes on to QSettings and its status check.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return nullptr;
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "a special file";
}

}  // namespace

std::string userSettingsPath(const EnvLookup& env) {
    std::optional<std::string> base = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset. With HOME=/home/u the path is then
    // /home/u/.config/isdnta/isdnta.conf.
    if (!base || base->empty() || (*base)[0] != '/') {
        const std::optional<std::string> home = env("HOME");
        if (!home || home->empty())
            return {};
        base = *home + "/.config";
    }
    return *base + "/isdnta/isdnta.conf";
}

UserSettings readUserSettings(const std::string& path, const EnvLookup& env) {
    UserSettings out;
    out.file = path;
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path)))
        return out;
    // QSettings would wait for ever on a FIFO nobody writes, and read a
    // device without end.
    if (const char* kind = notRegular(path)) {
        out.errors.push_back(path + ": " + kind + ", not a regular file; not used");
        return out;
    }
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        out.errors.push_back(path + ": cannot be read as a settings file; not used");
        return out;
    }

    s.beginGroup("ports");
    for (const QString& key : s.childKeys()) {
        const std::string where = path + ": [ports] " + key.toStdString() + "=" + shown(s, key);
        const std::optional<int> n = portNumber(key);
        if (!n) {
            out.errors.push_back(where + ": not a port (COM1 to COM8); ignored");
            continue;
        }
        const std::optional<std::string> v = text(s.value(key));
        if (!v || hasControl(*v)) {
            out.errors.push_back(where + ": not a device path, sim or empty; COM" +
                                 std::to_string(*n) + " left out");
            // The empty entry keeps the number taken: a later key for the same port is reported as
            // given twice, not used.
            out.ports.emplace(*n, "");
            continue;
        }
        // emplace never overwrites, so of "COM1" and "com1", which both give 1, the one read first
        // stays.
        if (!out.ports.emplace(*n, *v).second)
            out.errors.push_back(where + ": COM" + std::to_string(*n) + " given twice; ignored");
    }
    // Inside the group, "log/file" would be looked up as "ports/log/file".
    s.endGroup();

    if (std::optional<std::string> log = text(s.value("log/file")); log && !log->empty()) {
        const std::optional<std::string> home = env("HOME");
        // This test must come before the last branch, which dereferences `home` for a "~/" path:
        // "~/a.log" loses its "~" and becomes /home/u/a.log.
        if (log->rfind("~/", 0) == 0 && (!home || home->empty()))
            out.errors.push_back(path + ": [log] file=" + *log + ": no home directory; no log");
        else if (hasControl(*log))
            out.errors.push_back(path + ": [log] file=" + *log + ": not a file name; no log");
        else
            out.logFile = log->rfind("~/", 0) == 0 ? *home + log->substr(1) : *log;
    }
    return out;
}

}  // namespace isdnta::qt
