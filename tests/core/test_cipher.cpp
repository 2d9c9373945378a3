/*
 * EncipherApplicationText turns plain text into whole 8-byte blocks under a FileKey, and
 * DecipherApplicationFile reverses that for input made of whole blocks. RecoverPlainText then
 * looks for the final marker line, cuts the block padding off the deciphered bytes, and says
 * whether the text is complete. Known vectors pin the exact output, including how a short last
 * block is filled. The remaining tests check output length, round trips for every tail length, a
 * wrong key, a partial block, and the rules for recognising the final line.
 */
#include "application/cipher.h"

#include <QTest>

using namespace tarvelin;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a space inside a row's plain
// text is ignored.
std::string Bytes(const QByteArray& hex)
{
    return QByteArray::fromHex(hex).toStdString();
}

// Produces uppercase bytes separated by spaces, the form the expected column is written in.
QByteArray Hex(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toHex(' ').toUpper();
}

// The one-word keys show in the vectors which output bytes a word reaches. With K0 all ones the
// first four bytes match the zero-key row and only the last four change; with K7 all ones all
// eight change.
const FileKey kZeroKey{};
const FileKey kFirstWordSet{0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0};
const FileKey kLastWordSet{0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu};
const FileKey kMixedKey{0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
                        0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};

} // namespace

// Needed for QTest::addColumn and QFETCH to carry a FileKey.
Q_DECLARE_METATYPE(FileKey)

class CipherTest : public QObject
{
    Q_OBJECT

private slots:
    void enciphersKnownVectors_data()
    {
        QTest::addColumn<FileKey>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("enciphered");

        QTest::newRow("zero key, one block")
            << kZeroKey << QByteArray("5B47656E6572616C") << QByteArray("65 72 61 6C 3E 35 04 02");
        QTest::newRow("K0 all ones") << kFirstWordSet << QByteArray("5B47656E6572616C")
                                     << QByteArray("65 72 61 6C C1 CA FB FD");
        QTest::newRow("K7 all ones") << kLastWordSet << QByteArray("5B47656E6572616C")
                                     << QByteArray("9A 8D 9E 93 C1 CA FB FD");
        // Ten bytes of plain text give 16 output bytes, and the 14-byte row below also gives 16.
        // These rows fix which earlier bytes fill the short last block.
        QTest::newRow("tail of 2 takes bytes of the previous A")
            << kZeroKey << QByteArray("5B47656E6572616C5D0D")
            << QByteArray("65 72 61 6C 3E 35 04 02 00 00 00 00 5D 0D 61 6C");
        QTest::newRow("tail of 6 takes bytes of the previous B")
            << kZeroKey << QByteArray("5B47656E6572616C5D0D0A41 7070")
            << QByteArray("65 72 61 6C 3E 35 04 02 70 70 04 02 2D 7D 0E 43");
        // An empty text yields no block at all, rather than one block of padding.
        QTest::newRow("empty text") << kZeroKey << QByteArray() << QByteArray();
    }

    void enciphersKnownVectors()
    {
        QFETCH(FileKey, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, enciphered);
        QCOMPARE(Hex(EncipherApplicationText(Bytes(plain), key)), enciphered);
    }

    void lengthIsRoundedUpToWholeBlocks_data()
    {
        QTest::addColumn<int>("length");
        // The lengths straddle the 8- and 16-byte block borders.
        for (int length : {1, 4, 5, 7, 8, 9, 15, 16, 17}) {
            QTest::addRow("%d bytes", length) << length;
        }
    }

    void lengthIsRoundedUpToWholeBlocks()
    {
        QFETCH(int, length);
        const std::string plain(static_cast<std::size_t>(length), 'x');
        // For example, 1 byte gives (1+7)/8*8 = 8, 8 gives 8, and 9 gives 16.
        QCOMPARE(EncipherApplicationText(plain, kMixedKey).size(),
                 static_cast<std::size_t>((length + 7) / 8 * 8));
    }

    void roundTripsEveryTailLength_data()
    {
        QTest::addColumn<int>("tail");
        for (int tail = 0; tail < 8; ++tail) {
            QTest::addRow("tail %d", tail) << tail;
        }
    }

    void roundTripsEveryTailLength()
    {
        QFETCH(int, tail);
        // The fixed parts total 68 bytes. Adding 0 to 7 filler bytes gives lengths 68 to 75, so
        // the text ends at every position within its last block.
        std::string plain = "[General]\r\nAppName=Tarvelin\r\n[EndOfFile]\r\n";
        plain += std::string(static_cast<std::size_t>(tail), 'z');
        plain += "\r\nTarvelinCryKey=Present\r\n";
        const std::string enciphered = EncipherApplicationText(plain, kMixedKey);
        const RecoveredText recovered =
            RecoverPlainText(DecipherApplicationFile(enciphered, kMixedKey));
        // complete requires the marker line to be found, and text must then equal the plain text
        // exactly, with all padding removed.
        QVERIFY(recovered.complete);
        QCOMPARE(recovered.text, plain);
    }

    void wrongKeyDoesNotRecoverTheText()
    {
        const std::string plain = "[General]\r\nTarvelinCryKey=Present\r\n";
        const std::string enciphered = EncipherApplicationText(plain, kMixedKey);
        // Deciphering with the zero key yields bytes in which the marker line is not found.
        QVERIFY(!RecoverPlainText(DecipherApplicationFile(enciphered, kZeroKey)).complete);
    }

    void decipheringRefusesAPartialBlock()
    {
        // 13 bytes is not a multiple of 8.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 DecipherApplicationFile(std::string(13, 'a'), kZeroKey));
    }

    void textWithoutFinalLineIsIncomplete_data()
    {
        QTest::addColumn<QByteArray>("deciphered");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QByteArray>("text");

        // Seven bytes after the marker line are less than a block and are cut off, while 13 bytes
        // after it, in the last row, mark the text incomplete. The marker must start its own line,
        // and an incomplete text is returned whole.
        QTest::newRow("final line and filler")
            << QByteArray("[A]\r\nTarvelinCryKey=Present\r\nabcdefg") << true
            << QByteArray("[A]\r\nTarvelinCryKey=Present\r\n");
        QTest::newRow("stopped early")
            << QByteArray("[A]\r\nNick=x\r\n") << false << QByteArray("[A]\r\nNick=x\r\n");
        QTest::newRow("marker inside a value is not the final line")
            << QByteArray("[A]\r\n0=xTarvelinCryKey=Present\r\n") << false
            << QByteArray("[A]\r\n0=xTarvelinCryKey=Present\r\n");
        QTest::newRow("marker line followed by more than a block")
            << QByteArray("[A]\r\nTarvelinCryKey=Present\r\n[B]\r\nNick=x\r\n") << false
            << QByteArray("[A]\r\nTarvelinCryKey=Present\r\n[B]\r\nNick=x\r\n");
    }

    void textWithoutFinalLineIsIncomplete()
    {
        QFETCH(QByteArray, deciphered);
        QFETCH(bool, complete);
        QFETCH(QByteArray, text);
        const RecoveredText recovered = RecoverPlainText(deciphered.toStdString());
        QCOMPARE(recovered.complete, complete);
        QCOMPARE(QByteArray::fromStdString(recovered.text), text);
    }
};

QTEST_APPLESS_MAIN(CipherTest)
#include "test_cipher.moc"
