#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// The registry root keys the program reads under (tests write their own keys below the user's).
enum class RegistryRoot {
    LocalMachine,
    CurrentUser,
};

// Registry value types, numbered as the Windows registry numbers them.
enum RegistryType : std::uint32_t {
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
    kRegQword = 11,
};

// Windows error codes the machine identification deals in.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorCantRead = 1012;

// A value as the registry stores it: its type and its bytes.
struct RawRegistryValue
{
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct RawRegistryRead
{
    std::uint32_t openError = 0;           // non-zero: the key could not be opened
    std::optional<RawRegistryValue> value; // empty: no such value, or not readable whole
};

using AdapterAddress = std::array<std::uint8_t, 6>;

// The platform operations machine identification is built on; one implementation per platform,
// fakes in the tests.
class PlatformBackend
{
public:
    virtual ~PlatformBackend() = default;

    // Opens the key read-only, reads the named value whole and closes the key again.
    virtual RawRegistryRead ReadRawRegistryValue(RegistryRoot root, std::u16string_view path,
                                                 std::u16string_view name) const = 0;
    // The system's message text for an error code, UTF-8.
    virtual std::string SystemErrorMessage(std::uint32_t code) const = 0;
    // The LANA numbers of the network adapters, in the platform's order.
    virtual std::vector<std::uint8_t> EnumerateAdapters() const = 0;
    virtual bool ResetAdapter(std::uint8_t lana) const = 0;
    virtual std::optional<AdapterAddress> QueryAdapterStatus(std::uint8_t lana) const = 0;
    // The serial number of the system volume, empty when the query fails.
    virtual std::optional<std::uint32_t> QueryVolumeSerial() const = 0;
    // The platform identifier of the version query (2 for the NT family); -1 when it fails.
    virtual std::int64_t PlatformId() const = 0;
};

// The backend of the platform the program runs on.
const PlatformBackend& SystemBackend();

} // namespace tarvelin
