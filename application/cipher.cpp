/*
 * Enciphers text in 8-byte blocks of two little-endian 32-bit words, deciphers whole blocks back,
 * and finds where the plain text ends. The tail of an enciphered text is padded from the words
 * still held in `a` and `b`; RecoverPlainText cuts that padding off at the final marker line.
 */
#include "application/cipher.h"

#include <cstdint>
#include <stdexcept>

namespace tarvelin {

namespace {

constexpr std::size_t kBlockSize = 8;
constexpr std::size_t kWordSize = 4;
constexpr std::string_view kFinalLine = "TarvelinCryKey=Present\r\n";

std::uint32_t LoadWord(std::string_view bytes)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < kWordSize; ++i) {
        // Byte i goes to bits 8i..8i+7: "ABCD" loads as 0x44434241, and StoreWord writes it back
        // in the same order.
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return word;
}

// Puts `bytes` (at most four) into the low-order bytes of `word`, keeping its other bytes.
std::uint32_t OverlayLowBytes(std::uint32_t word, std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        word &= ~(0xFFu << (8 * i));
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return word;
}

void StoreWord(std::string& out, std::uint32_t word)
{
    for (std::size_t i = 0; i < kWordSize; ++i) {
        out.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    }
}

void EncipherBlock(std::uint32_t& a, std::uint32_t& b, const FileKey& key)
{
    // Each round keeps t = a ^ k as the new b and b ^ t as the new a; DecipherBlock walks the key
    // backwards and recovers a from t ^ k and b from the new a ^ t.
    for (const std::uint32_t k : key) {
        const std::uint32_t t = a ^ k;
        a = b ^ t;
        b = t;
    }
}

void DecipherBlock(std::uint32_t& a, std::uint32_t& b, const FileKey& key)
{
    for (auto k = key.rbegin(); k != key.rend(); ++k) {
        const std::uint32_t t = b;
        b = a ^ t;
        a = t ^ *k;
    }
}

} // namespace

std::string EncipherApplicationText(std::string_view plain, const FileKey& key)
{
    std::string out;
    out.reserve((plain.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::size_t pos = 0;
    for (; pos + kBlockSize <= plain.size(); pos += kBlockSize) {
        a = LoadWord(plain.substr(pos));
        b = LoadWord(plain.substr(pos + kWordSize));
        EncipherBlock(a, b, key);
        StoreWord(out, a);
        StoreWord(out, b);
    }
    const std::string_view rest = plain.substr(pos);
    if (rest.empty()) {
        return out;
    }
    // `a` and `b` still hold the previous output block (zeros at first): for 1 to 4 bytes `a`
    // keeps its high bytes and `b` is zeroed, for 5 to 7 `b` keeps its high bytes. An 11-byte text
    // puts its last 3 bytes under the top byte of the first output's `a`.
    if (rest.size() <= kWordSize) {
        a = OverlayLowBytes(a, rest);
        b = 0;
    } else {
        a = LoadWord(rest);
        b = OverlayLowBytes(b, rest.substr(kWordSize));
    }
    EncipherBlock(a, b, key);
    StoreWord(out, a);
    StoreWord(out, b);
    return out;
}

std::string DecipherApplicationFile(std::string_view enciphered, const FileKey& key)
{
    if (enciphered.size() % kBlockSize != 0) {
        throw std::invalid_argument("the length " + std::to_string(enciphered.size()) +
                                    " is not a multiple of 8");
    }
    std::string out;
    out.reserve(enciphered.size());
    for (std::size_t pos = 0; pos < enciphered.size(); pos += kBlockSize) {
        std::uint32_t a = LoadWord(enciphered.substr(pos));
        std::uint32_t b = LoadWord(enciphered.substr(pos + kWordSize));
        DecipherBlock(a, b, key);
        StoreWord(out, a);
        StoreWord(out, b);
    }
    return out;
}

RecoveredText RecoverPlainText(std::string_view deciphered)
{
    // The filler is at most 7 bytes, so a complete text's final line ends within the last block.
    std::size_t at = deciphered.rfind(kFinalLine);
    // Only a marker that starts a line counts; rfind from at - 1 finds the next earlier one.
    while (at != std::string_view::npos && at > 0 && deciphered[at - 1] != '\n') {
        at = deciphered.rfind(kFinalLine, at - 1);
    }
    if (at != std::string_view::npos) {
        const std::size_t end = at + kFinalLine.size();
        // Fewer than 8 bytes after the marker means only filler follows: a marker ending at 35 in
        // 40 bytes yields the first 35 bytes as complete text.
        if (deciphered.size() - end < kBlockSize) {
            return {std::string(deciphered.substr(0, end)), true};
        }
    }
    return {std::string(deciphered), false};
}

} // namespace tarvelin
