/*
 * Maps the backend's platform identifier to a Windows family name. An exception from the backend
 * is treated like identifier -1, giving "Unknown Platform".
 */
#include "sysinfo/platform.h"

#include "sysinfo/backend.h"

#include <array>
#include <string_view>

namespace tarvelin {

std::string PlatformNameFromId(std::int64_t platformId)
{
    constexpr std::array<std::string_view, 3> kFamilies{"Win32s", "Win95", "WinNT"};
    // Negative identifiers, such as a failed query's -1, and those from 3 upward fall outside the
    // table.
    if (platformId < 0 || platformId >= static_cast<std::int64_t>(kFamilies.size())) {
        return "Unknown Platform";
    }
    return std::string(kFamilies[static_cast<std::size_t>(platformId)]);
}

std::string GetPlatformName(const PlatformBackend& backend)
{
    try {
        return PlatformNameFromId(backend.PlatformId());
    } catch (...) {
        return PlatformNameFromId(-1);
    }
}

std::string GetPlatformName()
{
    return GetPlatformName(SystemBackend());
}

} // namespace tarvelin
