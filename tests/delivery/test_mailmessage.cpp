/*
 * Checks, with no server involved, the helpers that turn settings and a PID into header text, and
 * the helpers that decide whether an address, a host or the installed libcurl can be used. Most
 * slots are data-driven: the _data companion adds one row per case with an input and its exact
 * expected output, and the slot compares a single call against that row. Expected texts are
 * compared byte for byte, so any change in encoding, quoting or folding shows up as a failed row.
 */
#include "application/mailer.h"

#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <chrono>

using namespace tarvelin;
using namespace std::chrono;

class TestMailMessage : public QObject
{
    Q_OBJECT

private slots:
    void registrationTextJoinsWithoutBlank();
    void oldLibcurlIsNamed_data();
    void oldLibcurlIsNamed();
    void headerText_data();
    void headerText();
    void encodedSubjectLinesStayShort();
    void mailboxQuotesDisplayName_data();
    void mailboxQuotesDisplayName();
    void date_data();
    void date();
    void messageIdUsesSenderDomain();
    void messageIdPartsDiffer();
    void attachmentDisposition_data();
    void attachmentDisposition();
    void plainAddress_data();
    void plainAddress();
    void usableHost_data();
    void usableHost();
};

void TestMailMessage::registrationTextJoinsWithoutBlank()
{
    // The prefix and the PID are joined directly, with no space after '#'.
    QCOMPARE(RegistrationText(u"12345"), std::u16string(u"Registration #12345"));
}

// Each row gives the UTF-16 text and the exact bytes that must appear in the header.
void TestMailMessage::headerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("ascii stays") << QStringLiteral("Registration #12345")
                                 << QByteArray("Registration #12345");
    // Non-ASCII text becomes a single base64 encoded word in windows-1251.
    QTest::newRow("cyrillic in windows-1251")
        << QString::fromUtf8("Registration #Пётр77")
        << QByteArray("=?windows-1251?B?UmVnaXN0cmF0aW9uICPPuPLwNzc=?=");
    // A text too long for one encoded word is split into two, joined by CRLF and a leading space,
    // so the header continues on the next line.
    QTest::newRow("long text folds into two words")
        << QString::fromUtf8("Registration #Иван-Грозный-Васильевич-из-Рязани")
        << QByteArray("=?windows-1251?B?UmVnaXN0cmF0aW9uICPI4uDtLcPw7uft++ktwuDx6Ov85eLo?=\r\n"
                      " =?windows-1251?B?9y3o5y3Q/+fg7eg=?=");
    // ASCII text that begins like an encoded word is still encoded, so no reader can take it for
    // one.
    QTest::newRow("encoded-word opener is encoded")
        << QStringLiteral("=?x") << QByteArray("=?windows-1251?B?PT94?=");
    // A bare LF also forces encoding, so the line break travels inside the base64 and never ends
    // the header.
    QTest::newRow("line break cannot inject a header")
        << QStringLiteral("a\nb") << QByteArray("=?windows-1251?B?YQpi?=");
}

void TestMailMessage::headerText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(QByteArray::fromStdString(EncodeHeaderText(text.toStdU16String())), encoded);
}

void TestMailMessage::encodedSubjectLinesStayShort()
{
    // 14 + 80 windows-1251 bytes: three encoded words of at most 36 bytes.
    const std::u16string pid(80, u'Ж');
    // The "Subject: " prefix counts toward the length of the first line.
    const std::string header = "Subject: " + EncodeHeaderText(RegistrationText(pid));
    const QList<QByteArray> lines = QByteArray::fromStdString(header).split('\n');
    // Three lines means one encoded word per line.
    QCOMPARE(lines.size(), 3);
    for (const QByteArray& line : lines) {
        QVERIFY2(line.size() <= 79, line.constData()); // 78 characters and the CR
    }
}

// Display names are always quoted, and any quote or backslash inside them gets a preceding
// backslash.
void TestMailMessage::mailboxQuotesDisplayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "Tarvelin"
                           << "\"Tarvelin\" <a@b.example>";
    QTest::newRow("quote and backslash escaped") << "Ta\"r\\v"
                                                 << "\"Ta\\\"r\\\\v\" <a@b.example>";
}

void TestMailMessage::mailboxQuotesDisplayName()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(QString::fromStdString(MailboxHeaderValue(name.toStdString(), "a@b.example")), value);
}

// Each row converts a calendar date and a time of day into Unix milliseconds through std::chrono,
// so the expected text can be read next to its input. Days are zero-padded, and the offset is
// always +0000.
void TestMailMessage::date_data()
{
    QTest::addColumn<qint64>("unixMilliseconds");
    QTest::addColumn<QString>("text");

    const auto at = [](sys_days day, milliseconds time) {
        return static_cast<qint64>((day + time).time_since_epoch().count());
    };
    QTest::newRow("single-digit day")
        << at(2024y / March / 5, 7h + 8min + 9s) << "Tue, 05 Mar 2024 07:08:09 +0000";
    QTest::newRow("leap day midnight")
        << at(2024y / February / 29, 0ms) << "Thu, 29 Feb 2024 00:00:00 +0000";
    // The 999 milliseconds are truncated: 23:59:59.999 must stay in 1999 rather than round up into
    // the next year.
    QTest::newRow("fraction dropped, not rounded")
        << at(1999y / December / 31, 23h + 59min + 59s + 999ms)
        << "Fri, 31 Dec 1999 23:59:59 +0000";
}

