/*
 * Holds the program's fixed help and version texts, picks one of them when the arguments ask for
 * it, and judges beforehand whether a window could open. The functions keep no state: arguments,
 * environment lookup and path test all come from the caller, so the display check can run on
 * made-up ones. An empty optional means there is nothing to print or no problem was found.
 */
#include "qt/ProgramInfo.h"

namespace isdnta::qt {

std::string versionText() {
    // The pieces are joined at compile time, so ISDNTA_VERSION has to be a string literal.
    return "isdnta " ISDNTA_VERSION "\n";
}

std::string helpText() {
    // A raw string: line breaks and indentation are printed as they stand here, and text starts
    // right after the opening parenthesis so that no blank line leads. A closing parenthesis
    // directly followed by a double quote would end the literal early, so keep that pair out of
    // the text.
    return R"(usage: isdnta [--help] [--version] [AUTOOFF] [DEBUG] [FILE=path] [IFILE=path]
              [TYPE=1..4] [CHINESE]

The maintenance tool for the ISDN terminal adapter on COM1 to COM8: finds the
adapter, shows its firmware version, loads new firmware and changes its
settings. The scan tries COM1 to COM8 and stops at the first adapter; its
count ends one past the last port, hence its last status "Detecting COM9..."
(no port is opened for it). Parameters (case is ignored):
  AUTOOFF       no port scan at start: the scan's count starts at its end,
                so 0.1 s in the status says the scan is over and the "Modem
                detect error" box comes up, no port opened; the detect
                button scans. A remembered port is preselected
  DEBUG         show the received-text log as a terminal, and the running script
  FILE=path     the firmware file: fills the "Upgrade File" field
  IFILE=path    the init file: fills the "INIT File" field, which TYPE=1
                and TYPE=2 show; Upgrade never sends it
  TYPE=n        the script type at start, 1 to 4: which script DEBUG shows,
                and whether the start-up scan asks ATI3 (1, 2) or ATI0 (3,
                4); 1 and 2 also show the INIT File field. Upgrade always
                runs type 3. Another number does nothing; one that is no
                number is an error
  CHINESE       Traditional Chinese captions on the upgrade tab's labels,
                headings and buttons, which the start-up language then
                replaces, all but the INIT File label's (TYPE=1, 2); keeps
                the locale's language over the remembered one. The whole
                window in Traditional Chinese: LANG=zh_TW.UTF-8, or the
                Language box
  --help        print this text and exit
  --version     print the version and exit
A parameter that is none of these is named on standard error and ignored;
a first word a letter or two off a command (upgarde) is a usage error.

Without a window, for many adapters from a shell (isdnta help for more):
  isdnta scan | upgrade FILE | settings get | settings set FILE  [--port P]...

Environment:
  ISDNTA_COM1 .. ISDNTA_COM8
                what COMn is: a serial device (/dev/ttyUSB0,
                /dev/serial/by-id/...), "sim" or "sim,knobs" for the built-in
                emulated adapter (knobs: see isdnta-sim --help), or empty for
                no such port
  ISDNTA_LOG    append a session log to this file: everything sent and
                received, with local time and the port's device
  ISDNTA_TRACE  write a JSON trace to this file ("-": standard error)
  LC_ALL, LC_MESSAGES, LANG
                the language set at start, one of six: English, Spanish
                (es), Norwegian (nb, nn, no), Dutch (nl), Traditional
                Chinese (zh_TW, zh_HK, zh_MO, zh_SG), Simplified Chinese
                (zh_CN, zh); any other language: English

Settings file: $XDG_CONFIG_HOME/isdnta/isdnta.conf (~/.config/isdnta/isdnta.conf)
  [ports]
  COM1=/dev/serial/by-id/usb-...-if00-port0
  COM2=
  COM3="sim,delay=50"
  [log]
  file=~/isdnta.log
The environment wins over the file, the file over the machine's serial
devices, which take the ports set nowhere, USB ones first, each by its
/dev/serial/by-id/ name where it has one. A value the file cannot give is
named once on standard error and its port left out.

Remembered: $XDG_STATE_HOME/isdnta/last (~/.local/state/isdnta/last)
  the last language, port and upgrade file chosen in the window, put back
  at the next start. FILE= and CHINESE win over it, the remembered language
  over the locale's; the start-up scan chooses the port, so a remembered one
  is preselected only with AUTOOFF. A file that cannot be used is named on
  standard error and ignored. The shell commands neither read nor write it.
)";
}

// Compares whole arguments, case included, so FILE=--help is no request for help. With "--version
// --help" the loop returns at the first and the version text is the answer.
std::optional<std::string> infoRequest(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h")
            return helpText();
        if (a == "--version")
            return versionText();
    }
    return std::nullopt;
}

std::optional<std::string> displayProblem(const std::vector<std::string>& args,
                                          const std::function<const char*(const char*)>& env,
                                          const std::function<bool(const std::string&)>& exists) {
    // Treats a variable set to nothing like an unset one, so an empty DISPLAY is reported as not
    // set.
    auto given = [&](const char* name) {
        const char* v = env(name);
        return v && *v ? std::optional<std::string>(v) : std::nullopt;
    };
    // A platform named (offscreen, vnc, ...) is Qt's to judge.
    std::optional<std::string> platform = given("QT_QPA_PLATFORM");
    // Runs after the environment was read, so the argument overrides QT_QPA_PLATFORM, and the last
    // of several -platform wins. Testing i + 1 keeps a trailing -platform without a value from
    // reading past the end, and copes with an empty list.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-platform")
            platform = args[i + 1];
    // The prefix test also takes in xcb followed by options. Such a platform needs an X display,
    // so it goes on to the checks below.
    if (platform && !platform->starts_with("xcb"))
        return std::nullopt;
    // Wayland settles the matter only while no platform is named: with xcb asked for, DISPLAY is
    // still checked even if WAYLAND_DISPLAY is set.
    if (!platform && given("WAYLAND_DISPLAY"))
        return std::nullopt;
    const std::optional<std::string> display = given("DISPLAY");
    const std::string shell = "; the shell commands need none (isdnta help)";
    if (!display)
        return "no display to open the window on: DISPLAY is not set" + shell;
    // ":1" or ":1.0" is this machine's, served by a socket in /tmp/.X11-unix.
    if (display->starts_with(":")) {
        // For ":1.0" the dot is at 2, so one character is taken, "1". For ":1" find gives npos,
        // and the huge count is cut at the string's end, again "1". A lone ":" gives an empty
        // number.
        const std::string number = display->substr(1, display->find('.') - 1);
        // Only a plain number is turned into a socket path, as ":1" into /tmp/.X11-unix/X1;
        // anything else after the colon is left for Qt to try.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
            !exists("/tmp/.X11-unix/X" + number))
            return "no display to open the window on: nothing serves DISPLAY=" + *display + shell;
    }
    // Also reached by a display with a host before the colon, such as "host:0", which is not
    // probed. Empty therefore means no problem was found, not that the window is sure to open.
    return std::nullopt;
}

}  // namespace isdnta::qt
