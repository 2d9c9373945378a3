/*
 * Keeps file names that are not valid UTF-8 intact on their way from the command line to a path on
 * POSIX. TextKeepingBytes decodes each valid UTF-8 sequence and turns every other byte into the
 * single unit U+DC00 + byte. FilePath undoes this, giving back each such unit as its raw byte and
 * encoding the rest as UTF-8. On Windows, Qt's arguments and UTF-16 paths are used instead.
 * PathBytes and QtFileName turn a path back into bytes for listings or a name for Qt to open.
 */
#include "reader/text/filenames.h"

#include <QCoreApplication>
#include <QFile>
#include <string>
#include <string_view>

namespace tarvelin {

namespace {

// Bytes below 0x80 are always valid UTF-8, so only U+DC80–U+DCFF ever appear: lone low surrogates
// that valid UTF-8 never decodes to.
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t Utf8SequenceLength(std::string_view bytes)
{
    const auto byte = [&bytes](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(0);
    // C0 and C1 could only start overlong two-byte forms, F5 and above exceed U+10FFFF, and a
    // continuation byte 80–BF as lead gives 0.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    const bool refused = (lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
                         (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90);
    // For example, ED A0 80 would encode the surrogate U+D800, so it is refused and its bytes are
    // escaped one at a time.
    return refused ? 0 : length;
}

} // namespace

QString TextKeepingBytes(std::string_view bytes)
{
    QString text;
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            // A lone byte 0xFF becomes U+DCFF; only this one byte is consumed, so the next byte
            // may start a valid sequence.
            text += QChar(char16_t(kEscapedByte + static_cast<unsigned char>(bytes.front())));
            bytes.remove_prefix(1);
        } else {
            text += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

QStringList ProgramArguments(int argc, char* argv[])
{
#ifdef _WIN32
    static_cast<void>(argc);
    static_cast<void>(argv);
    // argv is ignored here, since Qt takes the arguments from the wide-character command line.
    return QCoreApplication::arguments().mid(1);
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(TextKeepingBytes(argv[i]));
    }
    return arguments;
#endif
}

std::filesystem::path FilePath(const QString& argument)
{
#ifdef _WIN32
    return std::filesystem::path(argument.toStdU16String());
#else
    std::string bytes;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        bytes += QStringView(argument).mid(start, end - start).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument[i].unicode();
        if (argument[i].isHighSurrogate() && i + 1 < argument.size() &&
            argument[i + 1].isLowSurrogate()) {
            ++i; // a character beyond U+FFFF, whose second half may look like an escaped byte
        } else if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            // The text before the escaped unit goes out as UTF-8, then the raw byte: "a" U+DCFF
            // "b" gives the bytes 61 FF 62.
            flush(i);
            bytes += static_cast<char>(unit - kEscapedByte);
            start = i + 1;
        }
    }
    // The text after the last escaped unit, or the whole argument when there was none.
    flush(argument.size());
    return std::filesystem::path(bytes);
#endif
}

std::string PathBytes(const std::filesystem::path& path)
{
#ifdef _WIN32
    // generic_u8string gives the "/" separators that PathBytes promises.
    const std::u8string utf8 = path.generic_u8string();
    return {utf8.begin(), utf8.end()};
#else
    return path.native();
#endif
}

QString QtFileName(const std::filesystem::path& path)
{
#ifdef _WIN32
    return QString::fromStdU16String(path.u16string());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace tarvelin
