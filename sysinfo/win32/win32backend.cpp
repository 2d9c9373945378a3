/*
 * Implements the platform backend on Win32: raw registry reads, system error texts, NetBIOS
 * adapter enumeration, reset and status, the serial of the C: volume, and the platform id. The
 * class holds no state, and SystemBackend hands every caller the same instance. A registry read
 * opens the key, lets OpenKey close it on every return path, and reads the value in two queries.
 * Each NetBIOS method builds a fresh zeroed NCB and makes one synchronous Netbios call.
 */
#include "sysinfo/backend.h"
#include "sysinfo/textconv.h"

#include <algorithm>
#include <string>

// clang-format off
// nb30.h needs the types of windows.h.
#include <windows.h>
#include <nb30.h>
// clang-format on

namespace tarvelin {
namespace {

// The plain version record, not the extended one.
constexpr DWORD kPlainVersionRecordSize = 276;
// The sizes are passed to the system explicitly, so these asserts stop the build if the headers'
// structures differ from them.
static_assert(sizeof(OSVERSIONINFOW) == kPlainVersionRecordSize);
// The adapter-status header alone, without room for name entries.
constexpr WORD kAdapterStatusSize = 60;
static_assert(sizeof(ADAPTER_STATUS) == kAdapterStatusSize);
static_assert(sizeof(LANA_ENUM) == 256);
constexpr DWORD kPathBufferLength = MAX_PATH;

HKEY RootKey(RegistryRoot root)
{
    // Any root other than LocalMachine maps to HKEY_CURRENT_USER.
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::wstring Wide(std::u16string_view text)
{
    // Copies code unit by code unit, which relies on wchar_t being 16 bits on Windows.
    return {text.begin(), text.end()};
}

// Owns an opened key and closes it when it goes out of scope. Copying is deleted so that the key
// is closed exactly once.
class OpenKey
{
public:
    explicit OpenKey(HKEY key) : key_(key) {}
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() { RegCloseKey(key_); }
    HKEY get() const { return key_; }

private:
    HKEY key_;
};

// The first query passes no buffer and learns the type and size. The second fills a buffer of that
// size. If the second read returns a different byte count, for example because the value changed
// in between, the result is no value, just as when either query fails.
std::optional<RawRegistryValue> ReadValue(HKEY key, const std::wstring& name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RawRegistryValue value{type, std::vector<std::uint8_t>(size)};
    DWORD read = size;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, value.data.data(), &read) !=
            ERROR_SUCCESS ||
        read != size) {
        return std::nullopt;
    }
    return value;
}

class Win32Backend final : public PlatformBackend
{
public:
    RawRegistryRead ReadRawRegistryValue(RegistryRoot root, std::u16string_view path,
                                         std::u16string_view name) const override
    {
        HKEY key = nullptr;
        const LSTATUS opened = RegOpenKeyExW(RootKey(root), Wide(path).c_str(), 0, KEY_READ, &key);
        if (opened != ERROR_SUCCESS) {
            // Reports the opening's error code with no value. Code 0 below marks a key that did
            // open.
            return {static_cast<std::uint32_t>(opened), std::nullopt};
        }
        const OpenKey open(key);
        return {0, ReadValue(open.get(), Wide(name))};
    }

    std::string SystemErrorMessage(std::uint32_t code) const override
    {
        wchar_t* buffer = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
        // through the buffer argument. That is why &buffer is cast and why LocalFree follows.
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (length == 0) {
            // For example, code 5 gives "System error 5." when the system has no text for it.
            return "System error " + std::to_string(code) + ".";
        }
        std::u16string text(buffer, buffer + length);
        LocalFree(buffer);
        // System messages end with a line break. Trailing CR and LF are stripped so the text can
        // be embedded in other messages.
        while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) {
            text.pop_back();
        }
        return Utf16ToUtf8(text);
    }

    std::vector<std::uint8_t> EnumerateAdapters() const override
    {
        // Cleared first, so a failed enumeration counts as no adapter.
        LANA_ENUM lanas{};
        NCB ncb{};
        ncb.ncb_command = NCBENUM;
        ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
        ncb.ncb_length = sizeof lanas;
        Netbios(&ncb);
        // Only the first lanas.length entries are meaningful.
        return {lanas.lana, lanas.lana + lanas.length};
    }

    bool ResetAdapter(std::uint8_t lana) const override
    {
        NCB ncb{};
        ncb.ncb_command = NCBRESET;
        ncb.ncb_lana_num = lana;
        return Netbios(&ncb) == NRC_GOODRET;
    }

    std::optional<AdapterAddress> QueryAdapterStatus(std::uint8_t lana) const override
    {
        NCB ncb{};
        ncb.ncb_command = NCBASTAT;
        ncb.ncb_lana_num = lana;
        // A callname of '*' asks for the status of the local adapter.
        ncb.ncb_callname[0] = '*';
        ADAPTER_STATUS status{};
        ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&status);
        // The buffer holds only the header, so the adapter's address is the part that is copied
        // out.
        ncb.ncb_length = kAdapterStatusSize;
        if (Netbios(&ncb) != NRC_GOODRET) {
            return std::nullopt;
        }
        AdapterAddress address{};
        std::copy_n(status.adapter_address, address.size(), address.begin());
        return address;
    }

    std::optional<std::uint32_t> QueryVolumeSerial() const override
    {
        wchar_t volumeName[kPathBufferLength];
        wchar_t fileSystemName[kPathBufferLength];
        DWORD serial = 0;
        DWORD maximumComponentLength = 0;
        DWORD fileSystemFlags = 0;
        // Only the serial number is returned. The name buffers and flags are filled but then
        // dropped.
        if (!GetVolumeInformationW(L"C:\\", volumeName, kPathBufferLength, &serial,
                                   &maximumComponentLength, &fileSystemFlags, fileSystemName,
                                   kPathBufferLength)) {
            return std::nullopt;
        }
        return serial;
    }

    // Cleared first; a failed query reports no known family.
    std::int64_t PlatformId() const override
    {
        OSVERSIONINFOW version{};
        // Setting the plain size makes GetVersionExW fill the plain record. A failure gives -1.
        version.dwOSVersionInfoSize = kPlainVersionRecordSize;
        if (!GetVersionExW(&version)) {
            return -1;
        }
        return version.dwPlatformId;
    }
};

} // namespace

const PlatformBackend& SystemBackend()
{
    // Built once on first use; C++ makes that initialisation thread-safe. The reference stays
    // valid for the life of the program.
    static const Win32Backend backend;
    return backend;
}

} // namespace tarvelin
