/*
 * Drives SendApplicationMail end to end against a local SmtpPeer server, with one peer per test.
 * Each peer reports the port it listens on and is set up by command-line style arguments such as a
 * failure mode, a failure count or login credentials. Each test writes an application file into a
 * temporary directory, builds MailSettings that point at the peer, sends, and then inspects what
 * the peer stored: each message's envelope and a parsed summary of it. verifyMessage holds the
 * full expectation for one complete message and is shared by the success and retry tests. The
 * failure tests check that the outcome is not sent, that its error names the cause and leaves out
 * the password, and that nothing was stored.
 */
#include "application/mailer.h"
#include "smtppeer.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

// These values feed the settings, the server arguments and the checks alike, so a stored message
// can be matched field by field against what was configured.
const QString kUser = QStringLiteral("tarvelin@velmora.example");
// The peer receives this password through LoginArguments, and failedAttemptStoresNothing checks
// that it never appears in an error text.
const QString kPassword = QStringLiteral("s3cret-pass");
const QString kRegistration = QStringLiteral("registration@velmora.example");
const QString kNoReply = QStringLiteral("noreply@velmora.example");

// The settings aim at a peer on the loopback address. The login user and the expected envelope
// sender are both kUser, the recipient is kRegistration, and replies go to kNoReply. The connect
// timeout and STARTTLS mode keep their MailSettings defaults unless a test overrides them.
MailSettings SettingsFor(int port)
{
    MailSettings settings;
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.user = kUser.toStdString();
    settings.password = kPassword.toStdString();
    settings.registrationAddress = kRegistration.toStdString();
    settings.replyToAddress = kNoReply.toStdString();
    return settings;
}

// These arguments make the peer offer login for this account, and they are the reason
// verifyMessage is then told to expect kUser as the envelope's login.
QStringList LoginArguments()
{
    return {QStringLiteral("--auth"), QStringLiteral("--user"), kUser, QStringLiteral("--password"),
            kPassword};
}

// Every byte value, and a length that needs base64 padding.
QByteArray ApplicationBytes()
{
    // Because 7 is odd, (i * 7 + 3) % 256 takes all 256 residues over any 256 consecutive values
    // of i, so the first 256 bytes already cover every byte value. The length 1001 is 3 * 333 + 2,
    // so the last base64 group carries one '=' of padding.
    QByteArray bytes;
    for (int i = 0; i < 1001; ++i) {
        bytes.append(static_cast<char>((i * 7 + 3) % 256));
    }
    return bytes;
}

// The application file "<PID>.bf2" in its own directory.
class ApplicationFile
{
public:
    // directory_ is declared before path_, so it is constructed first and already exists when
    // path_ is built from it. If the open fails, the file is simply not written. Both the file and
    // the directory disappear with this object.
    explicit ApplicationFile(const QString& pid)
        : path_(directory_.filePath(pid + QStringLiteral(".bf2")))
    {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(ApplicationBytes());
        }
    }
    // The path goes through UTF-16, so a Cyrillic PID reaches std::filesystem::path without a
    // conversion to a narrow encoding.
    std::filesystem::path path() const { return path_.toStdU16String(); }

private:
    QTemporaryDir directory_;
    QString path_;
};

// This builds the shape in which the peer's summary lists one address: a display name, which is
// empty when there is none, and the address itself.
QJsonObject Mailbox(const QString& name, const QString& address)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}};
}

} // namespace

// Each slot that has a _data companion runs once for every row that its companion adds.
class TestMailer : public QObject
{
    Q_OBJECT

private slots:
    void sendsOneCompleteMessage_data();
    void sendsOneCompleteMessage();
    void failedAttemptStoresNothing_data();
    void failedAttemptStoresNothing();
    void retryAfterFailureSendsExactlyOneMessage_data();
    void retryAfterFailureSendsExactlyOneMessage();
    void missingApplicationFileFails();
    void unusableSettingsFailWithoutContact_data();
    void unusableSettingsFailWithoutContact();

private:
    void verifyMessage(const QString& messagePath, const QString& pid, const QByteArray& bodyLine,
                       bool loggedIn);
};

