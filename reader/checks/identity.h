#pragma once

#include "application/initext.h"

#include <span>
#include <string>
#include <string_view>

namespace tarvelin {

// What ties an application to a player and a machine, as its file gives them (windows-1251).
struct Identity
{
    std::string pid;
    std::string mac;
    std::string hwid;
    std::string hddsn;
};

Identity IdentityOf(std::span<const IniEntry> entries);

// A PID as the number it is, for comparing: its digits without leading zeros ("0" for zeros
// alone), so that "043215" is 43215; exact at any length. A PID that is not all digits (the
// wizard writes none) stays as it is.
std::string PidNumber(std::string_view pid);

// A MAC in one writing, capitals with '-' between its pairs: the wizard writes
// "00-1A-2B-3C-4D-5E", lists and other tools also small letters or colons.
std::string ComparableMac(std::string_view mac);

// An HWID in small letters.
std::string ComparableHwid(std::string_view hwid);

// Which of an application's machine values identify a machine. The wizard writes a placeholder
// where the platform gave nothing, and every machine without that value shares the placeholder,
// so it ties no two applications together and matches no ban.

// "Unknown" is written when no network adapter was found.
bool IsKnownMac(std::string_view mac);

// A machine whose volume serial cannot be read has the serial's starting text (HDDSN) and its
// fingerprint (HWID).
bool IsKnownHwid(std::string_view hwid, std::string_view hddsn);

// The fingerprint of a volume serial that could not be read.
const std::string& UnreadSerialFingerprint();

// One of the values that tie applications to a player or a machine, with the one rule by which
// two of them are the same: bans, duplicates and the report's groups all match by it.
struct IdentityKey
{
    const char* name; // "HWID", "MAC" or "PID"
    std::string Identity::*value;
    bool (*identifies)(const Identity&);         // false for a placeholder many machines share
    std::string (*comparable)(std::string_view); // what two values are the same by: PidNumber,
                                                 // ComparableMac, ComparableHwid
};

// The HWID, the MAC and the PID, in that order.
std::span<const IdentityKey> IdentityKeys();

// The key of that name; `name` is one of the three.
const IdentityKey& IdentityKeyNamed(std::string_view name);

} // namespace tarvelin
