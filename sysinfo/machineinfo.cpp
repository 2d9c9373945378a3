/*
 * Reads facts about the Windows installation through a PlatformBackend and turns each into UTF-8
 * text, with "Unknown" in place of whatever cannot be had. Registry facts come from
 * ReadRegistryValue, whose exceptions are caught here and mapped to "Unknown". The install date is
 * converted from Unix seconds into a day count and handed to the caller's InstallDateFormat
 * callbacks. The volume serial is the one state kept between calls: a process-wide variable that
 * each successful query overwrites and each failed one leaves alone. The overloads without a
 * backend run the same code on SystemBackend().
 */
#include "sysinfo/machineinfo.h"

#include "sysinfo/registry.h"
#include "sysinfo/textconv.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tarvelin {
namespace {

// Stands in for any registry or adapter fact that cannot be had; the volume serial never falls
// back to it.
const std::string kUnknown = "Unknown";

// The volume serial variable before any query has succeeded.
constexpr std::uint32_t kSerialBeforeAnyQuery = 0;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Day numbers count from 30 December 1899; 1 January 1970 is day 25569.
constexpr std::int64_t kUnixEpochDayNumber = 25569;

// Rounds toward negative infinity, where / truncates toward zero, e.g. FloorDiv(-1, 86'400'000) is
// -1 rather than 0; the correction assumes a positive divisor.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// A whole-number text first; failing that, a decimal number rounded to the nearest whole one.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text)
{
    const char* const end = text.data() + text.size();
    std::int64_t whole = 0;
    // The whole text must be consumed, so "12abc" fails here and also in the decimal parse below.
    // from_chars takes no leading blank or '+', so " 5" yields nothing.
    if (const auto [ptr, ec] = std::from_chars(text.data(), end, whole);
        ec == std::errc() && ptr == end) {
        return whole;
    }
    double decimal = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, decimal);
    // 2^63 is the first double beyond the 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // Rounding before the limit check makes llround's result fit 64 bits; "2.5" becomes 3, since
    // halves round away from zero.
    if (ec != std::errc() || ptr != end || !std::isfinite(decimal) ||
        std::abs(std::round(decimal)) >= kLimit) {
        return std::nullopt;
    }
    return std::llround(decimal);
}

// A DWORD arrives as its signed 32-bit reading and is widened as such, so 0x80000000 becomes
// -2147483648 seconds.
std::optional<std::int64_t> AsWholeNumber(const RegistryValue& value)
{
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return *number;
    }
    return ParseWholeNumber(Utf16ToUtf8(std::get<std::u16string>(value)));
}

// A number becomes decimal text, e.g. a DWORD of 19045 gives "19045"; any other value is taken as
// UTF-16 units.
std::string AsText(const RegistryValue& value)
{
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return std::to_string(*number);
    }
    return Utf16ToUtf8(std::get<std::u16string>(value));
}

// A key that cannot be opened, a missing value or an unsupported type all surface as exceptions
// and end as "Unknown".
std::string ReadCurrentVersionText(const PlatformBackend& backend, std::u16string_view name)
{
    try {
        return AsText(
            ReadRegistryValue(backend, RegistryRoot::LocalMachine, kCurrentVersionKey, name));
    } catch (...) {
        return kUnknown;
    }
}

// Function-local static, zero until the first successful query, then shared by every call of
// GetVolumeSerialText() in the process.
std::uint32_t& ProcessVolumeSerial()
{
    static std::uint32_t serial = kSerialBeforeAnyQuery;
    return serial;
}

} // namespace

std::optional<std::string> FormatInstallDate(std::int64_t secondsSince1970,
                                             const InstallDateFormat& format)
{
    // The day count runs from 30 December 1899 and is rounded to whole milliseconds, from which
    // both date and time come. 90061 seconds gives day 25570 plus 3 661 000 ms: 2 January 1970,
    // 01:01:01.
    const double dayCount =
        static_cast<double>(secondsSince1970) / 86400 + static_cast<double>(kUnixEpochDayNumber);
    const double milliseconds = std::round(dayCount * static_cast<double>(kMillisecondsPerDay));
    // Far beyond the year 9999 either way; keeps the conversion below defined.
    if (std::abs(milliseconds) > 1e15) {
        return std::nullopt;
    }
    const auto totalMilliseconds = static_cast<std::int64_t>(milliseconds);
    // FloorDiv keeps the remainder, and so secondOfDay, within 0..86399 for instants before day 0
    // as well.
    const std::int64_t dayNumber = FloorDiv(totalMilliseconds, kMillisecondsPerDay);
    const std::int64_t secondOfDay = (totalMilliseconds - dayNumber * kMillisecondsPerDay) / 1000;

    using namespace std::chrono;
    // sys_days counts from 1970, so the epoch's day number is taken back out.
    const year_month_day date{sys_days{days{dayNumber - kUnixEpochDayNumber}}};
    const int yearNumber = static_cast<int>(date.year());
    if (yearNumber < 1 || yearNumber > 9999) {
        return std::nullopt;
    }
    std::string text = format.shortDate(yearNumber, static_cast<int>(unsigned{date.month()}),
                                        static_cast<int>(unsigned{date.day()}));
    // Exactly midnight, e.g. 86400 seconds, gives the date alone.
    if (secondOfDay != 0) {
        const auto hour = static_cast<int>(secondOfDay / 3600);
        const auto minute = static_cast<int>(secondOfDay / 60 % 60);
        const auto second = static_cast<int>(secondOfDay % 60);
        text += ' ' + format.longTime(hour, minute, second);
    }
    return text;
}

