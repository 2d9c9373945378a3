/*
 * Runs the MD5 compression function over one 64-byte block. The block is read as sixteen
 * little-endian words; each of the 64 steps mixes one word, one sine constant and one rotation
 * into the four state words, and the result is added back to the incoming state. RoundFunction,
 * MessageWordIndex and the rotation table all choose by step / 16. No padding or length encoding
 * is done here: the caller supplies the finished block.
 */
#include "sysinfo/md5block.h"

#include <bit>
#include <cstddef>

namespace tarvelin {
namespace {

// The integer parts of 2^32 * |sin(i)| for i = 1..64.
constexpr std::array<std::uint32_t, 64> kSineConstants{
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per group of sixteen steps.
constexpr std::array<std::array<int, 4>, 4> kRotations{{
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
}};

std::array<std::uint32_t, 16> ReadWordsLittleEndian(const Md5Block& block)
{
    std::array<std::uint32_t, 16> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t at = i * 4;
        // Little-endian: bytes 01 02 03 04 give 0x04030201.
        words[i] = std::uint32_t{block[at]} | std::uint32_t{block[at + 1]} << 8 |
                   std::uint32_t{block[at + 2]} << 16 | std::uint32_t{block[at + 3]} << 24;
    }
    return words;
}

// The round function and the message word of step `step` (0..63).
std::uint32_t RoundFunction(int step, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    switch (step / 16) {
    case 0:
        return (b & c) | (~b & d);
    case 1:
        return (b & d) | (c & ~d);
    case 2:
        return b ^ c ^ d;
    default:
        return c ^ (b | ~d);
    }
}

// Each group visits all sixteen words in its own order, e.g. step 17 gives (85 + 1) % 16 = 6 and
// step 49 gives 343 % 16 = 7.
std::size_t MessageWordIndex(int step)
{
    switch (step / 16) {
    case 0:
        return static_cast<std::size_t>(step);
    case 1:
        return static_cast<std::size_t>(5 * step + 1) % 16;
    case 2:
        return static_cast<std::size_t>(3 * step + 5) % 16;
    default:
        return static_cast<std::size_t>(7 * step) % 16;
    }
}

} // namespace

Md5State Md5Compress(const Md5State& state, const Md5Block& block)
{
    const auto words = ReadWordsLittleEndian(block);
    auto [a, b, c, d] = state;
    for (int step = 0; step < 64; ++step) {
        const std::uint32_t sum = a + RoundFunction(step, b, c, d) +
                                  kSineConstants[static_cast<std::size_t>(step)] +
                                  words[MessageWordIndex(step)];
        // Chosen by group and by step % 4, e.g. step 17 uses kRotations[1][1], which is 9.
        const int rotation =
            kRotations[static_cast<std::size_t>(step / 16)][static_cast<std::size_t>(step % 4)];
        // The words shift one place, so after four steps each has been the one updated once.
        a = d;
        d = c;
        c = b;
        b = b + std::rotl(sum, rotation);
    }
    // The additions wrap modulo 2^32 per word.
    return {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

} // namespace tarvelin
