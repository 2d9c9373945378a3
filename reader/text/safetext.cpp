/*
 * Turns text from files, mail and the system into UTF-8 fit to show on a terminal or in a
 * spreadsheet. ReadableUtf8 decodes windows-1251, drops the CR of each CR LF and replaces the
 * other control characters. OneLineUtf8 maps bytes through TextKeepingBytes and then SafeUtf8, so
 * escaped bytes (lone surrogates) and all control characters, tab and LF included, become U+FFFD.
 * Both return printable ASCII unchanged.
 */
#include "reader/text/safetext.h"

#include "application/asciitext.h"
#include "application/codepage.h"
#include "reader/text/filenames.h"

#include <QDateTime>
#include <algorithm>

namespace tarvelin {

namespace {

bool IsControl(char16_t unit)
{
    // This covers C0 controls except tab and LF, plus DEL and the C1 range. A lone CR counts as a
    // control.
    return (unit < 0x20 && unit != u'\t' && unit != u'\n') || (unit >= 0x7F && unit <= 0x9F);
}

std::u16string Readable(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb" becomes "a\nb", while "a\rb" becomes "a", U+FFFD, "b".
        const bool lineEnd = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (!lineEnd) {
            out += IsControl(text[i]) ? u'\uFFFD' : text[i];
        }
    }
    return out;
}

bool IsPrintableAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace

std::string ReadableUtf8(std::string_view windows1251)
{
    // Most values are printable ASCII, the same in windows-1251 and UTF-8.
    if (IsPrintableAscii(windows1251)) {
        return std::string(windows1251);
    }
    return ToUtf8(Readable(DecodeWindows1251(windows1251)));
}

std::string SafeUtf8(std::u16string_view text)
{
    std::u16string safe(text);
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const char16_t unit = safe[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A high surrogate followed by a low one is a real character beyond U+FFFF and is kept
        // whole.
        const bool paired =
            high && i + 1 < safe.size() && safe[i + 1] >= 0xDC00 && safe[i + 1] <= 0xDFFF;
        if (paired) {
            ++i;
        } else if (high || low || unit < 0x20 || IsControl(unit)) {
            safe[i] = u'\uFFFD';
        }
    }
    return ToUtf8(safe);
}

std::string OneLineUtf8(std::string_view bytes)
{
    // Most names, dates and message IDs are printable ASCII, which needs no conversion.
    if (IsPrintableAscii(bytes)) {
        return std::string(bytes);
    }
    // An invalid byte 0xFF becomes U+DCFF here and then U+FFFD in SafeUtf8.
    return SafeUtf8(TextKeepingBytes(bytes).toStdU16String());
}

std::string UtcTimeText(std::int64_t secondsSince1970)
{
    // Qt::UTC makes the text independent of the machine's time zone.
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               .toStdString() +
           " UTC";
}

std::string JoinFindings(const std::vector<std::string>& findings)
{
    std::string joined;
    for (const std::string& finding : findings) {
        // No separator goes before the first finding, and an empty list gives an empty text.
        joined += joined.empty() ? finding : "; " + finding;
    }
    return joined;
}

} // namespace tarvelin
