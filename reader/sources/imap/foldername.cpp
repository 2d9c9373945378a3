/*
 * Converts folder names between UTF-8 and IMAP's modified UTF-7. ToImapFolderName passes printable
 * ASCII through, writes "&" as "&-", and turns each run of other characters into its UTF-16 code
 * units in base64 between "&" and "-". FromImapFolderName undoes this, and returns its input
 * unchanged when a shifted run has no closing "-", is not valid base64, or gives an odd number of
 * bytes.
 */
#include "reader/sources/imap/foldername.h"

#include <QByteArray>
#include <QString>

namespace tarvelin {

namespace {

bool IsPrintableAscii(char16_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

// UTF-16 code units in modified base64: big-endian bytes, "," for "/", no padding.
QByteArray Shifted(const QString& run)
{
    QByteArray bytes;
    for (const QChar c : run) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    // For example, a run holding only U+00E9 gives the bytes 0x00 0xE9, whose base64 without
    // padding is "AOk", so it is written "&AOk-".
    return bytes.toBase64(QByteArray::OmitTrailingEquals).replace('/', ',');
}

} // namespace

std::string ToImapFolderName(std::string_view utf8)
{
    const QString name = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QByteArray out;
    for (qsizetype i = 0; i < name.size();) {
        const char16_t c = name[i].unicode();
        if (IsPrintableAscii(c)) {
            out.append(c == u'&' ? QByteArray("&-") : QByteArray(1, static_cast<char>(c)));
            ++i;
            continue;
        }
        qsizetype end = i;
        // The run takes every unit that is not printable ASCII, one after another, so both halves
        // of a surrogate pair always land in the same shifted run.
        while (end < name.size() && !IsPrintableAscii(name[end].unicode())) {
            ++end;
        }
        out.append('&').append(Shifted(name.mid(i, end - i))).append('-');
        i = end;
    }
    return out.toStdString();
}

std::string FromImapFolderName(std::string_view name)
{
    QString out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '&') {
            // A byte outside a shift becomes one UTF-16 unit of the same value. Valid modified
            // UTF-7 holds only ASCII there.
            out.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(name[i]))));
            continue;
        }
        const std::size_t end = name.find('-', i);
        if (end == std::string_view::npos) {
            return std::string(name);
        }
        QByteArray shifted(name.data() + i + 1, static_cast<qsizetype>(end - i - 1));
        // "&-" holds nothing between its marks and stands for "&" itself.
        if (shifted.isEmpty()) {
            out.append(u'&');
        } else {
            const auto decoded = QByteArray::fromBase64Encoding(
                shifted.replace(',', '/'), QByteArray::AbortOnBase64DecodingErrors);
            // An odd count of bytes cannot make whole UTF-16 units.
            if (!decoded || decoded.decoded.size() % 2 != 0) {
                return std::string(name);
            }
            for (qsizetype k = 0; k < decoded.decoded.size(); k += 2) {
                out.append(QChar(
                    static_cast<char16_t>(static_cast<unsigned char>(decoded.decoded[k]) << 8 |
                                          static_cast<unsigned char>(decoded.decoded[k + 1]))));
            }
        }
        // The loop's ++i then steps past the closing "-".
        i = end;
    }
    return out.toStdString();
}

} // namespace tarvelin
