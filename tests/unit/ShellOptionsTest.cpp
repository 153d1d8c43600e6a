// The shell commands' command lines: what each one asks for, or why it is refused.
#include <gtest/gtest.h>

#include "shell/Options.h"

namespace isdnta::shell {
namespace {

// The options on one line, so that a failing case shows every field at once.
std::string describe(const Options& o) {
    // The command's numeric value is the index into this array, so the words must stand in the
    // order of the enumerators. A command added to the enum needs its word here at the same place;
    // without it the index picks another command's word or runs past the end.
    static const char* const commands[] = {"help", "scan", "upgrade", "get", "set", "check"};
    // The two settings commands show as a bare "get" and "set", so the line {"settings", "get"} is
    // expected as "get", without the word "settings".
    std::string s = commands[static_cast<int>(o.command)];
    // Each port gets its own " port=", in the order held and spelled as held: "com8" stays in
    // lower case in the expected text.
    for (const std::string& p : o.ports)
        s += " port=" + p;
    // From here on the words follow this function's order, not that of the command line.
    // {"upgrade", "fw.abs", "--type=4"} therefore reads "upgrade type=4 file=fw.abs", and an
    // expected text must keep to the same order to match.
    if (o.all)
        s += " all";
    if (o.yes)
        s += " yes";
    if (o.json)
        s += " json";
    // The type is dereferenced only when it holds a value; a command line without --type adds no
    // word at all.
    if (o.type)
        s += " type=" + std::to_string(*o.type);
    // An empty name counts as not given, for the file here and for the output below.
    if (!o.file.empty())
        s += " file=" + o.file;
    if (!o.output.empty())
        s += " out=" + o.output;
    if (o.withoutSettingsBackup)
        s += " without-backup";
    return s;
}

// One row of the table: a command line and what must come of it.
struct Line {
    // The words after the program's name, with the command's word first.
    std::vector<std::string> args;
    std::string want;  // describe() of the options, or "error: " and a piece of its text
};

// Each row is judged in one of three ways, chosen by its expected text: a refusal by a piece of
// its message, help by the command alone, and everything else by the whole describe() line.
TEST(ShellOptions, CommandLines) {
    const Line cases[] = {
        {{"help"}, "help"},
        {{"help", "upgrade", "--bogus"}, "help"},
        {{"scan"}, "scan"},
        {{"scan", "--json"}, "scan json"},
        {{"scan", "--port", "COM2"}, "scan port=COM2"},
        {{"scan", "--port", "com8", "--port", "Com1"}, "scan port=com8 port=Com1"},
        {{"scan", "--port", "/dev/ttyUSB0"}, "scan port=/dev/ttyUSB0"},
        {{"scan", "--port=COM2"}, "scan port=COM2"},
        {{"scan", "--port=/dev/serial/by-id/usb-x"}, "scan port=/dev/serial/by-id/usb-x"},
        {{"scan", "--port", "COM9"}, "error: not COM9"},
        {{"scan", "--port", "COM0"}, "error: not COM0"},
        {{"scan", "--port", "ttyUSB0"}, "error: not ttyUSB0"},
        {{"scan", "--port", "/"}, "error: --port takes"},
        {{"scan", "--port="}, "error: --port takes"},
        {{"scan", "--port"}, "error: --port takes"},
        {{"scan", "--port", "tcp://127.0.0.1:2000"}, "scan port=tcp://127.0.0.1:2000"},
        {{"scan", "--port=rfc2217://[::1]:7001"}, "scan port=rfc2217://[::1]:7001"},
        {{"scan", "--port", "tcp://host"}, "error: --port tcp://host: no port: HOST:PORT"},
        {{"scan", "--port", "udp://h:1"}, "error: --port udp://h:1: unknown kind"},
        {{"scan", "--all"}, "error: unknown option --all"},
        {{"scan", "--yes"}, "error: unknown option --yes"},
        {{"scan", "--type", "1"}, "error: unknown option --type"},
        {{"scan", "fw.abs"}, "error: unexpected argument fw.abs"},
        {{"upgrade", "fw.abs"}, "upgrade file=fw.abs"},
        {{"upgrade", "--type", "3", "--port", "COM1", "--port", "/dev/ttyS1", "--yes", "--json",
          "fw.abs"},
         "upgrade port=COM1 port=/dev/ttyS1 yes json type=3 file=fw.abs"},
        {{"upgrade", "fw.abs", "--type=4"}, "upgrade type=4 file=fw.abs"},
        // Given twice: which one was meant is not known.
        {{"upgrade", "--type=3", "--type=4", "fw.abs"}, "error: --type is given twice"},
        {{"upgrade", "--type", "3", "--type", "3", "fw.abs"}, "error: --type is given twice"},
        {{"settings", "get", "-o", "a", "-o", "b"}, "error: -o is given twice"},
        {{"scan", "--port", "COM1", "--port", "com1"}, "error: --port com1 is named twice"},
        {{"scan", "--port", "/dev/ttyS0", "--port", "/dev/ttyS0"},
         "error: --port /dev/ttyS0 is named twice"},
        {{"scan", "--port", "tcp://h:1", "--port", "TCP://h:01"},
         "error: --port TCP://h:01 is named twice"},
        // "--" ends the options: a file may begin with "-".
        {{"upgrade", "--yes", "--", "-fw.abs"}, "upgrade yes file=-fw.abs"},
        {{"upgrade", "--", "--json"}, "upgrade file=--json"},
        {{"settings", "set", "--", "-p.conf"}, "set file=-p.conf"},
        {{"scan", "--", "x"}, "error: unexpected argument x"},
        {{"upgrade", "--all", "fw.abs"}, "upgrade all file=fw.abs"},
        {{"upgrade", "--type", "0", "fw.abs"}, "error: --type takes"},
        {{"upgrade", "--type", "5", "fw.abs"}, "error: --type takes"},
        {{"upgrade", "--type", "x", "fw.abs"}, "error: --type takes"},
        {{"upgrade", "--type", "12", "fw.abs"}, "error: --type takes"},
        {{"upgrade", "fw.abs", "--type"}, "error: --type takes"},
        {{"upgrade"}, "error: a file is needed"},
        {{"upgrade", "--port", "COM1"}, "error: a file is needed"},
        {{"upgrade", "a.abs", "b.abs"}, "error: one file only"},
        {{"upgrade", "--all", "--port", "COM1", "fw.abs"}, "error: exclude each other"},
        {{"upgrade", "--port=COM1", "--all", "fw.abs"}, "error: exclude each other"},
        {{"upgrade", "--bogus", "fw.abs"}, "error: unknown option --bogus"},
        {{"upgrade", "--yes=no", "fw.abs"}, "error: unknown option --yes=no"},
        {{"upgrade", "-o", "x", "fw.abs"}, "error: unknown option -o"},
        {{"upgrade", "--without-settings-backup", "fw.abs"}, "upgrade file=fw.abs without-backup"},
        {{"upgrade", "--without-settings-backup=yes", "fw.abs"},
         "error: unknown option --without-settings-backup=yes"},
        {{"settings", "set", "--without-settings-backup", "p.ini"},
         "error: unknown option --without-settings-backup"},
        {{"settings"}, "error: get or set"},
        {{"settings", "put"}, "error: get or set"},
        {{"settings", "get"}, "get"},
        {{"settings", "get", "--port", "COM4", "-o", "p.ini", "--json"},
         "get port=COM4 json out=p.ini"},
        {{"settings", "get", "--output=p.ini"}, "get out=p.ini"},
        {{"settings", "get", "--port", "COM1", "--port", "COM2"}, "error: one port"},
        {{"settings", "get", "--all"}, "error: unknown option --all"},
        {{"settings", "get", "-o"}, "error: -o takes a file"},
        {{"settings", "get", "p.ini"}, "error: unexpected argument p.ini"},
        {{"settings", "set", "p.ini"}, "set file=p.ini"},
        {{"settings", "set", "--all", "--json", "p.ini"}, "set all json file=p.ini"},
        {{"settings", "set", "--port", "COM1", "--port", "COM2", "p.ini"},
         "set port=COM1 port=COM2 file=p.ini"},
        {{"settings", "set"}, "error: a file is needed"},
        {{"settings", "set", "a.ini", "b.ini"}, "error: one file only"},
        {{"settings", "set", "--all", "--port", "COM2", "p.ini"}, "error: exclude each other"},
        {{"settings", "set", "--yes", "p.ini"}, "error: unknown option --yes"},
        // Asking for help wins over what would be wrong after it.
        {{"scan", "--help"}, "help"},
        {{"upgrade", "--port", "COM1", "-h"}, "help"},
        {{"upgrade", "--all", "--port", "COM1", "--help"}, "help"},
        {{"settings", "get", "--help"}, "help"},
        {{"settings", "set", "p.ini", "-h"}, "help"},
        // The file check alone: a file, --json, nothing of a port or a run.
        {{"check", "fw.abs"}, "check file=fw.abs"},
        {{"check", "--json", "fw.abs"}, "check json file=fw.abs"},
        {{"check", "--", "-fw.abs"}, "check file=-fw.abs"},
        {{"check"}, "error: a file is needed"},
        {{"check", "a.abs", "b.abs"}, "error: one file only"},
        {{"check", "--port", "COM1", "fw.abs"}, "error: unknown option --port for check"},
        {{"check", "--yes", "fw.abs"}, "error: unknown option --yes for check"},
        {{"check", "--all", "fw.abs"}, "error: unknown option --all for check"},
        {{"settings", "--help"}, "help"},
        {{"settings", "-h"}, "help"},
    };
    // The checks are EXPECT and not ASSERT, so one failing row does not hide those after it.
    for (const Line& c : cases) {
        const ParsedOptions r = parseOptions(c.args);
        // Joined only for the failure message, since the rows have no names of their own.
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        // The prefix is seven characters long, hence substr(7): "error: not COM9" looks for "not
        // COM9". The piece may stand anywhere in the message, so the words around it can change
        // without touching the table. A line wrongly accepted fails here too, because an empty
        // error does not contain the piece.
        if (c.want.starts_with("error: ")) {
            EXPECT_NE(r.error.find(c.want.substr(7)), std::string::npos)
                << line << "\n  error: " << r.error;
        } else if (c.want == "help") {
            // What else the line held does not matter.
            EXPECT_EQ(r.error, "") << line;
            // Only the command is compared, not describe(): in {"settings", "set", "p.ini", "-h"}
            // a file name comes before the -h, and whether it is kept in the options is left open.
            EXPECT_EQ(r.options.command, Command::Help) << line;
        } else {
            // Checked beside the options so that a line wrongly refused shows its reason, not just
            // options that differ.
            EXPECT_EQ(r.error, "") << line;
            // The whole text must be equal, so an option that was set without being asked for
            // fails the row as well as one that was lost.
            EXPECT_EQ(describe(r.options), c.want) << line;
        }
    }
}

// What a worker is started with: the options turned back into arguments
// parse into the same options, whichever kinds are set, a file that looks
// like an option and values that look like options included.
TEST(ShellOptions, ArgumentsParseBackIntoTheSameOptions) {
    // Starts from default options and lets the row's lambda change what it needs, so each row
    // names just the fields that differ. The parameter is auto because every lambda has a type of
    // its own.
    const auto options = [](Command c, auto set) {
        Options o;
        o.command = c;
        set(o);
        return o;
    };
    // The first member is a label for the failure message; the test does not read it otherwise.
    const std::pair<const char*, Options> cases[] = {
        {"help", options(Command::Help, [](Options&) {})},
        {"scan alone", options(Command::Scan, [](Options&) {})},
        {"scan, ports of each kind", options(Command::Scan,
                                             [](Options& o) {
                                                 o.ports = {"COM2", "com8", "/dev/ttyUSB0",
                                                            "tcp://127.0.0.1:2000",
                                                            "rfc2217://[::1]:7001"};
                                                 o.json = true;
                                             })},
        {"upgrade, every option", options(Command::Upgrade,
                                          [](Options& o) {
                                              // "all" is left out of this row because the parser
                                              // refuses --all together with --port; the next row
                                              // carries it, without ports.
                                              o.ports = {"COM1"};
                                              o.yes = true;
                                              o.json = true;
                                              o.type = 3;
                                              // The space checks that the value travels as one
                                              // argument: the arguments are a vector of strings,
                                              // with no quoting to undo.
                                              o.settingsBackup = "/home/u/saved settings";
                                              o.withoutSettingsBackup = true;
                                              o.file = "fw.abs";
                                          })},
        {"upgrade --all", options(Command::Upgrade,
                                  [](Options& o) {
                                      o.all = true;
                                      o.type = 1;
                                      o.file = "/tmp/fw.s19";
                                  })},
        {"upgrade, a file like an option",
         options(Command::Upgrade, [](Options& o) { o.file = "-fw.s19"; })},
        {"upgrade, a file named --", options(Command::Upgrade, [](Options& o) { o.file = "--"; })},
        {"upgrade, a folder like an option", options(Command::Upgrade,
                                                     [](Options& o) {
                                                         // This value is also the name of an option. It must
                                                         // come back as the folder, with json still false.
                                                         o.settingsBackup = "--json";
                                                         o.file = "-";
                                                     })},
        {"settings get -o", options(Command::SettingsGet,
                                    [](Options& o) {
                                        o.ports = {"/dev/serial/by-id/usb-x"};
                                        // The output file has the name of the option that
                                        // introduces it. Read as the option once more, it would
                                        // leave the first one without its file.
                                        o.output = "-o";
                                    })},
        {"settings get --json", options(Command::SettingsGet, [](Options& o) { o.json = true; })},
        {"settings set, a profile", options(Command::SettingsSet,
                                            [](Options& o) {
                                                o.all = true;
                                                o.json = true;
                                                o.file = "a profile.ini";
                                            })},
        {"check", options(Command::Check,
                          [](Options& o) {
                              o.json = true;
                              // check refuses --port as an option, so this row passes only if the
                              // arguments mark the word as a file, as "--" before it does.
                              o.file = "--port";
                          })},
    };
    // A field left at its default in every row would compare equal even if toArguments() dropped
    // it. A new option therefore needs a row here that sets it to something else.
    for (const auto& [name, o] : cases) {
        const std::vector<std::string> args = o.toArguments();
        std::string line;
        // The brackets show where each argument begins and ends, which tells one argument with a
        // space in it from two.
        for (const std::string& a : args)
            line += " [" + a + "]";
        const ParsedOptions back = parseOptions(args);
        EXPECT_EQ(back.error, "") << name << ":" << line;
        // Compares the Options themselves rather than their describe() text.
        EXPECT_EQ(back.options, o) << name << ":" << line;
    }
}

// The window's parameters stay the window's: only a command's word makes a
// shell command, and only as the first argument.
TEST(ShellOptions, OnlyACommandWordFirstIsAShellCommand) {
    // The first row is no arguments at all, while {""} is one empty argument; neither is a shell
    // command. The word must match whole, so "upgrade.abs" is not one, and {"TYPE=2", "scan"}
    // fails because its command comes second.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false},
        {{"AUTOOFF"}, false},
        {{"FILE=x"}, false},
        {{"FILE=scan"}, false},
        {{"TYPE=2", "scan"}, false},
        {{"--help"}, false},
        {{"upgrade.abs"}, false},
        {{""}, false},
        {{"scan"}, true},
        {{"upgrade", "fw.abs"}, true},
        {{"settings"}, true},
        {{"help"}, true},
    };
    for (const auto& [args, shell] : cases) {
        const std::string first = args.empty() ? "(none)" : args.front();
        EXPECT_EQ(isShellCommand(args), shell) << first;
        if (!shell) {
            // What is no shell command must also be refused by the parser. The reverse does not
            // hold and is not checked: "settings" alone is a shell command, yet parseOptions()
            // refuses it for want of get or set.
            EXPECT_NE(parseOptions(args).error, "") << first;
        }
    }
}

// A first word a letter or two off a command is taken for that command,
// mistyped; a window parameter's typo or a file name is not near one.
TEST(ShellOptions, TheNearestCommandToATypo) {
    // Case does not count as a difference: "UPGRADE" shares no letter with "upgrade" byte for byte
    // and is still taken for it. Two swapped letters are near enough, as in "scna", but the four
    // extra characters of "upgrade.abs" are too many.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"upgarde", "upgrade"},   {"upgrad", "upgrade"},    {"UPGRADE", "upgrade"},
        {"scna", "scan"},         {"SCAN", "scan"},         {"setings", "settings"},
        {"settigns", "settings"}, {"hlep", "help"},         {"DEBUGG", std::nullopt},
        {"AUTOOF", std::nullopt}, {"fw.abs", std::nullopt}, {"upgrade.abs", std::nullopt},
        {"x", std::nullopt},      {"", std::nullopt},
    };
    // A row with nullopt passes only when no command is suggested at all; an empty string would
    // not equal it.
    for (const auto& [word, meant] : cases)
        EXPECT_EQ(nearestCommand(word), meant) << word;
    // The word's length comes from the command line and has no small bound. This one is 99,992
    // letters longer than "settings", the longest command in the table, and must simply give no
    // suggestion.
    EXPECT_EQ(nearestCommand(std::string(100000, 'u')), std::nullopt);
}

}  // namespace
}  // namespace isdnta::shell
