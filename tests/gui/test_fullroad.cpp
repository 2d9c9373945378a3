/*
 * One end-to-end run with a file key. A player fills the questionnaire, takes the test and reaches
 * the finish page, then mails the application to a local SmtpPeer that accepts it. The separate
 * tarvelin-read program decodes the written .bf2 file with the same key text, and the output must
 * contain every answer. The captured mail's envelope, headers and attachment are then checked
 * against the file on disk.
 */
#include "../delivery/smtppeer.h"
#include "windowfixture.h"

#include <QJsonArray>
#include <QProcess>

using namespace tarvelin;

namespace {

// The same text goes to ParseFileKey for the program and to the reader's --key, so both use one
// key.
const char* const kKeyText = "11 -2 33 -44 55 -66 77 -88";

Settings KeyedMailSettings(int port)
{
    Settings settings = LocalMailSettings(port);
    settings.fileKey = ParseFileKey(kKeyText, "key");
    return settings;
}

QString Reader()
{
    // If TARVELIN_BIN_DIR is unset, the path starts at the root folder.
    return qEnvironmentVariable("TARVELIN_BIN_DIR") + QStringLiteral("/tarvelin-read");
}

} // namespace

class FullRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void playerAppliesAndMailsTheApplication()
    {
        SmtpPeer peer({QStringLiteral("--mode"), QStringLiteral("accept")});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        WindowFixture fx("WinNT", KeyedMailSettings(peer.port()));
        QVERIFY(fx.form->FormCreate());
        fx.form->show();

        // The typed PID contains a letter; the finish page later shows 43215, so the letter is
        // dropped.
        fx.fillQuestionnaire(QStringLiteral("43a215"));
        QVERIFY(fx.boxes.empty());
        QCOMPARE(fx.form->state().page, Page::RegTest);

        // Every answer right but the last; the clock runs 75 seconds.
        fx.takeTest(19, 75);
        fx.click("Next4");
        QVERIFY(fx.boxes.empty());
        QCOMPARE(fx.form->state().page, Page::RegFinish);
        QCOMPARE(fx.find<QLabel>("ioPID")->text(), QStringLiteral("43215"));

        // The administrators' reader gets back what was typed and scored.
        const QString file = fx.dir.filePath(QStringLiteral("43215.bf2"));
        QVERIFY(QFile::exists(file));
        // Only the finished .bf2 file remains, with no plain intermediate file beside it.
        QVERIFY2(!QFile::exists(fx.dir.filePath(QStringLiteral("43215"))), "no plain file left");
        QProcess reader;
        reader.start(Reader(), {QStringLiteral("--key"), QString::fromLatin1(kKeyText), file});
        // Waits up to 15 seconds for the reader to finish.
        QVERIFY(reader.waitForFinished(15000));
        QCOMPARE(reader.exitCode(), 0);
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        for (const QString& line :
             {QStringLiteral("Nick=Sniper"), QStringLiteral("PID=43215"),
              QStringLiteral("Name=Иван Петров"), QStringLiteral("City=Москва"),
              QStringLiteral("Clan=VLM"), QStringLiteral("AgeYears=20"),
              QStringLiteral("License=I Agree"), QStringLiteral("TestTime=75"),
              QStringLiteral("UserScore=190"), QStringLiteral("0=Играю с 2008 года"),
              QStringLiteral("1=Люблю танки"), QStringLiteral("EncryptionKey=") + kKeyText}) {
            // Each field must fill a whole line between newlines, so a value that merely starts
            // with the expected one does not pass.
            QVERIFY2(text.contains(QStringLiteral("\n") + line + QStringLiteral("\n")),
                     qPrintable(line + QStringLiteral(" in\n") + text));
        }

        // Mail it to the local server.
        auto* send = fx.find<QPushButton>("Send");
        send->click();
        QCOMPARE(fx.boxes.size(), std::size_t(1));
        QCOMPARE(fx.boxes[0].caption, QStringLiteral("Уведомление"));
        QCOMPARE(fx.boxes[0].text, QStringLiteral("Ваша заявка на регистрацию успешно отправлена"));
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("Заявка успешно отправлена"));

        const QStringList messages = peer.storedMessages();
        QCOMPARE(messages.size(), 1);
        const QJsonObject envelope = SmtpPeer::Envelope(messages[0]);
        // The envelope has exactly one recipient.
        QCOMPARE(envelope[QStringLiteral("rcpt_tos")].toArray().size(), 1);
        const QJsonObject message = SmtpPeer::Summarize(messages[0]);
        QCOMPARE(message[QStringLiteral("subject")].toString(),
                 QStringLiteral("Registration #43215"));
        QCOMPARE(message[QStringLiteral("reply_to")].toArray().size(), 1);
        const QJsonArray parts = message[QStringLiteral("parts")].toArray();
        // The mail has two parts: a plain-text body, then the attachment.
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].toObject()[QStringLiteral("content_type")].toString(),
                 QStringLiteral("text/plain"));
        const QJsonObject attachment = parts[1].toObject();
        QCOMPARE(attachment[QStringLiteral("filename")].toString(), QStringLiteral("43215.bf2"));
        QFile sent(file);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        // The attachment's base64 payload decodes to exactly the bytes of the file on disk.
        QCOMPARE(QByteArray::fromBase64(
                     attachment[QStringLiteral("payload_base64")].toString().toLatin1()),
                 sent.readAll());
    }
};

QTEST_MAIN(FullRoadTest)
#include "test_fullroad.moc"
