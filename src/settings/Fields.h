// Fields: every setting of the settings tab, once: its key in a profile,
// the control that shows it (by its name in the form's design), the query
// that reads it and the write command its value goes out in, its kind and
// its limits, and the entries of the three lists.
//
// How it works: kSettingFields lists the fourteen values in the order a
// profile file has them. An MSN and its sub-address are two values of one
// command (AT&ZI0=msn*sad), so they share their query and write field. The
// form's walk, the settings tab's checks, the profile and the shell's
// put, read and verify all iterate this one table. Pure data.
//
// Interface:
//   SettingField, FieldKind, kSettingFields    the table
//   kValueRoom                  room for a SPID, or an MSN and its sub-address
//   kFirstStandby, kLastStandby the dial standby's list, in seconds
//   fieldIndex(key)             a key's row, or -1
//   kSwitchTypeNames, kCodecNames, kCallTypeNames   the lists' entries, by
//                               number: the form's lists and a profile's names
#pragma once

#include <cstddef>
#include <string_view>

namespace isdnta {

enum class FieldKind {
    ListIndex,   // a list's entry, by number (switch type, codec, call type)
    Standby,     // a whole number of seconds
    Digits,      // a SPID
    Msn,         // an MSN, the first half of its command
    SubAddress,  // its sub-address, the second half
};

struct SettingField {
    const char* key;      // in a profile
    const char* control;  // in the form's design
    const char* query;    // the read-back's question
    const char* write;    // the write command's field
    FieldKind kind;
};

inline constexpr SettingField kSettingFields[] = {
    {"switch_type", "CountryType", "ATP?", "ATP=", FieldKind::ListIndex},
    {"spid1", "SPID1", "ATSPID0?", "ATSPID0=", FieldKind::Digits},
    {"spid2", "SPID2", "ATSPID1?", "ATSPID1=", FieldKind::Digits},
    {"dial_standby", "DialS", "ATSTBY?", "ATSTBY=", FieldKind::Standby},
    {"codec", "CodeC", "ATCODEC?", "ATCODEC=", FieldKind::ListIndex},
    {"call_type", "CallC", "AT&N?", "AT&N0", FieldKind::ListIndex},
    {"msn1", "MSN1", "AT&ZI0?", "AT&ZI0=", FieldKind::Msn},
    {"sad1", "SAD1", "AT&ZI0?", "AT&ZI0=", FieldKind::SubAddress},
    {"msn2", "MSN2", "AT&ZI1?", "AT&ZI1=", FieldKind::Msn},
    {"sad2", "SAD2", "AT&ZI1?", "AT&ZI1=", FieldKind::SubAddress},
    {"msn3", "MSN3", "AT&ZO0?", "AT&ZO0=", FieldKind::Msn},
    {"sad3", "SAD3", "AT&ZO0?", "AT&ZO0=", FieldKind::SubAddress},
    {"msn4", "MSN4", "AT&ZO1?", "AT&ZO1=", FieldKind::Msn},
    {"sad4", "SAD4", "AT&ZO1?", "AT&ZO1=", FieldKind::SubAddress},
};
inline constexpr int kFieldCount = static_cast<int>(std::size(kSettingFields));

// A command line holds 80 characters, its CR included: what is left after
// "ATSPID0=" (or "AT&ZI0=" and the "*" between MSN and sub-address).
inline constexpr std::size_t kValueRoom = 80 - std::string_view("ATSPID0=\r").size();
inline constexpr int kFirstStandby = 3;
inline constexpr int kLastStandby = 10;

// The adapter's numbers for its switch types, codecs and call types are
// these lists' indices.
inline constexpr const char* kSwitchTypeNames[] = {
    "Australia",       "Belgium",   "China",
    "Colombia",        "Denmark",   "Dutch",
    "Euro ISDN",       "Finland",   "France",
    "Germany",         "Israel",    "Italy",
    "Japan",           "Korea",     "Korea-CountrySide",
    "Singapore",       "Slovenia",  "Sounth Africa",
    "Spain",           "Sweden",    "Swiss",
    "Taiwan",          "U.K.",      "USA(AT&T Multi-P)",
    "USA(AT&T P-T-P)", "USA(N1-1)", "USA(N1-2)",
    "USA(NTI/DMS)"};
inline constexpr const char* kCodecNames[] = {"A-Law", "u-Law"};
inline constexpr const char* kCallTypeNames[] = {"Speech", "3.1K Audio"};

constexpr int fieldIndex(std::string_view key) {
    for (int i = 0; i < kFieldCount; ++i)
        if (key == kSettingFields[i].key)
            return i;
    return -1;
}

}  // namespace isdnta
