// The administrators' ban list: the lines it takes and how it reads them, the lines it refuses and
// why, and which applications its entries match.
#include "reader/checks/banlist.h"
#include "sysinfo/fingerprint.h"

#include <QTest>

using namespace tarvelin;

namespace {

const QString kListName = QStringLiteral("bans.txt");
const std::string kHwid = "4e9de919e01ba54b63c610214da05425";

// The entries as "KIND value|reason" lines.
QString Listed(const BanList& list)
{
    QStringList lines;
    for (const BanEntry& entry : list.entries()) {
        lines << QString::fromStdString(entry.kind + " " + entry.value + "|" + entry.reason);
    }
    return lines.join(u'\n');
}

std::string UnreadSerialHwid()
{
    return ComputeFingerprint(u"00000000");
}

} // namespace

class BanListTest : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data();
    void readsLines();
    void refusesLines_data();
    void refusesLines();
    void matches_data();
    void matches();
};

void BanListTest::readsLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("entries");
    QTest::newRow("HWID in capitals, a reason")
        << QByteArray("HWID 4E9DE919E01BA54B63C610214DA05425 cheat\n")
        << QString("HWID %1|cheat").arg(QString::fromStdString(kHwid));
    QTest::newRow("MAC with colons, keyword in any case")
        << QByteArray("mac 00:0a:ff:10:20:3c\n") << QStringLiteral("MAC 00-0A-FF-10-20-3C|");
    QTest::newRow("MAC with dashes, the reason after a #")
        << QByteArray("MAC 00-0A-FF-10-20-3C   # shared account\n")
        << QStringLiteral("MAC 00-0A-FF-10-20-3C|shared account");
    QTest::newRow("PID between blanks and tabs, CR LF")
        << QByteArray("  PID 43215\taimbot on 2026-03-01  \r\n")
        << QStringLiteral("PID 43215|aimbot on 2026-03-01");
    QTest::newRow("byte-order mark, comments and blank lines")
        << QByteArray("\xEF\xBB\xBF# banned players\n\n   # indented\r\nPID 1\n# HWID x\n")
        << QStringLiteral("PID 1|");
    QTest::newRow("last line without a line break")
        << QByteArray("PID 7 x\nPID 8 two words") << QStringLiteral("PID 7|x\nPID 8|two words");
    QTest::newRow("Cyrillic reason")
        << QByteArray("PID 5 читер\n") << QStringLiteral("PID 5|читер");
    QTest::newRow("control characters in the reason")
        << QByteArray("PID 6 a\x1b[2Jb\x07\n") << QStringLiteral("PID 6|a\uFFFD[2Jb\uFFFD");
    QTest::newRow("empty") << QByteArray() << QString();
}

void BanListTest::readsLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, entries);
    QCOMPARE(Listed(BanList::Parse(text.toStdString(), kListName.toStdString())), entries);
}

void BanListTest::refusesLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown keyword")
        << QByteArray("PID 1\nIP 10.0.0.1 spam\n")
        << QStringLiteral("bans.txt:2: \"IP\" is no entry: a line is HWID, MAC or PID, its value, "
                          "then a reason");
    QTest::newRow("no value") << QByteArray("HWID   \n")
                              << QStringLiteral("bans.txt:1: HWID needs a value");
    QTest::newRow("HWID of 31 digits")
        << QByteArray("HWID 4e9de919e01ba54b63c610214da0542 x\n")
        << QStringLiteral("bans.txt:1: HWID \"4e9de919e01ba54b63c610214da0542\" is not 32 "
                          "hexadecimal digits");
    QTest::newRow("HWID not hexadecimal")
        << QByteArray("HWID 4e9de919e01ba54b63c610214da0542g\n")
        << QStringLiteral("bans.txt:1: HWID \"4e9de919e01ba54b63c610214da0542g\" is not 32 "
                          "hexadecimal digits");
    QTest::newRow("MAC with two separators")
        << QByteArray("MAC 00-0A:FF-10-20-3C\n")
        << QStringLiteral("bans.txt:1: MAC \"00-0A:FF-10-20-3C\" is not six pairs of hexadecimal "
                          "digits joined by - or :");
    QTest::newRow("MAC of five pairs")
        << QByteArray("MAC 00-0A-FF-10-20\n")
        << QStringLiteral("bans.txt:1: MAC \"00-0A-FF-10-20\" is not six pairs of hexadecimal "
                          "digits joined by - or :");
    QTest::newRow("PID with a letter")
        << QByteArray("# list\n\nPID 43a15\n")
        << QStringLiteral("bans.txt:3: PID \"43a15\" is not digits only");
    QTest::newRow("MAC Unknown")
        << QByteArray("MAC Unknown no adapter\n")
        << QStringLiteral("bans.txt:1: MAC Unknown is what the wizard writes when it finds no "
                          "adapter: it would match every such machine");
    QTest::newRow("HWID of an unread volume serial")
        << QByteArray("HWID " + QByteArray::fromStdString(UnreadSerialHwid()).toUpper() + "\n")
        << QString("bans.txt:1: HWID %1 is that of every volume serial that could not be read: "
                   "it would match every such machine")
               .arg(QString::fromStdString(UnreadSerialHwid()));
}

