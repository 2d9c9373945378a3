/*
 * BuildApplicationText turns an ApplicationRecord, a score and a FileKey into the INI-style
 * application text, and EncodeApplicationText gives the same text as Windows-1251 bytes. The tests
 * pin the whole text for a filled record, the optional Comment section, and what an empty record
 * still gets. They also pin how control characters in typed values are flattened, how
 * FormatFileKey prints key words, and the code-page conversion in both directions. ParseIni is
 * checked on its own for the reading side.
 */
#include "application/codepage.h"
#include "application/initext.h"

#include <QTest>

using namespace tarvelin;

namespace {

// Every field holds a distinct value, so the expected text shows where each one lands. Prefix and
// ICQ are empty and vAlias is two spaces, showing that empty and blank values are written as they
// are, untrimmed. Comment stays empty, so no Comment section is expected.
ApplicationRecord FilledRecord()
{
    ApplicationRecord r;
    r.AppName = u"Tarvelin";
    r.AppVer = u"1.01";
    r.RegType = u"Personal";
    r.RegDate = u"12.12.2026";
    r.License = u"I Agree";
    r.Nick = u"Sniper";
    r.PID = u"43215";
    r.Prefix = u"";
    r.Clan = u"VLM";
    r.vAlias = u"  ";
    r.Name = u"Иван";
    r.AgeDate = u"01.02.1990";
    r.AgeYears = u"36";
    r.City = u"Москва";
    r.ForumNick = u"ivan";
    r.Email = u"ivan@mail.example";
    r.ICQ = u"";
    r.GameOnceDate = u"01.01.2008";
    r.GameOnceYears = u"18";
    r.GamerLevel = u"Ветеран";
    r.MAC = u"00-0A-FF-10-20-3C";
    r.HDDSN = u"0000ABCD";
    r.HWID = u"4e9de919e01ba54b63c610214da05425";
    r.OSName = u"Linux/Unix (wine)";
    r.OSVer = u"Service Pack 3";
    r.DetectOSName = u"Debian GNU/Linux 12 (bookworm)";
    r.DetectOSVer = u"Unknown";
    r.DetectOSBuild = u"6.1.0";
    r.DetectOSDate = u"13.02.2009 23:31:30";
    r.TestTime = 75;
    return r;
}

const FileKey kKey{0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
                   0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};

// No field of FilledRecord sets NumOfQ=20 or ExamPassScore=150, and they appear the same for an
// empty record. UserScore is the score argument. The EncryptionKey line is kKey's eight words as
// FormatFileKey prints them: signed decimals separated by spaces.
const char16_t* const kFilledText = u"[General]\r\n"
                                    u"AppName=Tarvelin\r\n"
                                    u"AppVer=1.01\r\n"
                                    u"RegType=Personal\r\n"
                                    u"RegDate=12.12.2026\r\n"
                                    u"License=I Agree\r\n"
                                    u"[Gamer]\r\n"
                                    u"Nick=Sniper\r\n"
                                    u"PID=43215\r\n"
                                    u"Prefix=\r\n"
                                    u"Clan=VLM\r\n"
                                    u"vAlias=  \r\n"
                                    u"[Personal]\r\n"
                                    u"Name=Иван\r\n"
                                    u"AgeDate=01.02.1990\r\n"
                                    u"AgeYears=36\r\n"
                                    u"City=Москва\r\n"
                                    u"ForumNick=ivan\r\n"
                                    u"Email=ivan@mail.example\r\n"
                                    u"ICQ=\r\n"
                                    u"GameOnceDate=01.01.2008\r\n"
                                    u"GameOnceYears=18\r\n"
                                    u"GamerLevel=Ветеран\r\n"
                                    u"[System]\r\n"
                                    u"MAC=00-0A-FF-10-20-3C\r\n"
                                    u"HDDSN=0000ABCD\r\n"
                                    u"HWID=4e9de919e01ba54b63c610214da05425\r\n"
                                    u"OSName=Linux/Unix (wine)\r\n"
                                    u"OSVer=Service Pack 3\r\n"
                                    u"DetectOSName=Debian GNU/Linux 12 (bookworm)\r\n"
                                    u"DetectOSVer=Unknown\r\n"
                                    u"DetectOSBuild=6.1.0\r\n"
                                    u"DetectOSDate=13.02.2009 23:31:30\r\n"
                                    u"[Examine]\r\n"
                                    u"NumOfQ=20\r\n"
                                    u"TestTime=75\r\n"
                                    u"ExamPassScore=150\r\n"
                                    u"UserScore=160\r\n"
                                    u"[EndOfFile]\r\n"
                                    u"Signature=OK\r\n"
                                    u"EncryptionKey=1519375657 -1640531527 808464432 -559038737 "
                                    u"2023406814 -1091567890 305419896 -2023406815\r\n"
                                    u"TarvelinCryKey=Present\r\n";

// Converts the result so that QCOMPARE and contains() can work on it as a QString.
QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

class ApplicationTextTest : public QObject
{
    Q_OBJECT

private slots:
    void writesEverySectionInOrderWithoutComment()
    {
        // The full string comparison fixes section order, key order, CRLF line ends, and the
        // absence of a Comment section when Comment is empty.
        QCOMPARE(Q(BuildApplicationText(FilledRecord(), 160, kKey)), Q(kFilledText));
    }

