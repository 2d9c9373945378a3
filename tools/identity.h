#pragma once

#include <string_view>

namespace tarvelin {

// Which of an application's machine values identify a machine. The wizard writes a placeholder
// where the platform gave nothing, and every machine without that value shares the placeholder,
// so it ties no two applications together and matches no ban.

// "Unknown" is written when no network adapter was found.
bool IsKnownMac(std::string_view mac);

// A machine whose volume serial cannot be read has the serial's starting text (HDDSN) and its
// fingerprint (HWID).
bool IsKnownHwid(std::string_view hwid, std::string_view hddsn);

} // namespace tarvelin