// Checks one stored message against everything a correct send produces. loggedIn tells whether the
// peer offered login, since only then does the envelope record a login user. A failed check
// returns from this helper and marks the test as failed.
void TestMailer::verifyMessage(const QString& messagePath, const QString& pid,
                               const QByteArray& bodyLine, bool loggedIn)
{
    const QJsonObject envelope = SmtpPeer::Envelope(messagePath);
    QCOMPARE(envelope[QStringLiteral("mail_from")].toString(), kUser);
    QCOMPARE(envelope[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{kRegistration});
    // An empty string is expected when no login took place.
    QCOMPARE(envelope[QStringLiteral("login")].toString(), loggedIn ? kUser : QString());

    const QJsonObject message = SmtpPeer::Summarize(messagePath);
    // Any defect reported by the peer's parser fails the test, even one in a field that is not
    // checked below.
    QCOMPARE(message[QStringLiteral("defects")].toArray(), QJsonArray{});
    const QJsonObject counts = message[QStringLiteral("header_counts")].toObject();
    // Each of these headers must occur exactly once, so a duplicate header is caught here even if
    // its value is right.
    for (const char* header :
         {"Subject", "From", "Reply-To", "To", "Date", "Message-ID", "MIME-Version"}) {
        QVERIFY2(counts[QLatin1String(header)].toInt() == 1, header);
    }
    // The subject is compared as decoded text, so a Cyrillic PID matches whatever encoded form was
    // sent.
    QCOMPARE(message[QStringLiteral("subject")].toString(), QStringLiteral("Registration #") + pid);
    QCOMPARE(message[QStringLiteral("from")].toArray(),
             QJsonArray{Mailbox(QStringLiteral("Tarvelin"), kUser)});
    QCOMPARE(message[QStringLiteral("reply_to")].toArray(),
             QJsonArray{Mailbox(QStringLiteral("Tarvelin"), kNoReply)});
    // The recipient carries no display name.
    QCOMPARE(message[QStringLiteral("to")].toArray(),
             QJsonArray{Mailbox(QString(), kRegistration)});
    QVERIFY(message[QStringLiteral("date_valid")].toBool());
    // Only the ending is fixed, because the part before the domain is fresh for every message.
    QVERIFY(message[QStringLiteral("message_id")].toString().endsWith(
        QStringLiteral("@velmora.example>")));
    QCOMPARE(message[QStringLiteral("mime_version")].toString(), QStringLiteral("1.0"));
    QCOMPARE(message[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/mixed"));

    // There must be exactly two parts, in this order: the text, then the attachment.
    const QJsonArray parts = message[QStringLiteral("parts")].toArray();
    QCOMPARE(parts.size(), 2);
    const QJsonObject text = parts[0].toObject();
    QCOMPARE(text[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
    // The body is sent in windows-1251, so bodyLine holds those bytes, including the closing CRLF.
    QCOMPARE(text[QStringLiteral("charset")].toString(), QStringLiteral("windows-1251"));
    // Only the second part carries a file name, so the text part is never treated as a file.
    QVERIFY(text[QStringLiteral("filename")].isNull());
    QCOMPARE(QByteArray::fromBase64(text[QStringLiteral("payload_base64")].toString().toLatin1()),
             bodyLine);
    const QJsonObject attachment = parts[1].toObject();
    QCOMPARE(attachment[QStringLiteral("disposition")].toString(), QStringLiteral("attachment"));
    QCOMPARE(attachment[QStringLiteral("filename")].toString(), pid + QStringLiteral(".bf2"));
    QCOMPARE(attachment[QStringLiteral("content_type")].toString(),
             QStringLiteral("application/octet-stream"));
    // The attachment must come back byte for byte, which covers every byte value as well as the
    // padded final base64 group.
    QCOMPARE(
        QByteArray::fromBase64(attachment[QStringLiteral("payload_base64")].toString().toLatin1()),
        ApplicationBytes());
}

// The rows cover an ASCII PID with and without a login offer, and a Cyrillic PID whose body line
// must arrive as windows-1251 bytes.
void TestMailer::sendsOneCompleteMessage_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QByteArray>("bodyLine");
    QTest::addColumn<bool>("offerLogin");

    const QByteArray digits("Registration #12345\r\n");
    // windows-1251: П CF, ё B8, т F2, р F0.
    const QByteArray cyrillic("Registration #\xCF\xB8\xF2\xF0"
                              "77\r\n");
    QTest::newRow("digits, login offered") << QStringLiteral("12345") << digits << true;
    // The password stays set even though this peer offers no login; the send must still succeed,
    // and no login is expected in the envelope.
    QTest::newRow("digits, no login offered, password set")
        << QStringLiteral("12345") << digits << false;
    QTest::newRow("cyrillic, login offered") << QString::fromUtf8("Пётр77") << cyrillic << true;
}

// A count of exactly one stored message also catches a send that delivers twice.
void TestMailer::sendsOneCompleteMessage()
{
    QFETCH(QString, pid);
    QFETCH(QByteArray, bodyLine);
    QFETCH(bool, offerLogin);
    SmtpPeer peer(offerLogin ? LoginArguments() : QStringList{});
    // A port of 0 means the peer failed to start, and its start error is then printed as the
    // reason.
    QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
    const ApplicationFile file(pid);

    const MailOutcome outcome =
        SendApplicationMail(SettingsFor(peer.port()), pid.toStdU16String(), file.path());

    // If the send failed, its error is printed; on success the error must also be empty.
    QVERIFY2(outcome.sent, outcome.error.c_str());
    QVERIFY(outcome.error.empty());
    const QStringList messages = peer.storedMessages();
    QCOMPARE(messages.size(), 1);
    verifyMessage(messages.first(), pid, bodyLine, offerLogin);
}

// Each row pairs a peer failure mode with text that must appear somewhere in the error. The
// StartTlsMode is stored as its int value and cast back in the test.
void TestMailer::failedAttemptStoresNothing_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<int>("connectTimeoutMs");
    QTest::addColumn<int>("startTls");
    QTest::addColumn<QString>("reason"); // libcurl's own words for the cause

    const int tryTls = static_cast<int>(StartTlsMode::Try);
    const auto mode = [](const char* name) {
        return QStringList{QStringLiteral("--mode"), QLatin1String(name)};
    };
    QTest::newRow("connection refused") << mode("refuse") << 10000 << tryTls << "Couldn't connect";
    // This row uses a 1.5 second connect timeout, so the timeout is reached quickly; the other
    // rows allow 10 seconds.
    QTest::newRow("server never greets") << mode("never-greet") << 1500 << tryTls << "timed out";
    QTest::newRow("recipient rejected") << mode("reject-rcpt") << 10000 << tryTls << "RCPT failed";
    QTest::newRow("login rejected")
        << mode("reject-auth") + LoginArguments() << 10000 << tryTls << "Login denied";
    QTest::newRow("connection dropped during data")
        << mode("drop-data") << 10000 << tryTls << "receiving data";
    // This peer gets login arguments but no failure mode, and Require mode must end the attempt
    // when STARTTLS is not offered.
    QTest::newRow("STARTTLS required, not offered")
        << LoginArguments() << 10000 << static_cast<int>(StartTlsMode::Require) << "STARTTLS";
}

// The error must contain the expected reason and must not contain the password. The peer must hold
// no message, even in the drop-data row, where part of the message was already transferred.
void TestMailer::failedAttemptStoresNothing()
{
    QFETCH(QStringList, serverArguments);
    QFETCH(int, connectTimeoutMs);
    QFETCH(int, startTls);
    QFETCH(QString, reason);
    SmtpPeer peer(serverArguments);
    QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
    const ApplicationFile file(QStringLiteral("12345"));
    MailSettings settings = SettingsFor(peer.port());
    settings.connectTimeoutMs = connectTimeoutMs;
    // The StartTlsMode is cast back from the int value stored in the row.
    settings.startTls = static_cast<StartTlsMode>(startTls);

    const MailOutcome outcome = SendApplicationMail(settings, u"12345", file.path());

    QVERIFY(!outcome.sent);
    const QString error = QString::fromStdString(outcome.error);
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.contains(kPassword));
    QCOMPARE(peer.storedMessages(), QStringList{});
}

// With --fail-count 1, each peer fails in its mode only on the first attempt, and the retry then
// succeeds.
void TestMailer::retryAfterFailureSendsExactlyOneMessage_data()
{
    QTest::addColumn<QStringList>("serverArguments");

    const QStringList once{QStringLiteral("--fail-count"), QStringLiteral("1")};
    QTest::newRow("after recipient rejected")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("reject-rcpt")} + once;
    QTest::newRow("after login rejected")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("reject-auth")} + once +
               LoginArguments();
    QTest::newRow("after connection dropped during data")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("drop-data")} + once;
}