    void commentSectionHoldsOneKeyPerLineBeforeEndOfFile()
    {
        ApplicationRecord record = FilledRecord();
        // Lines are numbered from 0 by position, and the empty middle line is still written, as
        // "1=".
        record.Comment = {u"Играю с 2008 года,", u"", u"люблю танки"};
        const QString text = Q(BuildApplicationText(record, 160, kKey));
        QVERIFY(text.contains(u"UserScore=160\r\n[Comment]\r\n0=Играю с 2008 года,\r\n1=\r\n"
                              u"2=люблю танки\r\n[EndOfFile]\r\n"));
    }

    void emptyRecordStillCompletesTheText()
    {
        // With an empty record and a zero key every field line is "Key=" and the key prints as
        // eight zeros. NumOfQ, ExamPassScore, Signature and the final marker line still appear.
        const QString text = Q(BuildApplicationText(ApplicationRecord{}, 0, FileKey{}));
        QVERIFY(text.startsWith(u"[General]\r\nAppName=\r\nAppVer=\r\n"));
        QVERIFY(text.endsWith(u"[Examine]\r\nNumOfQ=20\r\nTestTime=0\r\nExamPassScore=150\r\n"
                              u"UserScore=0\r\n[EndOfFile]\r\nSignature=OK\r\n"
                              u"EncryptionKey=0 0 0 0 0 0 0 0\r\nTarvelinCryKey=Present\r\n"));
    }

    void aValueCannotBreakItsLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // Each CR and each LF becomes one space, so "\r\n" turns into two spaces. The forged
        // "[Examine]" therefore stays inside the ICQ value instead of opening a section.
        QTest::newRow("forged section")
            << QStringLiteral("555\r\n[Examine]\r\nUserScore=200\r\nTestTime=")
            << QStringLiteral("555  [Examine]  UserScore=200  TestTime=");
        QTest::newRow("bare line feed") << QStringLiteral("a\nb") << QStringLiteral("a b");
        // The literal is split before "d" because a hex escape takes every following hex digit,
        // and "\x85d" would be read as one character. Tab, ESC, DEL and U+0085 each become one
        // space, while the printable "[2J" after ESC is kept.
        QTest::newRow("tab, escape, delete and C1") << QStringLiteral("a\tb\x1B[2Jc\x7F\x85"
                                                                      "d")
                                                    << QStringLiteral("a b [2Jc  d");
        // Non-ASCII letters and guillemets are not control characters and pass through unchanged.
        QTest::newRow("ordinary text")
            << QStringLiteral("Иван «ок»") << QStringLiteral("Иван «ок»");
    }

