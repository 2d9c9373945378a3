#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin {

// The machine fingerprint of a text of 0 to 63 UTF-16 code units: 32 lowercase hexadecimal
// digits. Only the first 32 code units take part, so longer texts never overrun the block.
std::string ComputeFingerprint(std::u16string_view text);

// The four-digit entry of the fingerprint's hex table: the low byte's two digits, then the high
// byte's (0x1234 -> "3412").
std::string_view HexPairTableEntry(std::uint16_t index);

} // namespace tarvelin
