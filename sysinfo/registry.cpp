/*
 * Reads one registry value through a PlatformBackend and turns its raw type and bytes into a
 * RegistryValue: UTF-16 text or a signed 32-bit number. Each failure is thrown as a RegistryError
 * carrying the code and the backend's message for it: the key not opened, the value missing, a
 * DWORD of the wrong size or an unsupported type.
 */
#include "sysinfo/registry.h"

#include <cstddef>

namespace tarvelin {
namespace {

std::u16string LittleEndianUnits(const std::vector<std::uint8_t>& bytes)
{
    std::u16string units;
    units.reserve((bytes.size() + 1) / 2);
    // An odd trailing byte becomes a unit with a zero high byte, so {0x41, 0x00, 0x42} gives
    // u"AB".
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint8_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        units.push_back(static_cast<char16_t>(bytes[i] | high << 8));
    }
    return units;
}

std::u16string TextUpToNul(const std::vector<std::uint8_t>& bytes)
{
    std::u16string units = LittleEndianUnits(bytes);
    // With no NUL, every unit is kept.
    if (const auto nul = units.find(u'\0'); nul != std::u16string::npos) {
        units.resize(nul);
    }
    return units;
}

[[noreturn]] void Fail(const PlatformBackend& backend, std::uint32_t code)
{
    throw RegistryError(code, backend.SystemErrorMessage(code));
}

RegistryValue Interpret(const PlatformBackend& backend, const RawRegistryValue& raw)
{
    switch (raw.type) {
    case kRegSz:
    case kRegExpandSz:
        return TextUpToNul(raw.data);
    case kRegDword:
        // Any size but exactly four bytes fails with kErrorCantRead.
        if (raw.data.size() != 4) {
            Fail(backend, kErrorCantRead);
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(raw.data[0]) |
                                         static_cast<std::uint32_t>(raw.data[1]) << 8 |
                                         static_cast<std::uint32_t>(raw.data[2]) << 16 |
                                         static_cast<std::uint32_t>(raw.data[3]) << 24);
    case kRegBinary:
        // Binary data is kept whole as units, with no cut at a NUL.
        return LittleEndianUnits(raw.data);
    // kRegMultiSz, kRegQword and every other type land here.
    default:
        Fail(backend, kErrorCantRead);
    }
}

} // namespace

RegistryValue ReadRegistryValue(const PlatformBackend& backend, RegistryRoot root,
                                std::u16string_view path, std::u16string_view name)
{
    // One leading backslash is dropped, so "\\SOFTWARE..." and "SOFTWARE..." reach the backend
    // alike.
    if (path.starts_with(u'\\')) {
        path.remove_prefix(1);
    }
    const RawRegistryRead read = backend.ReadRawRegistryValue(root, path, name);
    // The open error is checked first, so a missing key reports its own code (2) rather than the
    // 1012 of a missing value.
    if (read.openError != 0) {
        Fail(backend, read.openError);
    }
    if (!read.value) {
        Fail(backend, kErrorCantRead);
    }
    return Interpret(backend, *read.value);
}

RegistryValue ReadRegistryValue(RegistryRoot root, std::u16string_view path,
                                std::u16string_view name)
{
    return ReadRegistryValue(SystemBackend(), root, path, name);
}

} // namespace tarvelin
