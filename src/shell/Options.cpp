/*
 * Turns the command line into Options and Options back into arguments. parseOptions finds the
 * command in kCommands, then walks the remaining words once, each option being accepted only for
 * the commands that take it; rules that join several options wait until the walk is over. The
 * first error ends the parse, with its text in the result. toArguments writes the same words
 * parseOptions reads, so a change to an option's spelling or value has to be made in both.
 */
#include "shell/Options.h"

#include <algorithm>

#include "core/Nearest.h"
#include "transport/PortName.h"
#include "transport/PortUrl.h"

namespace isdnta::shell {

namespace {

// A path needs more than the slash alone: "/" is refused, "/dev/ttyS0" is taken.
bool isPort(const std::string& p) {
    return comPortNumber(p).has_value() || (p.size() > 1 && p.front() == '/');
}

}  // namespace

// Only the first word counts, so "settings" without get or set is a shell command here and gets
// its error from parseOptions.
bool isShellCommand(const std::vector<std::string>& args) {
    if (args.empty())
        return false;
    for (const CommandWords& c : kCommands)
        if (args.front() == c.first)
            return true;
    return false;
}

std::optional<std::string> nearestCommand(std::string_view word) {
    std::vector<std::string> words;
    for (const CommandWords& c : kCommands)
        words.emplace_back(c.first);
    return nearestWord(word, words);
}

// A command of one word has a null second word in the table, which must not be made into a string.
std::vector<std::string> commandWords(Command command) {
    for (const CommandWords& c : kCommands)
        if (c.command == command)
            return c.second ? std::vector<std::string>{c.first, c.second}
                            : std::vector<std::string>{c.first};
    return {};
}

// Flags and values left at their default are not written. Every port gets its own --port, and each
// value is a separate word, so a value with '=' or blanks needs no quoting.
std::vector<std::string> Options::toArguments() const {
    std::vector<std::string> a = commandWords(command);
    for (const std::string& p : ports)
        a.insert(a.end(), {"--port", p});
    if (all)
        a.push_back("--all");
    if (yes)
        a.push_back("--yes");
    if (json)
        a.push_back("--json");
    if (type)
        a.insert(a.end(), {"--type", std::to_string(*type)});
    if (!settingsBackup.empty())
        a.insert(a.end(), {"--settings-backup", settingsBackup});
    if (withoutSettingsBackup)
        a.push_back("--without-settings-backup");
    if (!output.empty())
        a.insert(a.end(), {"-o", output});
    // The "--" keeps a file named like an option, say "--yes", from being read as one; it has to
    // come after every option.
    if (!file.empty())
        a.insert(a.end(), {"--", file});
    return a;
}

const std::string& usageText() {
    static const std::string text =
        "usage: isdnta scan [--port P]... [--json]\n"
        "       isdnta upgrade [--type 1..4] [--port P]... [--all] [--yes]\n"
        "                      [--settings-backup DIR] [--without-settings-backup]\n"
        "                      [--json] FILE\n"
        "       isdnta settings get [--port P] [-o FILE] [--json]\n"
        "       isdnta settings set [--port P]... [--all] [--json] FILE\n"
        "       isdnta check [--json] FILE   the upgrade's file check alone\n"
        "       isdnta [window parameters]   (isdnta --help)\n"
        "  P is COM1..COM8, a device path, tcp://HOST:PORT or rfc2217://HOST:PORT.\n"
        "  Without --port: the port where a scan finds the adapter; --all: every\n"
        "  port where an adapter answers. Several ports run in parallel, one\n"
        "  process each.\n"
        "  --yes     upgrade even if the file has lines the adapter would refuse\n"
        "  --json    one JSON object per event on standard output\n"
        "  -o FILE   write the profile to FILE (default: standard output)\n"
        "  --settings-backup DIR  save the settings read before an upgrade in DIR\n"
        "            (default: $XDG_STATE_HOME/isdnta/settings)\n"
        "  --without-settings-backup  upgrade even where the settings cannot be\n"
        "            saved first (without it nothing is erased then)\n"
        "exit status: 0 all done, 1 a run failed at a step, 2 usage error,\n"
        "  3 firmware file refused, 4 no adapter found, 5 device gone,\n"
        "  6 settings refused or not verified (also: changed by an upgrade that\n"
        "  saved no copy of them), 7 output lost (standard output or the -o file\n"
        "  could not be written), 8 a port named could not be opened,\n"
        "  130 interrupted\n";
    return text;
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions out;
    Options& o = out.options;
    // Hands back a copy of the result with the error set. The options in it may be filled only in
    // part, so the error has to be looked at first.
    auto fail = [&](std::string text) {
        out.error = std::move(text);
        return out;
    };
    if (!isShellCommand(args))
        return fail("no command");
    std::size_t i = 1;
    const std::string& first = args.front();
    // Help before get or set is named, as for the other commands.
    if (first == "settings" && args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
        o.command = Command::Help;
        return out;
    }
    bool known = false;
    for (const CommandWords& c : kCommands) {
        // The size is tested before the second word is read, so "settings" alone matches no row
        // instead of reading past the end.
        if (first != c.first || (c.second && (args.size() < 2 || args[1] != c.second)))
            continue;
        o.command = c.command;
        i = c.second ? 2 : 1;
        known = true;
        break;
    }
    // isShellCommand has already found the first word in the table, so only a missing or wrong
    // second word leads here.
    if (!known)
        return fail("settings takes get or set");
    // Words after the help command are not looked at.
    if (o.command == Command::Help)
        return out;
    const bool upgrade = o.command == Command::Upgrade;
    const bool get = o.command == Command::SettingsGet;
    const bool check = o.command == Command::Check;
    const bool takesFile = upgrade || check || o.command == Command::SettingsSet;
    std::vector<std::string> files;
    bool optionsEnded = false;  // after "--" every word is an argument
    for (; i < args.size(); ++i) {
        std::string a = args[i];
        // Only the first "--" is dropped; a second one counts as an argument.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            if (!takesFile)
                return fail("unexpected argument " + a);
            files.push_back(a);
            continue;
        }
        std::optional<std::string> inlineValue;
        // "--port=COM1" becomes "--port" with the value "COM1". The split is at the first '=', so
        // the value may contain more of them. Short options are not split: "-o=x" ends as an
        // unknown option.
        if (a.starts_with("--") && a.find('=') != std::string::npos) {
            inlineValue = a.substr(a.find('=') + 1);
            a.resize(a.find('='));
        }
        // Takes the text after '=', even if empty, or else the next word, whatever it starts with.
        // The latter moves i on, so an option may call this only once.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            o.command = Command::Help;
            return out;
        }
        // A flag given a value, such as "--json=1", is not matched here and ends as an unknown
        // option.
        if (a == "--json" && !inlineValue) {
            o.json = true;
        } else if (check && a.starts_with("-") && a != "-") {
            // Has to stand before --port and --all, whose own conditions would let check through.
            return fail("unknown option " + args[i] + " for check");
        } else if (a == "--port") {
            const auto p = value();
            // A URL is tried first, so that its error carries the parser's reason rather than the
            // general message.
            if (p && looksLikePortUrl(*p)) {
                std::string why;
                if (!parsePortUrl(*p, &why))
                    return fail("--port " + *p + ": " + why);
            } else if (!p || !isPort(*p))
                return fail("--port takes COM1..COM8, a device path or a URL" +
                            (p ? ", not " + *p : std::string()));
            // One port run twice would interleave its commands.
            const auto com = comPortNumber(*p);
            // Ports are compared as text, as COM number and as parsed URL, so another spelling of
            // the same port is caught too. A number or URL counts only if this port has one: two
            // empty results would compare equal, and any two device paths would pass for the same
            // port.
            const auto url = parsePortUrl(*p);
            for (const std::string& q : o.ports)
                if (q == *p || (com && comPortNumber(q) == com) || (url && parsePortUrl(q) == url))
                    return fail("--port " + *p + " is named twice");
            o.ports.push_back(*p);
        } else if (a == "--all" && !inlineValue && !get && o.command != Command::Scan) {
            o.all = true;
        } else if (a == "--yes" && !inlineValue && upgrade) {
            o.yes = true;
        } else if (a == "--type" && upgrade) {
            const auto t = value();
            // Exactly one character is allowed, so "12" and an empty value are refused and the
            // subtraction below gives 1 to 4.
            if (!t || t->size() != 1 || (*t)[0] < '1' || (*t)[0] > '4')
                return fail("--type takes 1, 2, 3 or 4");
            if (o.type)
                return fail("--type is given twice");
            o.type = (*t)[0] - '0';
        } else if (a == "--settings-backup" && upgrade) {
            const auto d = value();
            // In Options an empty folder means none was given: the test for a second one and
            // toArguments both rely on that. The same holds for the output file.
            if (!d || d->empty())
                return fail("--settings-backup takes a folder");
            if (!o.settingsBackup.empty())
                return fail("--settings-backup is given twice");
            o.settingsBackup = *d;
        } else if (a == "--without-settings-backup" && !inlineValue && upgrade) {
            o.withoutSettingsBackup = true;
        } else if ((a == "-o" || a == "--output") && get) {
            const auto f = value();
            if (!f || f->empty())
                return fail("-o takes a file");
            if (!o.output.empty())
                return fail("-o is given twice");
            o.output = *f;
        } else if (a.starts_with("-") && a != "-") {
            // A lone "-" is not an option and goes on as an ordinary argument. The message quotes
            // args[i], since a has lost its "=value".
            return fail("unknown option " + args[i] + " for " + first);
        } else if (takesFile) {
            files.push_back(a);
        } else {
            return fail("unexpected argument " + a);
        }
    }
    // These wait for the end of the walk because options may come in any order.
    if (o.all && !o.ports.empty())
        return fail("--all and --port exclude each other");
    if (get && o.ports.size() > 1)
        return fail("settings get reads one port");
    if (takesFile) {
        // Counted here rather than in the loop, so files before and after "--" are taken together.
        if (files.size() != 1)
            return fail(files.empty() ? "a file is needed" : "one file only");
        o.file = files.front();
    }
    return out;
}

}  // namespace isdnta::shell
