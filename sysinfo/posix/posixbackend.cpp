// Linux stands in for the Windows operations under the same value names and text forms.
#include "sysinfo/backend.h"
#include "sysinfo/registry.h"
#include "sysinfo/textconv.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace tarvelin {
namespace {

constexpr std::int64_t kNtFamily = 2;

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    };
    return std::ranges::equal(a, b, {}, lower, lower);
}

RawRegistryValue StringValue(std::string_view utf8)
{
    RawRegistryValue value{kRegSz, {}};
    std::u16string units = Utf8ToUtf16(utf8);
    units.push_back(u'\0');
    for (const char16_t unit : units) {
        value.data.push_back(static_cast<std::uint8_t>(unit & 0xff));
        value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return value;
}

RawRegistryValue DwordValue(std::uint32_t number)
{
    return {kRegDword,
            {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

// An os-release value: quotes removed, backslash escapes resolved.
std::string Unquote(std::string_view raw)
{
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') ||
        raw.back() != raw.front()) {
        return std::string(raw);
    }
    const bool escapes = raw.front() == '"';
    raw = raw.substr(1, raw.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (escapes && raw[i] == '\\' && i + 1 < raw.size()) {
            ++i;
        }
        text += raw[i];
    }
    return text;
}

std::optional<std::string> OsReleaseField(std::string_view key)
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        if (!file) {
            continue;
        }
        std::string line;
        while (std::getline(file, line)) {
            if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
                return Unquote(std::string_view(line).substr(key.size() + 1));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<RawRegistryValue> ProductName()
{
    auto name = OsReleaseField("PRETTY_NAME");
    if (!name || name->empty()) {
        name = OsReleaseField("NAME");
    }
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return StringValue(*name);
}

std::optional<RawRegistryValue> KernelRelease()
{
    utsname names{};
    if (uname(&names) != 0) {
        return std::nullopt;
    }
    return StringValue(names.release);
}

// The installation is taken to be when the root filesystem's top directory was created; where
// the filesystem keeps no birth time, when the machine identity was first written.
std::optional<std::int64_t> InstallSeconds()
{
    struct statx root
    {};
    if (statx(AT_FDCWD, "/", 0, STATX_BTIME, &root) == 0 && (root.stx_mask & STATX_BTIME) != 0 &&
        root.stx_btime.tv_sec > 0) {
        return root.stx_btime.tv_sec;
    }
    struct stat identity
    {};
    if (stat("/etc/machine-id", &identity) == 0 && identity.st_mtime > 0) {
        return identity.st_mtime;
    }
    return std::nullopt;
}

std::optional<RawRegistryValue> InstallDate()
{
    const auto seconds = InstallSeconds();
    if (!seconds) {
        return std::nullopt;
    }
    // Windows keeps this value as a 32-bit DWORD.
    return DwordValue(static_cast<std::uint32_t>(*seconds));
}

struct EmulatedValue
{
    std::u16string_view name;
    std::optional<RawRegistryValue> (*read)();
};

// "CSDVersion" is absent: there is no service pack.
constexpr EmulatedValue kCurrentVersionValues[] = {
    {u"ProductName", ProductName},
    {u"CurrentBuildNumber", KernelRelease},
    {u"InstallDate", InstallDate},
};

bool HasHardwareAddress(const ifaddrs& entry)
{
    if (entry.ifa_addr == nullptr || entry.ifa_addr->sa_family != AF_PACKET ||
        (entry.ifa_flags & IFF_LOOPBACK) != 0) {
        return false;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    return link->sll_halen == 6 &&
           std::any_of(link->sll_addr, link->sll_addr + 6, [](unsigned char b) { return b != 0; });
}

// A network card the kernel found on a bus, as opposed to a virtual device (bridges, tunnels,
// traffic shapers) whose address may be drawn anew at every boot.
bool IsHardwareAdapter(const char* name)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path("/sys/class/net") / name / "device",
                                   ignored);
}

// The adapters with a six-byte hardware address, loopback excluded, in the kernel's order, with
// the network cards before the virtual devices.
std::vector<AdapterAddress> ListAdapters()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    std::vector<std::pair<bool, AdapterAddress>> found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (HasHardwareAddress(*entry)) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            AdapterAddress address{};
            std::copy_n(link->sll_addr, address.size(), address.begin());
            found.emplace_back(IsHardwareAdapter(entry->ifa_name), address);
        }
    }
    freeifaddrs(list);
    std::stable_partition(found.begin(), found.end(),
                          [](const auto& adapter) { return adapter.first; });
    std::vector<AdapterAddress> adapters;
    adapters.reserve(found.size());
    for (const auto& adapter : found) {
        adapters.push_back(adapter.second);
    }
    return adapters;
}

class PosixBackend final : public PlatformBackend
{
public:
    RawRegistryRead ReadRawRegistryValue(RegistryRoot root, std::u16string_view path,
                                         std::u16string_view name) const override
    {
        if (root != RegistryRoot::LocalMachine ||
            !EqualsIgnoringAsciiCase(path, kCurrentVersionKey.substr(1))) {
            return {kErrorFileNotFound, std::nullopt};
        }
        for (const EmulatedValue& value : kCurrentVersionValues) {
            if (EqualsIgnoringAsciiCase(name, value.name)) {
                return {0, value.read()};
            }
        }
        return {0, std::nullopt};
    }

    std::string SystemErrorMessage(std::uint32_t code) const override
    {
        switch (code) {
        case kErrorFileNotFound:
            return "The system cannot find the file specified.";
        case kErrorCantRead:
            return "The configuration registry key could not be read.";
        default:
            return "System error " + std::to_string(code) + ".";
        }
    }

    // LANA numbers stand for the positions in the adapter list.
    std::vector<std::uint8_t> EnumerateAdapters() const override
    {
        const std::size_t count = std::min<std::size_t>(ListAdapters().size(), 255);
        std::vector<std::uint8_t> lanas(count);
        for (std::size_t i = 0; i < count; ++i) {
            lanas[i] = static_cast<std::uint8_t>(i);
        }
        return lanas;
    }

    bool ResetAdapter(std::uint8_t lana) const override { return lana < ListAdapters().size(); }

    std::optional<AdapterAddress> QueryAdapterStatus(std::uint8_t lana) const override
    {
        const auto adapters = ListAdapters();
        if (lana >= adapters.size()) {
            return std::nullopt;
        }
        return adapters[lana];
    }

    // Like Wine, which takes four bytes of the volume's UUID, the serial comes from the identity
    // of the filesystem holding "/": the kernel derives f_fsid from the filesystem UUID (ext4,
    // xfs, btrfs), and its two 32-bit halves are folded into one by exclusive or.
    std::optional<std::uint32_t> QueryVolumeSerial() const override
    {
        struct statvfs root
        {};
        if (statvfs("/", &root) != 0) {
            return std::nullopt;
        }
        const auto fsid = static_cast<std::uint64_t>(root.f_fsid);
        return static_cast<std::uint32_t>(fsid ^ fsid >> 32);
    }

    // There is no version query; the program's notion of this system is the NT family.
    std::int64_t PlatformId() const override { return kNtFamily; }
};

} // namespace

const PlatformBackend& SystemBackend()
{
    static const PosixBackend backend;
    return backend;
}

} // namespace tarvelin