    void aValueCannotBreakItsLine()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // The same typed value goes into a single field and into a comment line, so both paths
        // through the cleaning are checked.
        ApplicationRecord record = FilledRecord();
        record.ICQ = typed.toStdU16String();
        record.Comment = {typed.toStdU16String()};
        const QString text = Q(BuildApplicationText(record, 150, kKey));
        // Requiring the neighbouring keys on both sides proves the value stayed whole on one line.
        // The full text is printed on failure.
        QVERIFY2(text.contains(QStringLiteral("\r\nICQ=") + written +
                               QStringLiteral("\r\nGameOnceDate=")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\r\n[Comment]\r\n0=") + written +
                               QStringLiteral("\r\n[EndOfFile]\r\n")),
                 qPrintable(text));
    }

    void keyWordsPrintAsSignedDecimals_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QString>("printed");
        // The rows sit at the sign boundary: 0x7FFFFFFF prints as 2147483647, 0x80000000 as
        // -2147483648 and 0xFFFFFFFF as -1, so words print as signed 32-bit values.
        QTest::newRow("zero") << 0u << "0";
        QTest::newRow("largest positive") << 0x7FFFFFFFu << "2147483647";
        QTest::newRow("top bit alone") << 0x80000000u << "-2147483648";
        QTest::newRow("all bits") << 0xFFFFFFFFu << "-1";
    }

    void keyWordsPrintAsSignedDecimals()
    {
        QFETCH(quint32, word);
        QFETCH(QString, printed);
        // All eight words are equal, so the expected line is eight copies of the same number
        // joined by single spaces.
        const FileKey key{word, word, word, word, word, word, word, word};
        const QString expected = QStringList(8, printed).join(u' ');
        QCOMPARE(QString::fromStdString(FormatFileKey(key)), expected);
    }

    void encodesInWindows1251AndReplacesWhatItCannotHold()
    {
        ApplicationRecord record;
        record.Name = u"Ёжик €5 日本 😀";
        const std::string bytes = EncodeApplicationText(record, 0, FileKey{});
        const std::string expectedName = "Name=\xA8\xE6\xE8\xEA \x88"
                                         "5 ?? ?\r\n";
        // Only the Name line is looked for. The bytes are printed if it is missing.
        QVERIFY2(bytes.find(expectedName) != std::string::npos, bytes.c_str());
    }

    void lettersWindows1251LacksBecomeQuestionMarksNotLookAlikes()
    {
        // The same rule as the Windows build's: no best fit.
        QCOMPARE(EncodeWindows1251(u"café Ÿ ł ß"), std::string("caf? ? ? ?"));
    }

    void windows1251DecodesBackToTheSameText()
    {
        // Every character here is one Windows-1251 holds. Any other would come back as '?' and the
        // round trip would fail.
        const std::u16string text = u"Привет, VELMORA! №1 «ок»";
        QCOMPARE(Q(DecodeWindows1251(EncodeWindows1251(text))), Q(text));
    }

    void parsesIniWithBlankLinesAndUntrimmedValues()
    {
        // The blank line yields no entry, and each entry carries its section. A value is
        // everything after the first '=' with its spaces kept. A line ended by a bare "\n" is
        // still read, so "PID=" gives an empty value.
        const std::vector<IniEntry> entries =
            ParseIni("[General]\r\nAppName=Tarvelin\r\n\r\n[Gamer]\r\nNick=  a=b \r\nPID=\n");
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(entries[0].section, std::string("General"));
        QCOMPARE(entries[1].section, std::string("Gamer"));
        QCOMPARE(entries[1].key, std::string("Nick"));
        QCOMPARE(entries[1].value, std::string("  a=b "));
        QCOMPARE(entries[2].value, std::string());
    }
};

QTEST_APPLESS_MAIN(ApplicationTextTest)
#include "test_applicationtext.moc"
