// UserSettings: the technician's settings file, read once at start-up.
//
// How it works: the file is ~/.config/isdnta/isdnta.conf (XDG_CONFIG_HOME
// honoured), in QSettings' INI form. Group [ports] holds COM1 to COM8 (any
// case) with the values ISDNTA_COM<n> takes: a device path, "sim[,knobs]" or
// empty. INI splits an unquoted value at its commas, so "sim,delay=50" is put
// together again. Group [log] key file names the session log ("~/" is the
// home directory). What cannot be used is named once in `errors` with the
// file, key and value: a key that is no port is ignored, a value that is no
// text or holds a control character leaves its port out (kept as empty).
// The environment wins over the file; mapPorts() applies that.
//
// Interface:
//   userSettingsPath(env)      where the file is ("" without a home)
//   readUserSettings(path, env) the file's contents; a missing file is empty
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace isdnta::qt {

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

struct UserSettings {
    std::string file;                    // the path, for messages; "" when there is none
    std::map<int, std::string> ports;    // [ports] COMn values by n
    std::optional<std::string> logFile;  // [log] file, "~/" expanded
    std::vector<std::string> errors;     // each names the file, key and value
};

std::string userSettingsPath(const EnvLookup& env);
UserSettings readUserSettings(const std::string& path, const EnvLookup& env);

}  // namespace isdnta::qt