std::string AdapterAddressText(const AdapterAddress& address)
{
    std::string text;
    for (const std::uint8_t byte : address) {
        char pair[3];
        // pair holds two digits and the terminating NUL; bytes join with hyphens, so {0x00, 0x1A,
        // ...} gives "00-1A-...".
        std::snprintf(pair, sizeof pair, "%02X", byte);
        if (!text.empty()) {
            text += '-';
        }
        text += pair;
    }
    return text;
}

std::string VolumeSerialText(std::uint32_t serial)
{
    char digits[9];
    // Zero-padded to eight digits: serial 0x1234 gives "00001234"; the ninth byte holds the NUL.
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(serial));
    return digits;
}

std::string UnreadVolumeSerialText()
{
    return VolumeSerialText(kSerialBeforeAnyQuery);
}

// The try also covers the format callbacks, so an exception from shortDate or longTime yields
// "Unknown" too.
std::string GetOSInstallDate(const PlatformBackend& backend, const InstallDateFormat& format)
{
    try {
        const auto seconds = AsWholeNumber(ReadRegistryValue(backend, RegistryRoot::LocalMachine,
                                                             kCurrentVersionKey, u"InstallDate"));
        if (!seconds) {
            return kUnknown;
        }
        return FormatInstallDate(*seconds, format).value_or(kUnknown);
    } catch (...) {
        return kUnknown;
    }
}

std::string GetOSProductName(const PlatformBackend& backend)
{
    return ReadCurrentVersionText(backend, u"ProductName");
}

std::string GetOSServicePack(const PlatformBackend& backend)
{
    return ReadCurrentVersionText(backend, u"CSDVersion");
}

std::string GetOSBuildNumber(const PlatformBackend& backend)
{
    return ReadCurrentVersionText(backend, u"CurrentBuildNumber");
}

std::string QueryAdapterAddress(const PlatformBackend& backend, std::uint8_t lana)
{
    try {
        // The reset must succeed before the status is queried; a failed reset returns without
        // querying.
        if (!backend.ResetAdapter(lana)) {
            return kUnknown;
        }
        const auto address = backend.QueryAdapterStatus(lana);
        return address ? AdapterAddressText(*address) : kUnknown;
    } catch (...) {
        return kUnknown;
    }
}

std::string GetAdapterAddress(const PlatformBackend& backend)
{
    try {
        const auto lanas = backend.EnumerateAdapters();
        // Only the first LANA in the backend's order is used; no adapters gives "Unknown".
        return lanas.empty() ? kUnknown : QueryAdapterAddress(backend, lanas.front());
    } catch (...) {
        return kUnknown;
    }
}

std::string GetVolumeSerialText(const PlatformBackend& backend, std::uint32_t& lastSerial)
{
    try {
        // Only a returned value is stored; an empty result or an exception leaves lastSerial, so
        // the text shows the latest good serial or the initial zero.
        if (const auto serial = backend.QueryVolumeSerial()) {
            lastSerial = *serial;
        }
    } catch (...) {
        // A failed query keeps the serial had before.
    }
    return VolumeSerialText(lastSerial);
}

std::string GetOSInstallDate(const InstallDateFormat& format)
{
    return GetOSInstallDate(SystemBackend(), format);
}

std::string GetOSProductName()
{
    return GetOSProductName(SystemBackend());
}

std::string GetOSServicePack()
{
    return GetOSServicePack(SystemBackend());
}

std::string GetOSBuildNumber()
{
    return GetOSBuildNumber(SystemBackend());
}

std::string GetAdapterAddress()
{
    return GetAdapterAddress(SystemBackend());
}

std::string GetVolumeSerialText()
{
    return GetVolumeSerialText(SystemBackend(), ProcessVolumeSerial());
}

} // namespace tarvelin
