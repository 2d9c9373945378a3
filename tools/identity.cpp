/*
 * Pulls a player's identifying values out of parsed application entries and tells real machine
 * values from placeholders. The text of an unread volume serial and its fingerprint are computed
 * once, on first use, and kept in function statics that every later IsKnownHwid call reuses.
 */
#include "identity.h"

#include "applicationfilereader.h"
#include "sysinfo/fingerprint.h"
#include "sysinfo/machineinfo.h"

#include <algorithm>

namespace tarvelin {

namespace {

constexpr std::string_view kUnknownMac = "Unknown";

const std::string& UnreadSerial()
{
    static const std::string serial = UnreadVolumeSerialText();
    return serial;
}

// Only ASCII letters are folded, and the four-iterator std::equal also requires equal lengths.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

} // namespace

Identity IdentityOf(std::span<const IniEntry> entries)
{
    const auto value = [&](std::string_view section, std::string_view key) {
        // A missing key becomes an empty string, so an Identity cannot tell a missing value from
        // an empty one.
        return FindValue(entries, section, key).value_or("");
    };
    return {value("Gamer", "PID"), value("System", "MAC"), value("System", "HWID"),
            value("System", "HDDSN")};
}

bool IsKnownMac(std::string_view mac)
{
    return !mac.empty() && mac != kUnknownMac;
}

const std::string& UnreadSerialFingerprint()
{
    // Each char of the serial becomes one char16_t unit before fingerprinting.
    static const std::string fingerprint =
        ComputeFingerprint(std::u16string(UnreadSerial().begin(), UnreadSerial().end()));
    return fingerprint;
}

bool IsKnownHwid(std::string_view hwid, std::string_view hddsn)
{
    // A HWID counts only if it is not empty, its HDDSN is not the unread-serial text, and it
    // differs from the placeholder fingerprint even when letter case is ignored.
    return !hwid.empty() && hddsn != UnreadSerial() &&
           !SameIgnoringCase(hwid, UnreadSerialFingerprint());
}

} // namespace tarvelin
