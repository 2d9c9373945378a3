#pragma once

#include <array>
#include <cstdint>

namespace tarvelin {

// The four 32-bit state words A, B, C, D of the MD5 compression function.
using Md5State = std::array<std::uint32_t, 4>;
using Md5Block = std::array<std::uint8_t, 64>;

inline constexpr Md5State kMd5InitialState{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Compresses one 64-byte block into the state (the 64 steps, then the state added back in).
Md5State Md5Compress(const Md5State& state, const Md5Block& block);

} // namespace tarvelin