// Sends twice with the same settings: the first attempt must fail, the retry must succeed, and the
// peer must then hold exactly one message, so the failed attempt leaves nothing behind.
void TestMailer::retryAfterFailureSendsExactlyOneMessage()
{
    QFETCH(QStringList, serverArguments);
    SmtpPeer peer(serverArguments);
    QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
    const ApplicationFile file(QStringLiteral("12345"));
    const MailSettings settings = SettingsFor(peer.port());

    QVERIFY(!SendApplicationMail(settings, u"12345", file.path()).sent);
    const MailOutcome retry = SendApplicationMail(settings, u"12345", file.path());

    QVERIFY2(retry.sent, retry.error.c_str());
    const QStringList messages = peer.storedMessages();
    QCOMPARE(messages.size(), 1);
    // A login is expected in the envelope only for the row whose peer was given --auth.
    verifyMessage(messages.first(), QStringLiteral("12345"), QByteArray("Registration #12345\r\n"),
                  serverArguments.contains("--auth"));
}

// The path points into an empty temporary directory, so the file does not exist. The attempt must
// fail with some error and store nothing.
void TestMailer::missingApplicationFileFails()
{
    SmtpPeer peer({});
    QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
    const QTemporaryDir directory;

    const MailOutcome outcome =
        SendApplicationMail(SettingsFor(peer.port()), u"12345",
                            directory.filePath(QStringLiteral("12345.bf2")).toStdU16String());

    QVERIFY(!outcome.sent);
    QVERIFY(!outcome.error.empty());
    QCOMPARE(peer.storedMessages(), QStringList{});
}