void BanListTest::refusesLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        BanList::Parse(text.toStdString(), kListName.toStdString());
        QFAIL("the list was taken");
    } catch (const FileError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void BanListTest::matches_data()
{
    QTest::addColumn<QStringList>("identity"); // PID, MAC, HWID, HDDSN
    QTest::addColumn<QString>("matched");
    const QString hwid = QString::fromStdString(kHwid);
    const QString unread = QString::fromStdString(UnreadSerialHwid());
    const QString all = "HWID " + hwid + " (machine); MAC 00-0A-FF-10-20-3C (adapter); PID 43215";
    QTest::newRow("nothing") << QStringList{"11111", "00-00-00-00-00-01",
                                            "0123456789abcdef0123456789abcdef", "11110000"}
                             << QString();
    QTest::newRow("PID") << QStringList{"43215", "Unknown", unread, "00000000"}
                         << QStringLiteral("PID 43215");
    // PIDs are numbers: leading zeros on either side do not matter, at any length.
    QTest::newRow("PID with a leading zero")
        << QStringList{"043215", "Unknown", unread, "00000000"} << QStringLiteral("PID 43215");
    QTest::newRow("PID listed with leading zeros, shown as listed")
        << QStringList{"770077", "Unknown", unread, "00000000"}
        << QStringLiteral("PID 00770077 (twin)");
    QTest::newRow("PID beyond 64 bits, with a leading zero")
        << QStringList{"098765432109876543210987654321", "Unknown", unread, "00000000"}
        << QStringLiteral("PID 98765432109876543210987654321 (long)");
    QTest::newRow("PID beyond 64 bits, its last digit other")
        << QStringList{"98765432109876543210987654320", "Unknown", unread, "00000000"} << QString();
    QTest::newRow("PID a digit longer")
        << QStringList{"432150", "Unknown", unread, "00000000"} << QString();
    QTest::newRow("MAC in small letters")
        << QStringList{"1", "00-0a-ff-10-20-3c", unread, "00000000"}
        << QStringLiteral("MAC 00-0A-FF-10-20-3C (adapter)");
    QTest::newRow("MAC with colons") << QStringList{"1", "00:0a:FF:10:20:3c", unread, "00000000"}
                                     << QStringLiteral("MAC 00-0A-FF-10-20-3C (adapter)");
    QTest::newRow("MAC a pair other")
        << QStringList{"1", "00-0A-FF-10-20-3D", unread, "00000000"} << QString();
    QTest::newRow("HWID in capitals")
        << QStringList{"1", "Unknown", hwid.toUpper(), "0000ABCD"} << "HWID " + hwid + " (machine)";
    QTest::newRow("all three, in list order")
        << QStringList{"43215", "00-0A-FF-10-20-3C", hwid, "0000ABCD"} << all;
    QTest::newRow("listed HWID beside the unread serial")
        << QStringList{"1", "Unknown", hwid, "00000000"} << QString();
    QTest::newRow("unread serial, listed MAC")
        << QStringList{"1", "00-0A-FF-10-20-3C", unread, "00000000"}
        << QStringLiteral("MAC 00-0A-FF-10-20-3C (adapter)");
}

void BanListTest::matches()
{
    QFETCH(QStringList, identity);
    QFETCH(QString, matched);
    const BanList list =
        BanList::Parse("HWID " + kHwid +
                           " machine\nMAC 00-0A-FF-10-20-3C adapter\nPID 43215\nPID 00770077 twin\n"
                           "PID 98765432109876543210987654321 long\n",
                       kListName.toStdString());
    QStringList texts;
    for (const BanEntry* entry :
         list.Matches({identity[0].toStdString(), identity[1].toStdString(),
                       identity[2].toStdString(), identity[3].toStdString()})) {
        texts << QString::fromStdString(BanText(*entry));
    }
    QCOMPARE(texts.join(QStringLiteral("; ")), matched);
}

QTEST_GUILESS_MAIN(BanListTest)
#include "test_banlist.moc"
