#pragma once

#include "sysinfo/backend.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace tarvelin {

// A registry value as the program reads it: a text or a signed 32-bit integer.
using RegistryValue = std::variant<std::u16string, std::int32_t>;

// A registry read that failed, with the system's message text for the error code.
class RegistryError : public std::runtime_error
{
public:
    RegistryError(std::uint32_t code, const std::string& message)
        : std::runtime_error(message), code_(code)
    {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

// The key the Windows version facts live under.
inline constexpr std::u16string_view kCurrentVersionKey =
    u"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Reads one value: REG_SZ and REG_EXPAND_SZ as text up to the first NUL (nothing expanded),
// REG_DWORD as a signed integer, REG_BINARY as text whose code units are the bytes taken in
// little-endian pairs (an odd last byte stands alone). Any other type or a missing value throws
// RegistryError 1012; a key that cannot be opened throws the opening's error. A leading
// backslash of the path is dropped.
RegistryValue ReadRegistryValue(const PlatformBackend& backend, RegistryRoot root,
                                std::u16string_view path, std::u16string_view name);
RegistryValue ReadRegistryValue(RegistryRoot root, std::u16string_view path,
                                std::u16string_view name);

} // namespace tarvelin