// Each row holds a host or recipient value that would change what is sent: a path or user info in
// the host, an empty host, or a recipient that carries a CRLF followed by a second RCPT command.
void TestMailer::unusableSettingsFailWithoutContact_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("registration");

    QTest::newRow("host with a path") << "127.0.0.1/x" << kRegistration;
    QTest::newRow("host with user info") << "evil@127.0.0.1" << kRegistration;
    QTest::newRow("empty host") << "" << kRegistration;
    QTest::newRow("recipient with a second command")
        << "127.0.0.1" << kRegistration + QStringLiteral(">\r\nRCPT TO:<other@x.example");
}

// Only the outcome and the empty store are checked here, not the error text.
void TestMailer::unusableSettingsFailWithoutContact()
{
    QFETCH(QString, host);
    QFETCH(QString, registration);
    SmtpPeer peer({});
    QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
    const ApplicationFile file(QStringLiteral("12345"));
    MailSettings settings = SettingsFor(peer.port());
    settings.host = host.toStdString();
    settings.registrationAddress = registration.toStdString();

    const MailOutcome outcome = SendApplicationMail(settings, u"12345", file.path());

    QVERIFY(!outcome.sent);
    QCOMPARE(peer.storedMessages(), QStringList{});
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestMailer)
#include "test_mailer.moc"
