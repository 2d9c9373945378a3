#include "sysinfo/fingerprint.h"

#include "sysinfo/md5block.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace tarvelin {
namespace {

using HexPair = std::array<char, 4>;
using HexPairs = std::array<HexPair, 65536>;

std::unique_ptr<const HexPairs> BuildHexPairTable()
{
    constexpr std::string_view digits = "0123456789abcdef";
    auto table = std::make_unique<HexPairs>();
    for (std::size_t i = 0; i < table->size(); ++i) {
        const std::size_t low = i & 0xff;
        const std::size_t high = i >> 8;
        (*table)[i] = {digits[low >> 4], digits[low & 0xf], digits[high >> 4], digits[high & 0xf]};
    }
    return table;
}

// Filled once while the program starts, before any window exists, and freed when it ends;
// writing a fingerprint then takes table lookups and no number formatting.
const std::unique_ptr<const HexPairs> kHexPairTable = BuildHexPairTable();

// Code unit 0x0402 written low byte first ends the text inside the block.
constexpr char16_t kEndMarker = 0x0402;
constexpr std::size_t kBlockCodeUnits = 32;

void PutCodeUnit(Md5Block& block, std::size_t index, char16_t unit)
{
    block[2 * index] = static_cast<std::uint8_t>(unit & 0xff);
    block[2 * index + 1] = static_cast<std::uint8_t>(unit >> 8);
}

Md5Block FingerprintBlock(std::u16string_view text)
{
    Md5Block block{};
    const std::size_t units = std::min(text.size(), kBlockCodeUnits);
    for (std::size_t i = 0; i < units; ++i) {
        PutCodeUnit(block, i, text[i]);
    }
    if (text.size() < kBlockCodeUnits) {
        PutCodeUnit(block, text.size(), kEndMarker);
    }
    return block;
}

} // namespace

std::string ComputeFingerprint(std::u16string_view text)
{
    const Md5State state = Md5Compress(kMd5InitialState, FingerprintBlock(text));
    std::string digits;
    digits.reserve(32);
    for (const std::uint32_t word : state) {
        for (const std::uint32_t half : {word & 0xffffu, word >> 16}) {
            const HexPair& pair = (*kHexPairTable)[half];
            digits.append(pair.data(), pair.size());
        }
    }
    return digits;
}

std::string_view HexPairTableEntry(std::uint16_t index)
{
    const HexPair& pair = (*kHexPairTable)[index];
    return {pair.data(), pair.size()};
}

} // namespace tarvelin
