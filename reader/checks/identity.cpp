/*
 * Reads the PID, MAC, HWID and HDDSN from an application's entries, and defines how each is
 * compared and when it identifies no machine. kIdentityKeys binds each value's member to its
 * identifies test and its comparable form. Bans and duplicates both reach these rules through
 * IdentityKeys or IdentityKeyNamed.
 */
#include "reader/checks/identity.h"

#include "application/asciitext.h"
#include "reader/applications/applicationfile.h"
#include "sysinfo/fingerprint.h"
#include "sysinfo/machineinfo.h"

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

constexpr std::string_view kUnknownMac = "Unknown";

const std::string& UnreadSerial()
{
    // Computed once, on the first call.
    static const std::string serial = UnreadVolumeSerialText();
    return serial;
}

// The PID identifies whenever it is non-empty; the MAC and HWID tests leave out their
// placeholders.
constexpr std::array<IdentityKey, 3> kIdentityKeys{{
    {"HWID", &Identity::hwid, [](const Identity& id) { return IsKnownHwid(id.hwid, id.hddsn); },
     ComparableHwid},
    {"MAC", &Identity::mac, [](const Identity& id) { return IsKnownMac(id.mac); }, ComparableMac},
    {"PID", &Identity::pid, [](const Identity& id) { return !id.pid.empty(); }, PidNumber},
}};

} // namespace

Identity IdentityOf(std::span<const IniEntry> entries)
{
    const auto value = [&](std::string_view section, std::string_view key) {
        // An absent key gives an empty value, which none of the three keys counts as identifying.
        return FindValue(entries, section, key).value_or("");
    };
    return {value("Gamer", "PID"), value("System", "MAC"), value("System", "HWID"),
            value("System", "HDDSN")};
}

std::string ComparableMac(std::string_view mac)
{
    // "00:0a:ff:10:20:3c" becomes "00-0A-FF-10-20-3C".
    std::string value = AsciiUpper(mac);
    std::replace(value.begin(), value.end(), ':', '-');
    return value;
}

std::string ComparableHwid(std::string_view hwid)
{
    return AsciiLower(hwid);
}

std::string PidNumber(std::string_view pid)
{
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), IsAsciiDigit)) {
        return std::string(pid);
    }
    // In "043215" the first non-zero is at index 1, giving "43215". For "000", find_first_not_of
    // gives npos, capped at size - 1 = 2, giving "0".
    return std::string(pid.substr(std::min(pid.find_first_not_of('0'), pid.size() - 1)));
}

bool IsKnownMac(std::string_view mac)
{
    return !mac.empty() && mac != kUnknownMac;
}

const std::string& UnreadSerialFingerprint()
{
    // The serial text is widened into UTF-16 char by char.
    static const std::string fingerprint =
        ComputeFingerprint(std::u16string(UnreadSerial().begin(), UnreadSerial().end()));
    return fingerprint;
}

bool IsKnownHwid(std::string_view hwid, std::string_view hddsn)
{
    // Either placeholder alone makes the HWID unknown; the fingerprint is compared ignoring ASCII
    // case.
    return !hwid.empty() && hddsn != UnreadSerial() &&
           !EqualIgnoringAsciiCase(hwid, UnreadSerialFingerprint());
}

std::span<const IdentityKey> IdentityKeys()
{
    return kIdentityKeys;
}

const IdentityKey& IdentityKeyNamed(std::string_view name)
{
    // Relies on name being one of the three key names.
    return *std::find_if(kIdentityKeys.begin(), kIdentityKeys.end(),
                         [name](const IdentityKey& key) { return key.name == name; });
}

} // namespace tarvelin
