/*
 * Checks ComputeFingerprint against fixed examples and against how it is built. Its result equals
 * a single MD5 compression of a hand-laid block, yet differs from the library MD5 of the text's
 * bytes. Only the first 32 code units count, and the output is 32 lowercase hex digits.
 * Md5Compress is checked against Qt's MD5 on standard-padded blocks, and HexPairTableEntry is
 * checked for byte order.
 */
#include "fingerprintexamples.h"
#include "sysinfo/fingerprint.h"
#include "sysinfo/md5block.h"

#include <QCryptographicHash>
#include <QTest>

using namespace tarvelin;

namespace {

// The state as the usual hexadecimal digest form: each word low byte first.
QByteArray DigestHex(const Md5State& state)
{
    // Each state word goes out low byte first, so 0x01020304 becomes 04 03 02 01; toHex then
    // writes the bytes as lowercase hex.
    QByteArray bytes;
    for (const std::uint32_t word : state) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(static_cast<char>(word >> shift & 0xff));
        }
    }
    return bytes.toHex();
}

// A short message padded as MD5 pads it: 0x80, zeros, the bit length in the last eight bytes.
Md5Block StandardPaddedBlock(const QByteArray& message)
{
    // Only messages of at most 55 bytes fit, because the 0x80 marker takes the byte after the
    // message and bytes 56–63 hold the length. For "abc" the marker lands at index 3, and its 24
    // bits put 0x18 at index 56.
    Md5Block block{};
    std::copy(message.begin(), message.end(), block.begin());
    block[static_cast<std::size_t>(message.size())] = 0x80;
    std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    // The bit length is written low byte first, one byte per step, as bits shifts right by eight.
    for (std::size_t i = 56; i < 64; ++i, bits >>= 8) {
        block[i] = static_cast<std::uint8_t>(bits & 0xff);
    }
    return block;
}

std::u16string Repeat(std::u16string_view pattern, std::size_t length)
{
    std::u16string text;
    // Repeat(u"xyz", 4) grows to "xyzxyz" and is then cut to "xyzx".
    while (text.size() < length) {
        text += pattern;
    }
    text.resize(length);
    return text;
}

} // namespace

class FingerprintTest : public QObject
{
    Q_OBJECT

private slots:
    void reproducesTheWorkedExamples_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fingerprint");
        for (const auto& example : kFingerprintExamples) {
            const QString text = QString::fromStdU16String(std::u16string(example.text));
            // The empty text gets "(empty)" as its row name, so that its row has a visible tag.
            QTest::newRow(qPrintable(text.isEmpty() ? QStringLiteral("(empty)") : text))
                << text
                << QString::fromLatin1(example.fingerprint.data(),
                                       static_cast<qsizetype>(example.fingerprint.size()));
        }
    }
    void reproducesTheWorkedExamples()
    {
        QFETCH(QString, text);
        QFETCH(QString, fingerprint);
        QCOMPARE(QString::fromStdString(ComputeFingerprint(text.toStdU16String())), fingerprint);
    }

    void compressesTheMarkedBlockWithoutLength()
    {
        Md5Block block{};
        const std::uint8_t layout[] = {0x30, 0,    0x30, 0,    0x30, 0,    0x30, 0,    0x41,
                                       0,    0x42, 0,    0x43, 0,    0x44, 0,    0x02, 0x04};
        std::copy(std::begin(layout), std::end(layout), block.begin());
        // One compression of this hand-laid block from the initial state, with nothing in its last
        // eight bytes, must equal the fingerprint of "0000ABCD".
        QCOMPARE(DigestHex(Md5Compress(kMd5InitialState, block)),
                 QByteArray(ComputeFingerprint(u"0000ABCD").c_str()));
    }

    void differsFromTheMd5OfTheSameBytes()
    {
        // The length 16 is needed because the literal holds NUL bytes, which would otherwise end
        // it after the first byte. The bytes are "1234ABCD" as UTF-16 units, low byte first.
        const QByteArray bytes("1\0"
                               "2\0"
                               "3\0"
                               "4\0"
                               "A\0"
                               "B\0"
                               "C\0"
                               "D\0",
                               16);
        const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
        QCOMPARE(QByteArray(ComputeFingerprint(u"1234ABCD").c_str()),
                 QByteArray("abca2e5bdbf7263509adead8a949c99b"));
        // Plain MD5 of those same bytes must differ, so the fingerprint is not the library digest
        // of the text.
        QVERIFY(md5 != QByteArray("abca2e5bdbf7263509adead8a949c99b"));
    }

    // The compression must be MD5's own: a padded short message gives the library's digest.
    void compressionMatchesLibraryMd5_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("abc") << QByteArray("abc");
        QTest::newRow("55 bytes, the longest one block holds")
            << QByteArray("The quick brown fox jumps over the lazy dog, twice a da");
    }
    void compressionMatchesLibraryMd5()
    {
        QFETCH(QByteArray, message);
        // With standard padding, Md5Compress from the initial state must match
        // QCryptographicHash's MD5 exactly.
        QCOMPARE(DigestHex(Md5Compress(kMd5InitialState, StandardPaddedBlock(message))),
                 QCryptographicHash::hash(message, QCryptographicHash::Md5).toHex());
    }

    void onlyTheFirst32CodeUnitsCount_data()
    {
        QTest::addColumn<int>("length");
        for (const int length : {33, 40, 62, 63}) {
            QTest::newRow(qPrintable(QString::number(length))) << length;
        }
    }
    void onlyTheFirst32CodeUnitsCount()
    {
        QFETCH(int, length);
        const std::u16string first32 = Repeat(u"0123456789ABCDEF\u0416", 32);
        // length is at least 33, so the tail is never empty.
        const std::u16string longer =
            first32 + Repeat(u"xyz", static_cast<std::size_t>(length) - 32);
        // Units past the 32nd leave the fingerprint unchanged, while dropping the 32nd changes it.
        QCOMPARE(ComputeFingerprint(longer), ComputeFingerprint(first32));
        QVERIFY(ComputeFingerprint(first32) != ComputeFingerprint(first32.substr(0, 31)));
    }

    void writesLowercaseDigits()
    {
        const std::string fingerprint = ComputeFingerprint(u"\u0416\u00ff");
        QCOMPARE(fingerprint.size(), std::size_t{32});
        QVERIFY(fingerprint.find_first_not_of("0123456789abcdef") == std::string::npos);
    }

    void hexPairTableWritesTheLowByteFirst_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::newRow("0x1234") << 0x1234 << "3412";
        QTest::newRow("0x00FF") << 0x00FF << "ff00";
        QTest::newRow("0x0000") << 0x0000 << "0000";
        QTest::newRow("0xFFFF") << 0xFFFF << "ffff";
        QTest::newRow("0xA05B") << 0xA05B << "5ba0";
    }
    void hexPairTableWritesTheLowByteFirst()
    {
        QFETCH(int, index);
        QFETCH(QString, entry);
        // The entry for a 16-bit index shows its low byte first, so 0x1234 gives "3412".
        const std::string_view actual = HexPairTableEntry(static_cast<std::uint16_t>(index));
        QCOMPARE(QString::fromLatin1(actual.data(), static_cast<qsizetype>(actual.size())), entry);
    }
};

// Runs every slot without creating any application object.
QTEST_APPLESS_MAIN(FingerprintTest)
#include "test_fingerprint.moc"
