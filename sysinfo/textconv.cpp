/*
 * Converts between UTF-16 and UTF-8 one code point at a time, putting U+FFFD in place of anything
 * malformed, so neither direction can fail. Utf16ToUtf8 pairs surrogates itself and hands each
 * code point to AppendUtf8. Utf8ToUtf16 walks the bytes with DecodeUtf8, which also says how many
 * bytes it consumed, and hands each code point to AppendUtf16. Nothing is shared between calls.
 */
#include "sysinfo/textconv.h"

#include <cstddef>
#include <cstdint>

namespace tarvelin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The byte count follows the code point's range. For example, U+0401 falls in 0x80..0x7FF and
// takes two bytes: 0xC0 | (0x401 >> 6) = 0xD0, then 0x80 | 0x01 = 0x81.
void AppendUtf8(std::string& out, char32_t cp)
{
    const auto put = [&out](std::uint32_t byte) {
        out.push_back(static_cast<char>(byte));
    };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | cp >> 6);
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | cp >> 12);
        put(0x80 | (cp >> 6 & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | cp >> 18);
        put(0x80 | (cp >> 12 & 0x3F));
        put(0x80 | (cp >> 6 & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // The remaining 20 bits are split in two: the top ten go to the high unit and the low ten to
    // the low unit. For example, U+1F600 leaves 0xF600, which gives 0xD800 + 0x3D = 0xD83D and
    // 0xDC00 + 0x200 = 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// The length is at least 1 on every path, so the loop in Utf8ToUtf16 always moves forward.
struct Decoded
{
    char32_t cp;
    std::size_t length;
};

// Decodes one UTF-8 sequence at `at`; overlong forms, surrogates and truncation are malformed.
Decoded DecodeUtf8(std::string_view text, std::size_t at)
{
    // Each byte is read as unsigned, so lead bytes of 0x80 and above do not turn negative through
    // a signed char.
    const auto byte = [&text](std::size_t i) {
        return static_cast<std::uint8_t>(text[i]);
    };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte in lead position, or a byte of 0xF8 or above, fails every mask and
        // is replaced on its own.
        return {kReplacement, 1};
    }
    // A sequence that is cut short consumes only its lead byte. The next byte is then examined
    // again as a possible lead.
    if (at + length > text.size()) {
        return {kReplacement, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return {kReplacement, 1};
        }
        cp = cp << 6 | (byte(at + i) & 0x3F);
    }
    // A sequence that is well formed but not allowed consumes its whole length. For example, the
    // overlong C0 80 decodes to 0, which is below 0x80, and gives one U+FFFD for two bytes.
    if (cp < minimum || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
        return {kReplacement, length};
    }
    return {cp, length};
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i skips
            // the low unit that was just used.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeUtf8(text, at);
        AppendUtf16(out, decoded.cp);
        at += decoded.length;
    }
    return out;
}

} // namespace tarvelin
