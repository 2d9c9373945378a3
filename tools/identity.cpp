#include "identity.h"

#include "sysinfo/fingerprint.h"
#include "sysinfo/machineinfo.h"

#include <algorithm>
#include <string>

namespace tarvelin {

namespace {

constexpr std::string_view kUnknownMac = "Unknown";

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

bool IsKnownMac(std::string_view mac)
{
    return !mac.empty() && mac != kUnknownMac;
}

bool IsKnownHwid(std::string_view hwid, std::string_view hddsn)
{
    static const std::string unreadSerial = UnreadVolumeSerialText();
    static const std::string unreadFingerprint =
        ComputeFingerprint(std::u16string(unreadSerial.begin(), unreadSerial.end()));
    return !hwid.empty() && hddsn != unreadSerial && !SameIgnoringCase(hwid, unreadFingerprint);
}

} // namespace tarvelin
