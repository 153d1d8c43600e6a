// RunMode: what the form is doing, as its handlers branch on it.
//
// How it works: TYPE=1..4 on the command line choose one of the first four
// at start-up (Upgrade without it); they pick the script list the debug view
// shows, whether the INIT file row is shown and whether the scan identifies
// with ATI0 (Upgrade, DirectUpgrade) or ATI3. The Upgrade button always runs
// Upgrade. The scan's identification leaves SettingsRead behind, adapter or
// not; the OK buttons set SettingsWrite.
#pragma once

#include <cstdint>

namespace isdnta {

enum class RunMode : std::uint8_t {
    Boot = 0,            // TYPE=1: the boot script, ListBox1
    InitAndUpgrade = 1,  // TYPE=2: the INIT file, then the upgrade file, ListBox2
    Upgrade = 2,         // TYPE=3 or none, and every Upgrade click: ATUPG, ListBox3
    DirectUpgrade = 3,   // TYPE=4: the file at once, no ATUPG or erase, ListBox4
    SettingsRead = 4,    // after an identification: the read-back walk, ListBox5
    SettingsWrite = 5,   // from the OK buttons: the write walk, ListBox6
};

// The identification asked and looked up in this mode: ATI0, else ATI3.
constexpr bool identifiesWithAti0(RunMode m) {
    return m == RunMode::Upgrade || m == RunMode::DirectUpgrade;
}

}  // namespace isdnta
