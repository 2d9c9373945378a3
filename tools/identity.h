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

} // namespace tarvelin
