// Options: the shell commands' arguments, parsed.
//
// How it works: a first argument that names a command (scan, upgrade,
// settings get|set, help) makes the program a shell command; anything else
// is the window's parameters, as ever. The rest is options and one file,
// each checked here so that a run never starts on a mistyped line: a port
// is COM1..COM8 (any case), a device path or a URL (PortUrl.h), --type is 1..4, --all and
// --port exclude each other, settings get takes one port, and
// --settings-backup (upgrade) names a folder, once;
// --without-settings-backup (upgrade) takes no value; check takes a file
// and --json only. toArguments() is the way back: parsed, its arguments
// give the same options. Pure: no file or device is looked at.
//
// Interface:
//   isShellCommand(args)   the first argument names a command
//   parseOptions(args)     the options, or the usage error's text
//   options.toArguments()  the arguments that parse into them
//   usageText()            what `isdnta help` prints
//   kCommands, commandWords(command)   each command's words
//   nearestCommand(word)   the command a typo meant
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isdnta::shell {

enum class Command { Help, Scan, Upgrade, SettingsGet, SettingsSet, Check };

// Every command and its words, as typed and as a worker is started with.
struct CommandWords {
    Command command;
    const char* first;
    const char* second;  // nullptr: one word
};
inline constexpr CommandWords kCommands[] = {
    {Command::Help, "help", nullptr},          {Command::Scan, "scan", nullptr},
    {Command::Upgrade, "upgrade", nullptr},    {Command::SettingsGet, "settings", "get"},
    {Command::SettingsSet, "settings", "set"}, {Command::Check, "check", nullptr},
};
std::vector<std::string> commandWords(Command c);

// The command a mistyped first word most likely meant ("upgarde": upgrade),
// by the fewest letters added, dropped, changed or swapped; nothing when
// none is within a third of the word (at least two letters).
std::optional<std::string> nearestCommand(std::string_view word);

struct Options {
    Command command = Command::Help;
    std::vector<std::string> ports;  // as given: "COM2", "/dev/ttyUSB0"
    bool all = false;
    bool yes = false;
    bool json = false;
    std::optional<int> type;
    std::string file;    // upgrade: the firmware; settings set: the profile
    std::string output;  // settings get -o
    // upgrade --settings-backup: where the settings saved first go; empty:
    // the state folder's settings/.
    std::string settingsBackup;
    // upgrade --without-settings-backup: where that copy cannot be saved,
    // upgrade all the same (without it the run stops before the erase).
    bool withoutSettingsBackup = false;

    // Arguments that parse back into these options: the command's words,
    // each option set, and the file after "--" (a file named "-x" stays a
    // file). What a worker is started with.
    std::vector<std::string> toArguments() const;
    bool operator==(const Options&) const = default;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty: the options are good
};

bool isShellCommand(const std::vector<std::string>& args);
ParsedOptions parseOptions(const std::vector<std::string>& args);
const std::string& usageText();

}  // namespace isdnta::shell
