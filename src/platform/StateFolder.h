// StateFolder: where the program keeps what it remembers between runs (the
// last language, port and file) and the settings it saved before upgrades.
//
// How it works: the XDG base directory rule: $XDG_STATE_HOME when it is an
// absolute path, otherwise $HOME/.local/state; the program's own folder
// "isdnta" under it. A relative or empty value counts as unset, as the rule
// says. makeFolder() creates the folder and any missing parent, new ones
// readable by the user alone (they may hold adapters' numbers).
// A file in it is read only when it is a regular file of at most 64 KiB,
// opened without blocking, and written whole or not at all
// (platform/AtomicFile.h: mode 0600, a link there replaced, not followed).
// writeNewFile() never replaces a file: it creates it (O_EXCL, mode 0600)
// or, where the name is taken, the same name with "-2", "-3", ... before
// its extension, so two saves in one second both stay; it returns only
// once the file is on the disk (fsync), and leaves none it could not fill.
//
// Interface:
//   stateFolder(env)          "<base>/isdnta", or nothing without HOME
//   settingsBackupFolder(env) "<state folder>/settings": the settings saved
//                             before upgrades
//   makeFolder(path, why)     mkdir -p, mode 0700; false and *why on failure
//   readStateFile(path, why)  its text; nothing, *why empty, when missing
//   writeStateFile(path, text, why)   atomically; false and *why on failure
//   writeNewFile(folder, stem, ext, text, why)   the path written, or nothing
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace isdnta {

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

std::optional<std::string> stateFolder(const EnvLookup& env);
std::optional<std::string> settingsBackupFolder(const EnvLookup& env);
bool makeFolder(const std::string& path, std::string* why = nullptr);
std::optional<std::string> readStateFile(const std::string& path, std::string* why = nullptr);
bool writeStateFile(const std::string& path, const std::string& text, std::string* why = nullptr);
std::optional<std::string> writeNewFile(const std::string& folder, const std::string& stem,
                                        const std::string& ext, const std::string& text,
                                        std::string* why = nullptr);

}  // namespace isdnta
