#include "application/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <iconv.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace tarvelin {

namespace {

constexpr char kUnmappable = '?';
constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

#ifdef _WIN32

constexpr UINT kCodePage1251 = 1251;

std::string FromWide(UINT codePage, std::u16string_view text)
{
    if (text.empty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const char defaultChar = kUnmappable;
    const bool single = codePage != CP_UTF8;
    // Without best fit a character the code page lacks becomes "?", as iconv makes it on
    // Linux, instead of a look-alike ("e" for "é") that would pass for what was typed.
    const DWORD flags = single ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0,
                                         single ? &defaultChar : nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, wide, length, out.data(), size,
                        single ? &defaultChar : nullptr, nullptr);
    return out;
}

std::u16string ToWide(UINT codePage, std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()),
                        size);
    return out;
}

// Each character beyond the 16-bit range as one unit that windows-1251 lacks, so that it
// becomes one "?", as on Linux, where WideCharToMultiByte may make one of each half of the pair
// (Wine does).
std::u16string OneUnitPerCharacter(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        out += pair ? kReplacement : text[i];
        i += pair ? 1 : 0;
    }
    return out;
}

#else

// Bytes of the character at `in`: a surrogate pair counts as one character.
std::size_t CharacterSize(const char* in, std::size_t left, std::size_t unitSize)
{
    if (unitSize == sizeof(char16_t) && left >= 2 * sizeof(char16_t)) {
        char16_t unit = 0;
        std::memcpy(&unit, in, sizeof unit);
        if (IsHighSurrogate(unit)) {
            return 2 * sizeof(char16_t);
        }
    }
    return unitSize;
}

// An iconv descriptor kept for the life of its thread: opening one loads the converter's module
// afresh each time, which costs more than the conversion of a short text.
class Converter
{
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        // iconv_open reports failure as (iconv_t)-1.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The descriptor in its initial shift state, as a fresh one would be.
    iconv_t Reset()
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
};

// Converts with iconv; each input unit it cannot convert is skipped and `onInvalid` appended.
template <typename Out>
Out Iconv(Converter& converter, std::string_view input, std::size_t unitSize, const Out& onInvalid)
{
    iconv_t cd = converter.Reset();
    using Unit = typename Out::value_type;
    Out out;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const Unit*>(buffer),
                   static_cast<std::size_t>(outPtr - buffer) / sizeof(Unit));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: one character that has no place here.
            const std::size_t skip = std::min(CharacterSize(in, inLeft, unitSize), inLeft);
            in += skip;
            inLeft -= skip;
            out += onInvalid;
        }
    }
    return out;
}

std::string_view AsBytes(std::u16string_view text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

#endif

} // namespace

#ifdef _WIN32

std::string EncodeWindows1251(std::u16string_view text)
{
    return FromWide(kCodePage1251, OneUnitPerCharacter(text));
}

std::u16string DecodeWindows1251(std::string_view bytes)
{
    return ToWide(kCodePage1251, bytes);
}

std::string ToUtf8(std::u16string_view text)
{
    return FromWide(CP_UTF8, text);
}

std::u16string FromUtf8(std::string_view text)
{
    return ToWide(CP_UTF8, text);
}

#else

std::string EncodeWindows1251(std::u16string_view text)
{
    thread_local Converter converter("WINDOWS-1251", "UTF-16LE");
    return Iconv<std::string>(converter, AsBytes(text), sizeof(char16_t),
                              std::string(1, kUnmappable));
}

std::u16string DecodeWindows1251(std::string_view bytes)
{
    thread_local Converter converter("UTF-16LE", "WINDOWS-1251");
    return Iconv<std::u16string>(converter, bytes, 1, std::u16string(1, kReplacement));
}

std::string ToUtf8(std::u16string_view text)
{
    thread_local Converter converter("UTF-8", "UTF-16LE");
    return Iconv<std::string>(converter, AsBytes(text), sizeof(char16_t),
                              std::string("\xEF\xBF\xBD"));
}

std::u16string FromUtf8(std::string_view text)
{
    thread_local Converter converter("UTF-16LE", "UTF-8");
    return Iconv<std::u16string>(converter, text, 1, std::u16string(1, kReplacement));
}

#endif

} // namespace tarvelin
