#pragma once

#include "sysinfo/backend.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvelin {

// The caller's (user locale's) date and time formats, so this layer stays free of any toolkit.
struct InstallDateFormat
{
    std::function<std::string(int year, int month, int day)> shortDate;
    std::function<std::string(int hour, int minute, int second)> longTime;
};

// Facts about the running Windows installation, read anew on every call. None of them fails:
// what the platform cannot supply is "Unknown". All texts are UTF-8.
std::string GetOSInstallDate(const InstallDateFormat& format);
std::string GetOSProductName();
std::string GetOSServicePack();
std::string GetOSBuildNumber();
// The first network adapter's address ("00-1A-2B-3C-4D-5E"), or "Unknown".
std::string GetAdapterAddress();
// The system volume's serial as eight uppercase hexadecimal digits; a failed query shows the
// last serial that was had in this run (00000000 before any).
std::string GetVolumeSerialText();
// What GetVolumeSerialText gives while no volume query has succeeded in the run: every machine
// whose serial cannot be read shares it.
std::string UnreadVolumeSerialText();

// The same operations over a given backend.
std::string GetOSInstallDate(const PlatformBackend& backend, const InstallDateFormat& format);
std::string GetOSProductName(const PlatformBackend& backend);
std::string GetOSServicePack(const PlatformBackend& backend);
std::string GetOSBuildNumber(const PlatformBackend& backend);
std::string GetAdapterAddress(const PlatformBackend& backend);
std::string QueryAdapterAddress(const PlatformBackend& backend, std::uint8_t lana);
// `lastSerial` is the serial kept between calls; a successful query overwrites it.
std::string GetVolumeSerialText(const PlatformBackend& backend, std::uint32_t& lastSerial);

// Pure pieces of the above.
// Seconds since 1970 (UTC, no zone conversion) as the short date, followed by a blank and the
// long time when the time of day, rounded to the millisecond, is not midnight. Nothing when the
// instant lies outside the years 1 to 9999.
std::optional<std::string> FormatInstallDate(std::int64_t secondsSince1970,
                                             const InstallDateFormat& format);
std::string AdapterAddressText(const AdapterAddress& address);
std::string VolumeSerialText(std::uint32_t serial);

} // namespace tarvelin