void TestMailMessage::date()
{
    QFETCH(qint64, unixMilliseconds);
    QFETCH(QString, text);
    // The time point is rebuilt from the stored count, so the formatter sees the exact
    // millisecond.
    const system_clock::time_point time{milliseconds(unixMilliseconds)};
    QCOMPARE(QString::fromStdString(FormatMailDate(time)), text);
}

// The id's domain is taken from the part after the '@' of the address given.
void TestMailMessage::messageIdUsesSenderDomain()
{
    QCOMPARE(FormatMessageId("17a.beef", "tarvelin@velmora.example"),
             std::string("<17a.beef@velmora.example>"));
}

// Two ids made one after the other must differ. The first must also be lowercase hex, then a dot,
// then exactly 32 hex digits.
void TestMailMessage::messageIdPartsDiffer()
{
    const std::string first = NewMessageIdPart();
    const std::string second = NewMessageIdPart();
    QVERIFY(first != second);
    const QRegularExpression idText(QStringLiteral("^[0-9a-f]+\\.[0-9a-f]{32}$"));
    QVERIFY2(idText.match(QString::fromStdString(first)).hasMatch(), first.c_str());
}

// Plain ASCII names, blanks included, stay in a quoted filename parameter. A non-ASCII name or one
// containing a quote switches to filename* with percent-encoded UTF-8.
void TestMailMessage::attachmentDisposition_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("disposition");

    QTest::newRow("digits") << "12345.bf2"
                            << "attachment; filename=\"12345.bf2\"";
    QTest::newRow("blank stays quoted") << "a b.bf2"
                                        << "attachment; filename=\"a b.bf2\"";
    QTest::newRow("cyrillic as RFC 2231 UTF-8")
        << QString::fromUtf8("Пётр.bf2")
        << "attachment; filename*=UTF-8''%D0%9F%D1%91%D1%82%D1%80.bf2";
    QTest::newRow("quote cannot end the parameter") << "a\"b.bf2"
                                                    << "attachment; filename*=UTF-8''a%22b.bf2";
}

void TestMailMessage::attachmentDisposition()
{
    QFETCH(QString, fileName);
    QFETCH(QString, disposition);
    QCOMPARE(QString::fromStdString(AttachmentDisposition(fileName.toStdU16String())), disposition);
}

// An address is accepted only with one '@' and text on both sides. Rows with CRLF, '>' or a blank
// are rejected.
void TestMailMessage::plainAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("plain");

    QTest::newRow("usual") << "registration@velmora.example" << true;
    QTest::newRow("plus and dots") << "a.b+c@mail.velmora.example" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no at") << "velmora.example" << false;
    QTest::newRow("two at") << "a@b@c" << false;
    QTest::newRow("nothing before at") << "@velmora.example" << false;
    QTest::newRow("nothing after at") << "a@" << false;
    QTest::newRow("line break") << "a@b.example\r\nBcc: x@y" << false;
    QTest::newRow("angle bracket") << "a@b.example> SIZE=1" << false;
    QTest::newRow("blank") << "a b@c.example" << false;
}

void TestMailMessage::plainAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainMailAddress(address.toStdString()), plain);
}

// A host must be a bare name or IP address. IPv6 is accepted only without brackets, and a port, a
// path, user info or a blank all make the host unusable.
void TestMailMessage::usableHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("usable");

    QTest::newRow("name") << "smtp.velmora.example" << true;
    QTest::newRow("IPv4") << "192.0.2.7" << true;
    QTest::newRow("bare IPv6") << "::1" << true;
    QTest::newRow("IPv6 with IPv4 tail") << "::ffff:192.0.2.7" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("IPv6 in brackets") << "[::1]" << false;
    QTest::newRow("name with port") << "h:2525" << false;
    QTest::newRow("path") << "127.0.0.1/x" << false;
    QTest::newRow("user info") << "evil@127.0.0.1" << false;
    QTest::newRow("blank") << "smtp velmora" << false;
}

void TestMailMessage::usableHost()
{
    QFETCH(QString, host);
    QFETCH(bool, usable);
    QCOMPARE(IsUsableMailHost(host.toStdString()), usable);
}

// The expected texts show one byte each for major, minor and patch: 0x074600 reads as 7.70.0 and
// 0x073710 as 7.55.16. 0x074700 and 0x075800 yield an empty problem.
void TestMailMessage::oldLibcurlIsNamed_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("problem");
    QTest::newRow("Debian 12's") << 0x075800u << QString();
    QTest::newRow("the oldest usable") << 0x074700u << QString();
    QTest::newRow("one release older")
        << 0x074600u
        << QStringLiteral("libcurl 7.70.0 is older than 7.71.0, which the mailer needs");
    QTest::newRow("before the MIME API")
        << 0x073710u
        << QStringLiteral("libcurl 7.55.16 is older than 7.71.0, which the mailer needs");
}

void TestMailMessage::oldLibcurlIsNamed()
{
    QFETCH(uint, version);
    QFETCH(QString, problem);
    QCOMPARE(QString::fromStdString(LibcurlProblem(version)), problem);
}

QTEST_GUILESS_MAIN(TestMailMessage)
#include "test_mailmessage.moc"
