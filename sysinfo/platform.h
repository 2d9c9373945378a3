#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

class PlatformBackend;

// The Windows family text of a platform identifier: 0 "Win32s", 1 "Win95", 2 "WinNT", any other
// value "Unknown Platform".
std::string PlatformNameFromId(std::int64_t platformId);

// Queries the platform anew and classifies it as PlatformNameFromId does.
std::string GetPlatformName();
std::string GetPlatformName(const PlatformBackend& backend);

} // namespace tarvelin
