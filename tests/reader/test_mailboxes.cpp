// Runs the built tarvelin-read on an mbox and a Maildir written here from messages that the
// program's own mailer sent to the local SMTP test server.
#include "application/cipher.h"
#include "application/initext.h"
#include "application/mailer.h"
#include "application/settings.h"
#include "filledrecord.h"
#include "readerprogram.h"
#include "smtppeer.h"
#include "sysinfo/fingerprint.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>

using namespace tarvelin;

namespace {

// The key written into the test's settings as [ApplicationFile] Key in initTestCase, and FileOf's
// default, so every file enciphered with it reads back as a sound application.
const FileKey kKey{0x11111111u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu,
                   0x01020304u, 0xA5A5A5A5u, 0x00000000u, 0xCAFEBABEu};
// Differs from kKey in its words, so the 60001 file enciphered with it deciphers under the
// reader's kKey into text that does not begin with [General], the finding the tests expect for
// message 2.
const FileKey kOtherKey{1, 2, 3, 4, 5, 6, 7, 0x89ABCDEFu};
// The From header the program's mailer writes on each application mail; the expected names "(Date;
// From; Message-ID)" are built from it, and the CSV rows carry it unquoted.
const QByteArray kFrom = "Tarvelin <tarvelin@velmora.example>";
// The envelope sender on every mbox "From " line the tests write; the arrival rows append a date
// to it, or give it alone for a "From " line that has no date.
const QByteArray kEnvelopeSender = "tarvelin@velmora.example";

// Only the four fields in which test applications differ; the rest comes from FilledRecord. Plain
// char16_t pointers let rows be brace-built from u"" literals and stored as QTest data.
struct Applicant
{
    const char16_t* nick;
    const char16_t* pid;
    const char16_t* mac;
    const char16_t* serial;
};

// Each byte of ComputeFingerprint's string becomes one UTF-16 unit, which keeps the text as
// written when it is ASCII; the same fingerprint also reaches expected outputs through
// QByteArray::fromStdString, so both sides must agree.
std::u16string Fingerprint(std::u16string_view serial)
{
    const std::string hex = ComputeFingerprint(serial);
    return {hex.begin(), hex.end()};
}

// A sound record of the applicant, its HWID the fingerprint of its serial as the wizard writes it.
ApplicationRecord RecordOf(const Applicant& applicant)
{
    // Every field not set below keeps FilledRecord's value, so two records differ only in nick,
    // PID, MAC, serial and the HWID derived from it.
    ApplicationRecord record = FilledRecord();
    record.Nick = applicant.nick;
    record.PID = applicant.pid;
    record.MAC = applicant.mac;
    record.HDDSN = applicant.serial;
    // Deriving HWID from the serial is what makes the record pass the reader's HWID-against-HDDSN
    // check; initTestCase overwrites it on the forged record with another serial's fingerprint to
    // fail that check.
    record.HWID = Fingerprint(applicant.serial);
    return record;
}

QByteArray FileOf(const ApplicationRecord& record, const FileKey& key = kKey)
{
    // The text is encoded with score 160 and then enciphered with the same key; that 160 is the
    // "UserScore=160" line ScoreForgedFileOf edits and the ",160," the CSV and ban-list rows
    // expect.
    return QByteArray::fromStdString(
        EncipherApplicationText(EncodeApplicationText(record, 160, key), key));
}

// A sound file whose text was edited to claim a higher score before it was enciphered again.
QByteArray ScoreForgedFileOf(const ApplicationRecord& record)
{
    // The encoded text is taken before enciphering so it can be edited as plain lines.
    std::string text = EncodeApplicationText(record, 160, kKey);
    const std::string_view score = "UserScore=160\r\n";
    // A second UserScore line right after the first: the reader reports "duplicate key: [Examine]
    // UserScore" for it. The find relies on the encoded text holding exactly "UserScore=160" with
    // a CR LF ending.
    text.replace(text.find(score), score.size(), "UserScore=160\r\nUserScore=200\r\n");
    return QByteArray::fromStdString(EncipherApplicationText(text, kKey));
}

// An unreadable or missing path gives empty bytes, not a failure: Snapshot then hashes nothing for
// a directory entry, and ChartDays on a report never written finds no bars.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// qFatal ends the whole test run, so a mailbox or bans file that could not be written never leads
// to findings about a file that is not what the test meant.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

QByteArray HeaderOf(const QByteArray& message, const char* name)
{
    // MultilineOption makes ^ and $ match at each line, so the first line anywhere in the message
    // that starts with "Name: " is taken, headers before the body; a missing header gives an empty
    // capture.
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(message)).captured(1).toLatin1();
}

// The message as a local delivery agent stores it: LF line ends, the Date given.
QByteArray Delivered(const QByteArray& received, const QByteArray& date)
{
    // CR LF becomes LF first, as a local store keeps it; HeaderOf then captures the Date value
    // without a trailing CR, so the replacement below finds the exact line.
    QByteArray message = QByteArray(received).replace("\r\n", "\n");
    // Replacing the mailer's Date with a fixed one gives each message a known day (2 to 7 March)
    // whatever the time of the test run, so names, arrival days and newest-first order are fixed.
    return message.replace("Date: " + HeaderOf(message, "Date") + "\n", "Date: " + date + "\n");
}

// When the mail system took the message in, as a sound sender's clock dates it: its Date.
QDateTime ArrivalOf(const QByteArray& message)
{
    // Parsed as RFC 2822; a message without a Date header yields an invalid QDateTime.
    return QDateTime::fromString(QString::fromLatin1(HeaderOf(message, "Date")), Qt::RFC2822Date);
}

// The "From " line a delivery agent writes before a message it stores in an mbox.
QByteArray MboxLine(const QDateTime& arrival)
{
    // The C locale keeps day and month names in English on any system locale, and the time is
    // converted to UTC because an mbox "From " line carries no zone.
    return "From " + kEnvelopeSender + " " +
           QLocale::c()
               .toString(arrival.toUTC(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"))
               .toLatin1() +
           "\n";
}

// The line the community's server puts on top of a message it takes in.
QByteArray ReceivedLine(const QDateTime& arrival)
{
    // Tests put this on top of a message so the reader has a topmost Received to date the arrival
    // by, in RFC 2822 form and in UTC.
    return "Received: from mx.player.example by mail.velmora.example; " +
           arrival.toUTC().toString(Qt::RFC2822Date).toLatin1() + "\n";
}

// The bars of the report's applications-per-day chart, "<day>: <count>" each, as written.
QString ChartDays(const QString& report)
{
    // Only the text between the day chart's opening tag and the next closing figure is searched,
    // so bars of other figures in the report are not counted.
    const QString chart = QString::fromUtf8(ReadAll(report))
                              .section(QStringLiteral("<figure id=\"day-chart\">"), 1)
                              .section(QStringLiteral("</figure>"), 0, 0);
    QStringList days;
    // Each bar's title holds "<day>: <count>"; capturing it reads the chart as the reader wrote
    // it.
    const QRegularExpression bar(QStringLiteral("<rect class=\"bar\"[^>]*><title>([^<]*)</title>"));
    for (const QRegularExpressionMatch& match : bar.globalMatch(chart)) {
        days << match.captured(1);
    }
    // Joined into one string so a whole chart, zero days included, compares in a single QCOMPARE;
    // no chart gives an empty string.
    return days.join(QStringLiteral(" | "));
}

// The name a delivery agent gives the `i`th message of a Maildir: its time of arrival first.
QString MaildirName(const QDateTime& arrival, qsizetype i)
{
    // The name begins with the arrival's epoch seconds, which the reader can use as the time of
    // arrival; the M number 10+i keeps names distinct when several messages share one second, as
    // the three copies dated alike in clientKeptMailboxesDateByTheServer do.
    return QStringLiteral("%1.M%2P7.host").arg(arrival.toSecsSinceEpoch()).arg(10 + i);
}

// The messages, each arriving at its Date unless `arrivals` gives its time.
QByteArray MboxOf(const QList<QByteArray>& messages, const QList<QDateTime>& arrivals = {})
{
    QByteArray mbox;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // value(i, default) falls back to the arrival from the message's Date when `arrivals` is
        // shorter or empty; the blank line after each message keeps it apart from the next "From "
        // line.
        mbox += MboxLine(arrivals.value(i, ArrivalOf(messages[i]))) + messages[i] + "\n";
    }
    return mbox;
}

// A message from a player with the given MIME parts (each its headers, a blank line, its body).
QByteArray PlayerMessage(const QList<QByteArray>& parts)
{
    // Fixed Date, From and Message-ID give every PlayerMessage the same name, kPlayerMessageName,
    // and the boundary is the single letter b.
    QByteArray message = "From: Player <p@mail.example>\nSubject: Fwd: application\n"
                         "Date: Sun, 01 Mar 2026 09:00:00 +0000\nMessage-ID: <fwd@mail.example>\n"
                         "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n";
    for (const QByteArray& part : parts) {
        // Each part follows a "--b" delimiter line and ends with a newline, so its headers and
        // body sit as the caller gave them.
        message += "--b\n" + part + "\n";
    }
    // The closing delimiter ends the multipart; without it the reader reports the structure as
    // broken, as the "message cut inside the attachment" row shows.
    return message + "--b--\n";
}

// How the reader names PlayerMessage's message.
const QByteArray kPlayerMessageName =
    "(Sun, 01 Mar 2026 09:00:00 +0000; Player <p@mail.example>; <fwd@mail.example>)";

// `message` forwarded as an attachment `times` times over.
QByteArray Forwarded(QByteArray message, int times)
{
    for (int i = 0; i < times; ++i) {
        // Each round wraps the previous result as a message/rfc822 part beside a short text part;
        // times 0 returns the message unchanged, and at any depth above 0 the outermost message is
        // a PlayerMessage named kPlayerMessageName.
        message = PlayerMessage({"Content-Type: text/plain\n\nSee the attachment.\n",
                                 "Content-Type: message/rfc822\n\n" + message});
    }
    return message;
}

// A .bf2 attachment whose content is `size` zero bytes.
QByteArray ZeroAttachment(const QByteArray& name, qsizetype size)
{
    QByteArray part = "Content-Type: application/octet-stream; name=\"" + name +
                      "\"\nContent-Disposition: attachment; filename=\"" + name +
                      "\"\nContent-Transfer-Encoding: base64\n\n";
    // Zero bytes base64-encode to 4 characters per 3 bytes: 2250000 bytes give 3000000 characters.
    const QByteArray encoded = QByteArray(size, '\0').toBase64();
    // Lines of 76 characters plus a newline: 3000000 characters make 39474 lines, 3039474 bytes in
    // all, under 4 MiB (4194304) for one attachment; three make about 9.1 MB, beyond 8 MiB
    // (8388608) together.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        part += encoded.mid(i, 76) + "\n";
    }
    return part;
}

// Every file under `root` with its bytes, so that a call that moved, renamed or changed anything
// shows.
QByteArray Snapshot(const QString& root)
{
    QStringList entries;
    if (QFileInfo(root).isFile()) {
        // A file is compared by the hash of its bytes alone, enough for an mbox.
        return QCryptographicHash::hash(ReadAll(root), QCryptographicHash::Sha256);
    }
    // Hidden entries and subdirectories count, so a Maildir message moved from new/ to cur/,
    // renamed with flags or dropped into tmp/ changes the snapshot; a missing path yields nothing.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each entry is its path and the hash of its bytes; a directory's entry hashes the empty
        // bytes ReadAll gives for it, so its presence still shows.
        entries
            << path + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
    }
    // Sorting makes the snapshot independent of the order in which QDirIterator lists entries.
    entries.sort();
    return entries.join(u'\n').toUtf8();
}

// exitCode stays -1 when RunProgram could not see a normal exit, and Run sets -2 when a mailbox
// changed, so any such run fails the test's exit-status comparison.
struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A message of the mailbox as the reader names it.
struct Sent
{
    // After Delivered: LF line ends and the fixed Date.
    QByteArray message; // as delivered
    // Built in initTestCase from the Date, kFrom and the Message-ID the mailer chose.
    QByteArray name;    // "(Date; From; Message-ID)"
};

} // namespace

// Lets QList<Applicant> be a QTest data column in duplicatesGroupApplications_data.
Q_DECLARE_METATYPE(Applicant)

class MailboxTest : public QObject
{
    Q_OBJECT

private:
    // Holds every mailbox, file and report the tests write; it is removed with the test object.
    QTemporaryDir dir_;
    // The reader to run comes from TARVELIN_WINDOWS_READER; ReaderProgram decides from it whether
    // it runs under Wine, which some tests skip.
    ReaderProgram reader_{qEnvironmentVariable("TARVELIN_WINDOWS_READER")};
    // The settings file naming kKey, passed to each run through TARVELIN_CONFIG.
    QString config_;
    // The index order is fixed by the order of the mails array in initTestCase; tests pick
    // messages by these indices.
    QList<Sent> sent_; // sound 43215, sound Пётр77, wrong key, forged HWID, same HWID as 43215,
                       // a second UserScore
    int paths_ = 0;

    // A counter in front of the name gives each call a new path, so rows of a data-driven test
    // never reuse a mailbox or file of an earlier row.
    QString NewPath(const QString& name) { return dir_.filePath(QString::number(++paths_) + name); }

    QString WriteMbox(const QList<QByteArray>& messages, const QList<QDateTime>& arrivals = {})
    {
        // The new path is written whole by MboxOf; no messages give an empty file, the empty mbox
        // soundMailboxesPass reads.
        const QString path = NewPath(QStringLiteral("inbox.mbox"));
        WriteAll(path, MboxOf(messages, arrivals));
        return path;
    }

    // A Maildir with the first message in new/ and the others in cur/, as a mail client that has
    // seen them leaves it; each arrived at its Date unless `arrivals` gives its time.
    QString WriteMaildir(const QList<QByteArray>& messages, const QList<QDateTime>& arrivals = {})
    {
        // cur, new and tmp are made even for no messages, giving the empty Maildir of
        // soundMailboxesPass.
        const QString path = NewPath(QStringLiteral("Maildir"));
        for (const char* sub : {"cur", "new", "tmp"}) {
            QDir().mkpath(path + u'/' + QLatin1String(sub));
        }
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const QString name = MaildirName(arrivals.value(i, ArrivalOf(messages[i])), i);
            // The first message goes into new/ under its bare name, the others into cur/ with
            // ":2,S", the suffix of a seen message, so both places of a Maildir are read.
            WriteAll(path + (i == 0 ? QStringLiteral("/new/") + name
                                    : QStringLiteral("/cur/") + name + QStringLiteral(":2,S")),
                     messages[i]);
        }
        return path;
    }

    // Runs what `start` starts with the test's settings.
    Outcome RunProgram(const std::function<void(QProcess&)>& start) const
    {
        // Starts from the whole system environment so PATH and Wine's settings reach the reader;
        // only TARVELIN_CONFIG is set.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_CONFIG"), config_);
        process.setProcessEnvironment(environment);
        // The caller starts the process, directly or through a shell, so this one wait and result
        // serve both.
        start(process);
        // CTest's time-out bounds the run: the Windows reader's start under Wine on a busy machine
        // can take longer than Qt's 30 s.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
            return {};
        }
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Runs the reader and fails the test when any of `mailboxes` changed.
    Outcome Run(const QStringList& arguments, const QStringList& mailboxes)
    {
        // Taken before the run, so a reader that moved, renamed or rewrote a message in a mailbox
        // is caught by comparing afterwards.
        QList<QByteArray> before;
        for (const QString& mailbox : mailboxes) {
            before << Snapshot(mailbox);
        }
        Outcome outcome =
            RunProgram([&](QProcess& process) { reader_.start(process, arguments + mailboxes); });
        for (qsizetype i = 0; i < mailboxes.size(); ++i) {
            if (Snapshot(mailboxes[i]) != before[i]) {
                qWarning("%s changed", qPrintable(mailboxes[i]));
                // -2 never equals an expected exit status, so the test fails at its exit-code
                // comparison while the warning names the mailbox.
                outcome.exitCode = -2;
            }
        }
        return outcome;
    }

    QList<QByteArray> Messages(std::initializer_list<int> which) const
    {
        // Messages come out in the order of `which`, the order they are then stored in the
        // mailbox.
        QList<QByteArray> messages;
        for (const int i : which) {
            messages << sent_[i].message;
        }
        return messages;
    }

private slots:
    void initTestCase();
    // QtTest runs each _data function before its test and runs the test once for each row it adds.
    void checkNamesEveryMessage_data();
    void checkNamesEveryMessage();
    void soundMailboxesPass_data();
    void soundMailboxesPass();
    void damagedMessagesAreReported_data();
    void damagedMessagesAreReported();
    void unreadableMailboxesAreReported_data();
    void unreadableMailboxesAreReported();
    void csvNamesEachMessage();
    void printShowsEveryApplication();
    void mailboxNamesAreShownSafely_data();
    void mailboxNamesAreShownSafely();
    void duplicatesGroupApplications_data();
    void duplicatesGroupApplications();
    void duplicatesInMailboxNewestFirst();
    void duplicatesAsCsv();
    void badArgumentsGetExit2_data();
    void badArgumentsGetExit2();
    void banListInEveryMode_data();
    void banListInEveryMode();
    void unusableBanListGetsExit2_data();
    void unusableBanListGetsExit2();
    void arrivalIsTheMailSystems_data();
    void arrivalIsTheMailSystems();
    void forgedDateLeavesTheDaysAlone_data();
    void forgedDateLeavesTheDaysAlone();
    void clientKeptMailboxesDateByTheServer_data();
    void clientKeptMailboxesDateByTheServer();
};

void MailboxTest::initTestCase()
{
    // Under Wine a missing Windows reader skips the whole suite rather than failing it; the native
    // reader must exist, as the next check demands.
    if (reader_.underWine() && !QFile::exists(reader_.file())) {
        QSKIP(qPrintable(QStringLiteral("no Windows reader at ") + reader_.file()));
    }
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(reader_.file()), qPrintable(reader_.file()));
    // Any setup ReaderProgram needs in the test directory before the first run; a failure stops
    // the suite here.
    QVERIFY(reader_.prepare(dir_.path()));
    config_ = dir_.filePath(QStringLiteral("tarvelin.ini"));
    // Only [ApplicationFile] Key is set, so the reader deciphers with kKey and everything else
    // keeps its defaults.
    WriteAll(config_,
             "[ApplicationFile]\nKey=" + QByteArray::fromStdString(FormatFileKey(kKey)) + "\n");

    // A local SMTP server that keeps each message it receives; a port of 0 means it did not start,
    // and startError says why.
    SmtpPeer peer({});
    QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
    // The mailer is pointed at that local server, so SendApplicationMail delivers there and
    // nothing leaves the machine.
    MailSettings settings;
    settings.host = "127.0.0.1";
    settings.port = peer.port();
    settings.user = "tarvelin@velmora.example";
    settings.registrationAddress = "registration@velmora.example";
    settings.replyToAddress = "noreply@velmora.example";

    // The HWID comes from another serial, so this record fails with "HWID does not match HDDSN".
    ApplicationRecord forged = RecordOf({u"Forger", u"55555", u"00-11-22-33-44-55", u"0000ABCD"});
    forged.HWID = Fingerprint(u"1234ABCD");
    // The order gives sent_ indices 0 to 5 with Dates one day apart, 2 to 7 March; 70707 shares
    // 43215's serial and so its HWID, which makes them a duplicate group.
    const struct
    {
        const char16_t* pid;
        QByteArray file;
        const char* date;
    } mails[] = {
        {u"43215", FileOf(RecordOf({u"Sniper", u"43215", u"00-0A-FF-10-20-3C", u"0000ABCD"})),
         "Mon, 02 Mar 2026 10:00:00 +0000"},
        {u"Пётр77", FileOf(RecordOf({u"Пётр", u"Пётр77", u"Unknown", u"77770000"})),
         "Tue, 03 Mar 2026 10:00:00 +0000"},
        {u"60001", FileOf(RecordOf({u"Other", u"60001", u"Unknown", u"60001"}), kOtherKey),
         "Wed, 04 Mar 2026 10:00:00 +0000"},
        {u"55555", FileOf(forged), "Thu, 05 Mar 2026 10:00:00 +0000"},
        {u"70707", FileOf(RecordOf({u"NewNick", u"70707", u"Unknown", u"0000ABCD"})),
         "Fri, 06 Mar 2026 10:00:00 +0000"},
        {u"80808", ScoreForgedFileOf(RecordOf({u"Scorer", u"80808", u"Unknown", u"80808080"})),
         "Sat, 07 Mar 2026 10:00:00 +0000"},
    };
    // Each mail goes out and is read back before the next, so the last stored message is always
    // the one just sent.
    for (const auto& mail : mails) {
        QTemporaryDir files;
        // The file is named after the PID, so the attachment the reader reports is "<pid>.bf2".
        const QString path = files.filePath(QString::fromStdU16String(mail.pid) + ".bf2");
        WriteAll(path, mail.file);
        const MailOutcome outcome = SendApplicationMail(settings, mail.pid, path.toStdU16String());
        // A failed send stops the suite with the mailer's error text.
        QVERIFY2(outcome.sent, outcome.error.c_str());
        // The message as the SMTP server stored it, changed to what a local store would hold.
        const QByteArray message = Delivered(ReadAll(peer.storedMessages().last()), mail.date);
        sent_.append({message, "(" + QByteArray(mail.date) + "; " + kFrom + "; " +
                                   HeaderOf(message, "Message-ID") + ")"});
    }
}

// Each row: the mailbox kind and the place of message `i` in it.
void MailboxTest::checkNamesEveryMessage_data()
{
    // false runs the test on an mbox, true on a Maildir; other tests reuse these two rows.
    QTest::addColumn<bool>("maildir");
    QTest::newRow("mbox") << false;
    QTest::newRow("Maildir") << true;
}

void MailboxTest::checkNamesEveryMessage()
{
    QFETCH(bool, maildir);
    // Two sound messages, the one enciphered with kOtherKey and the one with a forged HWID, so
    // every kind of line appears.
    const QList<QByteArray> messages = Messages({0, 1, 2, 3});
    const QString mailbox = maildir ? WriteMaildir(messages) : WriteMbox(messages);
    // An mbox message is named by the mbox path and its 1-based number after '#'; a Maildir
    // message by its file's full path, the first in new/ and the others in cur/ with ":2,S".
    const auto place = [&](int i) {
        if (!maildir) {
            return mailbox.toUtf8() + "#" + QByteArray::number(i + 1);
        }
        const QString name = MaildirName(ArrivalOf(messages[i]), i);
        return (mailbox + (i == 0 ? "/new/" + name : "/cur/" + name + ":2,S")).toUtf8();
    };
    const Outcome outcome = Run(
        {QStringLiteral("--check"), maildir ? QStringLiteral("--maildir") : "--mbox"}, {mailbox});
    // One line per message, in mailbox order, with the finding after the attachment's name;
    // problems in --check go to standard output, so standard error stays empty.
    QCOMPARE(outcome.out,
             place(0) + " " + sent_[0].name + " 43215.bf2: OK\n" +      //
                 place(1) + " " + sent_[1].name + " Пётр77.bf2: OK\n" + //
                 place(2) + " " + sent_[2].name +
                 " 60001.bf2: not an application file, or enciphered with another key: it does "
                 "not begin with [General]\n" +
                 place(3) + " " + sent_[3].name + " 55555.bf2: HWID does not match HDDSN\n");
    QCOMPARE(outcome.err, QByteArray());
    // Any message with a finding makes the exit status 1.
    QCOMPARE(outcome.exitCode, 1);
}

void MailboxTest::soundMailboxesPass_data()
{
    // The same mbox and Maildir rows.
    checkNamesEveryMessage_data();
}

void MailboxTest::soundMailboxesPass()
{
    QFETCH(bool, maildir);
    const QList<QByteArray> messages = Messages({0, 1, 4});
    // The second mailbox is empty: it adds no line and no problem.
    const QStringList mailboxes = {maildir ? WriteMaildir(messages) : WriteMbox(messages),
                                   maildir ? WriteMaildir({}) : WriteMbox({})};
    const Outcome outcome = Run(
        {QStringLiteral("--check"), maildir ? QStringLiteral("--maildir") : "--mbox"}, mailboxes);
    QCOMPARE(outcome.out.count(": OK\n"), 3);
    // Three lines in all, so the empty mailbox adds none.
    QCOMPARE(outcome.out.count('\n'), 3);
    QCOMPARE(outcome.exitCode, 0);
}

void MailboxTest::damagedMessagesAreReported_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("report");

    // Rows edit the first sound message; its base64 ends where its last line beginning with "--",
    // the closing boundary, starts.
    const QByteArray sound = sent_[0].message;
    const qsizetype base64End = sound.lastIndexOf("\n--");
    QTest::newRow("no attachment")
        << QByteArray("From: Player <p@mail.example>\nSubject: hello\nDate: Sun, 01 Mar 2026 "
                      "09:00:00 +0000\nMessage-ID: <x@mail.example>\n\nI forgot the file.\n")
        << QByteArray(
               "(Sun, 01 Mar 2026 09:00:00 +0000; Player <p@mail.example>; <x@mail.example>): "
               "no .bf2 attachment");
    // Dropping three characters just before the closing boundary leaves the base64 short of a
    // whole group.
    QTest::newRow("base64 cut short")
        << QByteArray(sound).remove(base64End - 3, 3)
        << sent_[0].name + " 43215.bf2: the attachment's base64 is cut short";
    // A character that base64 never uses, eight before the boundary, inside the encoded text.
    QTest::newRow("base64 altered")
        << QByteArray(sound).replace(base64End - 8, 1, "*")
        << sent_[0].name + " 43215.bf2: the attachment's base64 holds stray characters";
    // Cutting 200 bytes before the boundary loses both the end of the base64 and the closing
    // boundary, so two problems are joined in one line.
    QTest::newRow("message cut inside the attachment")
        << sound.left(base64End - 200)
        << sent_[0].name + " 43215.bf2: broken MIME structure: a multipart without its closing "
                           "boundary or without parts; the attachment's base64 is cut short";
    QTest::newRow("forged text") << sent_[5].message
                                 << sent_[5].name +
                                        " 80808.bf2: duplicate key: [Examine] UserScore";
    // Removing the boundary parameter leaves a multipart that cannot be split, so no attachment is
    // found.
    QTest::newRow("multipart without boundary")
        << QString::fromLatin1(sound)
               .remove(QRegularExpression(QStringLiteral("boundary=[^\\n]*")))
               .toLatin1()
        << sent_[0].name + ": broken MIME structure: a multipart without a boundary; no .bf2 "
                           "attachment";
    QTest::newRow("forwarded as an attachment")
        << Forwarded(sound, 1) << kPlayerMessageName + " 43215.bf2: OK";
    // Five wrappings are still read and reach the attachment; a sixth, in the next row, is past
    // the depth the reader follows.
    QTest::newRow("forwarded five deep")
        << Forwarded(sound, 5) << kPlayerMessageName + " 43215.bf2: OK";
    QTest::newRow("forwarded six deep")
        << Forwarded(sound, 6)
        << kPlayerMessageName + ": messages attached inside each other more than 5 deep are not "
                                "read; no .bf2 attachment";
    // Each under the 4 MiB an attachment may have encoded; the third beyond 8 MiB together.
    const qsizetype large = 2250000;
    // The first two are each reported too large to be an application file; the third is not read
    // at all because the message's budget is spent.
    const QByteArray tooLarge = ": not an application file: 2250000 bytes is far too large";
    QTest::newRow("attachments beyond the message's budget")
        << PlayerMessage({ZeroAttachment("a.bf2", large), ZeroAttachment("b.bf2", large),
                          ZeroAttachment("c.bf2", large)})
        << kPlayerMessageName + " a.bf2" + tooLarge + "\n" + kPlayerMessageName + " b.bf2" +
               tooLarge + "\n" + kPlayerMessageName +
               " c.bf2: not read: the message's .bf2 attachments together are far too large";
}

// A message between two sound ones is reported by name, a line for each of its attachments, and
// the run goes on.
void MailboxTest::damagedMessagesAreReported()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, report);
    // The row's message sits between two sound ones, so the test sees that it is named as #2 and
    // that #3 is still read.
    const QString mbox = WriteMbox({sent_[1].message, message, sent_[4].message});
    const Outcome outcome = Run({QStringLiteral("--check"), QStringLiteral("--mbox")}, {mbox});
    const QList<QByteArray> lines = outcome.out.split('\n');
    const QList<QByteArray> reports = report.split('\n');
    // One line for Пётр77, one for 70707 and the empty piece after the last newline, besides one
    // line per reported attachment.
    QCOMPARE(lines.size(), reports.size() + 3);
    QVERIFY2(lines[0].endsWith("Пётр77.bf2: OK"), lines[0]);
    for (qsizetype i = 0; i < reports.size(); ++i) {
        // A message with several attachments gets several lines, each with the same "#2" place.
        QCOMPARE(lines[1 + i], mbox.toUtf8() + "#2 " + reports[i]);
    }
    QVERIFY2(lines[1 + reports.size()].startsWith(mbox.toUtf8() + "#3 " + sent_[4].name +
                                                  " 70707.bf2: OK"),
             lines[1 + reports.size()]);
    // Only rows whose report ends in OK leave the exit status at 0.
    QCOMPARE(outcome.exitCode, reports.last().endsWith(": OK") ? 0 : 1);
}

// Each row: the kind of mailbox that cannot be read, and the problem reported after its path.
void MailboxTest::unreadableMailboxesAreReported_data()
{
    // The mailbox option, what the test makes at the bad path, and the text expected right after
    // that path.
    QTest::addColumn<bool>("maildir");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("problem");
    QTest::newRow("missing mbox") << false << "missing"
                                  << QByteArray(": cannot be read: no such file");
    QTest::newRow("directory as mbox")
        << false << "directory" << QByteArray(": cannot be read: it is a directory");
    QTest::newRow("named pipe as mbox")
        << false << "pipe"
        << QByteArray(": cannot be read: it is a named pipe, not a regular file");
    QTest::newRow("device as mbox")
        << false << "device" << QByteArray(": cannot be read: it is a device, not a regular file");
    // The kernel fails every read of a process's memory at address 0.
    QTest::newRow("mbox whose read fails")
        << false << "failing" << QByteArray(": cannot be read: Input/output error");
    QTest::newRow("no mbox") << false << "text"
                             << QByteArray(": not an mbox file: it does not begin with a \"From "
                                           "\" line");
    // A path that does not exist is reported as not a Maildir, the same as a directory with
    // neither cur/ nor new/.
    QTest::newRow("missing Maildir")
        << true << "missing" << QByteArray(": not a Maildir: it has neither cur/ nor new/");
    QTest::newRow("directory without cur and new")
        << true << "directory" << QByteArray(": not a Maildir: it has neither cur/ nor new/");
    // cur exists but is a file, so listing it fails with the system's message.
    QTest::newRow("Maildir whose cur cannot be listed")
        << true << "cur file" << QByteArray("/cur: cannot be listed: Not a directory");
    // The message file is a link to /proc/self/mem, so listing succeeds and reading fails.
    QTest::newRow("Maildir message whose read fails")
        << true << "failing message"
        << QByteArray("/cur/1700000001.M1P1.host: cannot be read: Input/output error");
}

void MailboxTest::unreadableMailboxesAreReported()
{
    QFETCH(bool, maildir);
    QFETCH(QString, kind);
    QFETCH(QByteArray, problem);
    if (reader_.underWine() && kind.startsWith(u"failing")) {
        QSKIP("a read that fails comes from Linux's /proc");
    }
    // "missing" makes nothing here, so the path stays absent; "device" and "failing" replace it
    // with a system path.
    QString bad = NewPath(QStringLiteral("bad"));
    if (kind == u"directory") {
        QDir().mkpath(bad);
    } else if (kind == u"text") {
        WriteAll(bad, "Hello\nthis is no mailbox\n");
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == u"device") {
        bad = QStringLiteral("/dev/null");
    } else if (kind == u"failing") {
        bad = QStringLiteral("/proc/self/mem");
    } else if (kind == u"cur file") {
        QVERIFY(QDir().mkpath(bad + QStringLiteral("/new")));
        // new/ exists so the path passes as a Maildir, and the empty file named cur makes its
        // listing fail.
        WriteAll(bad + QStringLiteral("/cur"), "");
    } else if (kind == u"failing message") {
        QVERIFY(QDir().mkpath(bad + QStringLiteral("/cur")));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"),
                            bad + QStringLiteral("/cur/1700000001.M1P1.host")));
    }
    const QString sound =
        maildir ? WriteMaildir({sent_[0].message}) : WriteMbox({sent_[0].message});
    // The bad path comes first among the arguments and the sound mailbox last, so the problem is
    // the first line and the sound message the last; only the sound mailbox is snapshotted.
    const Outcome outcome =
        Run({QStringLiteral("--check"), maildir ? QStringLiteral("--maildir") : "--mbox", bad},
            {sound});
    QVERIFY2(outcome.out.startsWith(bad.toUtf8() + problem + "\n"), outcome.out);
    QVERIFY2(outcome.out.endsWith(" 43215.bf2: OK\n"), outcome.out);
    // One unreadable mailbox is a problem, exit 1, while the others are still read.
    QCOMPARE(outcome.exitCode, 1);
}

void MailboxTest::csvNamesEachMessage()
{
    // 43215, the one enciphered with another key and the forged HWID.
    const QString mbox = WriteMbox(Messages({0, 2, 3}));
    // In CSV mode only messages that give an application are rows; problems go to standard error.
    const Outcome outcome = Run({QStringLiteral("--csv"), QStringLiteral("--mbox")}, {mbox});
    const QList<QByteArray> rows = outcome.out.split('\n');
    QCOMPARE(rows.size(), 4); // header, 43215, the forged 55555, nothing after the last CR LF
    QVERIFY2(rows[0].startsWith("Message,Date,From,Message-ID,File,AppName,"), rows[0]);
    QVERIFY2(rows[0].endsWith(",Findings\r"), rows[0]);
    // The last columns are the Examine values, the score 160 last, and an empty Findings column.
    QVERIFY2(rows[1].endsWith(",20,75,150,160,\r"), rows[1]); // the Examine values, no finding
    QVERIFY2(rows[2].endsWith(",HWID does not match HDDSN\r"), rows[2]);
    // The Date is quoted because it holds commas; From and Message-ID are not.
    const auto start = [&](int number, int sent) {
        return mbox.toUtf8() + "#" + QByteArray::number(number) + ",\"" +
               HeaderOf(sent_[sent].message, "Date") + "\"," + kFrom + "," +
               HeaderOf(sent_[sent].message, "Message-ID") + ",";
    };
    // Rows keep their mbox numbers, so the forged 55555 is #3 though it is the second row.
    QVERIFY2(rows[1].startsWith(start(1, 0) + "43215.bf2,Tarvelin,"), rows[1]);
    QVERIFY2(rows[2].startsWith(start(3, 3) + "55555.bf2,Tarvelin,"), rows[2]);
    // Each problem line is prefixed with the program's name, and the wrong-key message's problem
    // appears only here.
    QCOMPARE(outcome.err,
             "tarvelin-read: " + mbox.toUtf8() + "#2 " + sent_[2].name +
                 " 60001.bf2: not an application file, or enciphered with another key: it does "
                 "not begin with [General]\ntarvelin-read: " +
                 mbox.toUtf8() + "#3 " + sent_[3].name + " 55555.bf2: HWID does not match HDDSN\n");
    QCOMPARE(outcome.exitCode, 1);
}

void MailboxTest::printShowsEveryApplication()
{
    const QString maildir = WriteMaildir(Messages({0, 1}));
    // No mode option prints each application's text under a header naming its message.
    const Outcome outcome = Run({QStringLiteral("--maildir")}, {maildir});
    const QList<QByteArray> parts = outcome.out.split('\n');
    // The first header is the message in new/, the first written by WriteMaildir.
    QCOMPARE(parts.first(), "==> " + maildir.toUtf8() + "/new/" +
                                MaildirName(ArrivalOf(sent_[0].message), 0).toUtf8() + " " +
                                sent_[0].name + " 43215.bf2 <==");
    QVERIFY(outcome.out.contains("\n[Gamer]\nNick=Sniper\nPID=43215\n"));
    QVERIFY(outcome.out.contains(" Пётр77.bf2 <==\n[General]\nAppName=Tarvelin\n"));
    QVERIFY(outcome.out.contains("\n[Gamer]\nNick=Пётр\nPID=Пётр77\n"));
    // Two applications, each printed to its end and followed by a blank line.
    QCOMPARE(outcome.out.count("\nTarvelinCryKey=Present\n\n"), 2);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.exitCode, 0);
}

void MailboxTest::mailboxNamesAreShownSafely_data()
{
    // The shell script makes the mailbox in $1 from the message in $2 and leaves the path to read
    // in $name.
    QTest::addColumn<QString>("script"); // makes the mailbox in $1 from the message in $2
    QTest::addColumn<QString>("option");
    // The place is what the reader shows after the home directory: bytes outside UTF-8 and control
    // bytes each shown as U+FFFD.
    QTest::addColumn<QByteArray>("place");
    // Bytes 0xFF 0xFE are no UTF-8 at all; ESC ] 0; ... BEL would retitle the terminal.
    QTest::newRow("mbox named in no UTF-8")
        << QStringLiteral("name=\"$(printf '%s/\\377\\376.mbox' \"$1\")\" && "
                          "{ echo 'From tarvelin@velmora.example Mon Mar  2 10:00:00 2026'; "
                          "cat \"$2\"; } > \"$name\"")
        << QStringLiteral("--mbox") << QByteArray("/\uFFFD\uFFFD.mbox#1");
    // The script points $name at the Maildir, not the file, so the reader finds the message by
    // listing cur/; touch dates the file for the arrival rules.
    QTest::newRow("Maildir message named with bytes and an escape")
        << QStringLiteral("mkdir \"$1/Maildir\" \"$1/Maildir/cur\" && name=\"$(printf "
                          "'%s/Maildir/cur/\\377\\033]0;owned\\007:2,S' \"$1\")\" && "
                          "cp \"$2\" \"$name\" && touch -d '2026-03-02 10:00:00 UTC' \"$name\" && "
                          "name=\"$1/Maildir\"")
        << QStringLiteral("--maildir") << QByteArray("/Maildir/cur/\uFFFD\uFFFD]0;owned\uFFFD:2,S");
}

// The mailbox and its messages named on the command line or in the Maildir keep every byte and
// reach the terminal only with the unsafe ones replaced.
void MailboxTest::mailboxNamesAreShownSafely()
{
    QFETCH(QString, script);
    QFETCH(QString, option);
    QFETCH(QByteArray, place);
    if (reader_.underWine()) {
        QSKIP("names made of bytes outside UTF-8, which Windows names never are");
    }
    // The names are made under a fresh directory so the shell's rm -rf removes exactly them.
    const QString home = NewPath(QStringLiteral("names"));
    QVERIFY(QDir().mkpath(home));
    const QString message = NewPath(QStringLiteral("message"));
    WriteAll(message, sent_[0].message);
    // Names QTemporaryDir cannot remove go with the shell that made them.
    const Outcome outcome = RunProgram([&](QProcess& process) {
        // With sh -c the first argument after the script is $0, so the reader's path is $0, the
        // home $1, the message $2 and the option $3; the reader's status is passed on after the
        // removal.
        process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             script + QStringLiteral(" && \"$0\" --check $3 \"$name\"; status=$?; rm -rf \"$1\"; "
                                     "exit $status"),
             reader_.file(), home, message, option});
    });
    // The reader read the file under its byte name, as the sound OK shows, while the name on the
    // terminal has the replacements.
    QCOMPARE(outcome.out, home.toUtf8() + place + " " + sent_[0].name + " 43215.bf2: OK\n");
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.exitCode, 0);
}

void MailboxTest::duplicatesGroupApplications_data()
{
    // The applications in the order their files are written; file i is dated 1 March plus i days.
    QTest::addColumn<QList<Applicant>>("applicants");
    // Groups are split at '|'; before ':' are the shared keys as printed, after it the 1-based
    // applicant numbers, newest first.
    QTest::addColumn<QByteArray>("listing"); // the groups by applicant number, newest first

    const Applicant a{u"Alpha", u"11111", u"00-00-00-00-00-01", u"AAAA0001"};
    const Applicant b{u"Bravo", u"22222", u"00-00-00-00-00-02", u"BBBB0002"};
    const Applicant c{u"Charlie", u"33333", u"Unknown", u"CCCC0003"};
    QTest::newRow("nothing shared") << QList<Applicant>{a, b, c} << QByteArray("none");
    QTest::newRow("same HWID under a new nick")
        << QList<Applicant>{a, b, {u"Alpha2", u"44444", u"00-00-00-00-00-04", u"AAAA0001"}}
        << QByteArray("HWID " + QByteArray::fromStdString(ComputeFingerprint(u"AAAA0001")) +
                      ": 3 1");
    QTest::newRow("same MAC") << QList<Applicant>{{u"Delta", u"55555", b.mac, u"DDDD0004"}, a, b}
                              << QByteArray("MAC 00-00-00-00-00-02: 3 1");
    QTest::newRow("same PID") << QList<Applicant>{c, a, {u"Echo", c.pid, u"Unknown", u"EEEE0005"}}
                              << QByteArray("PID 33333: 3 1");
    // Both PIDs fall into one group, printed as the newest file gave it.
    QTest::newRow("same PID, one with leading zeros")
        << QList<Applicant>{c, a, {u"Echo", u"0033333", u"Unknown", u"EEEE0005"}}
        << QByteArray("PID 0033333: 3 1");
    // One adapter and one machine, as other tools write them.
    QTest::newRow("same MAC, one in small letters with colons")
        << QList<Applicant>{{u"Delta", u"55555", u"00:00:00:0a:0b:02", u"DDDD0004"},
                            a,
                            {u"Bravo", u"22222", u"00-00-00-0A-0B-02", u"BBBB0002"}}
        << QByteArray("MAC 00-00-00-0A-0B-02: 3 1");
    // The two MACs differ in their last pair, so they are not one adapter.
    QTest::newRow("same MAC a pair apart not grouped")
        << QList<Applicant>{{u"Delta", u"55555", u"00:00:00:0a:0b:03", u"DDDD0004"},
                            {u"Bravo", u"22222", u"00-00-00-0A-0B-02", u"BBBB0002"}}
        << QByteArray("none");
    QTest::newRow("Unknown MAC not grouped")
        << QList<Applicant>{c, {u"Foxtrot", u"66666", u"Unknown", u"FFFF0006"}}
        << QByteArray("none");
    // Machines whose volume serial could not be read: the serial's starting text and its HWID.
    QTest::newRow("HWID of an unread volume serial not grouped")
        << QList<Applicant>{{u"Kilo", u"12121", u"Unknown", u"00000000"},
                            b,
                            {u"Lima", u"13131", u"00-00-00-00-00-0D", u"00000000"}}
        << QByteArray("none");
    QTest::newRow("unread volume serial, same MAC")
        << QList<Applicant>{{u"Kilo", u"12121", b.mac, u"00000000"},
                            {u"Lima", u"13131", u"Unknown", u"00000000"},
                            b}
        << QByteArray("MAC 00-00-00-00-00-02: 3 1");
    // Golf joins Alpha by PID and India by MAC, so 5, 3 and 1 are one group through two keys;
    // Bravo and Hotel share a PID in a second group.
    QTest::newRow("chained through two keys, and a second group")
        << QList<Applicant>{a,
                            b,
                            {u"Golf", u"11111", u"00-00-00-00-00-07", u"GGGG0007"},
                            {u"Hotel", u"22222", u"00-00-00-00-00-08", u"HHHH0008"},
                            {u"India", u"99999", u"00-00-00-00-00-07", u"IIII0009"}}
        << QByteArray("MAC 00-00-00-00-00-07; PID 11111: 5 3 1 | PID 22222: 4 2");
}

// Files with modification times one day apart, the later file the newer.
void MailboxTest::duplicatesGroupApplications()
{
    QFETCH(QList<Applicant>, applicants);
    QFETCH(QByteArray, listing);
    QStringList files;
    QByteArray expected;
    for (qsizetype i = 0; i < applicants.size(); ++i) {
        files << NewPath(QStringLiteral("applicant.bf2"));
        WriteAll(files.last(), FileOf(RecordOf(applicants[i])));
        QFile file(files.last());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // One day apart at 08:00 UTC, so a later applicant's file is newer and listed first within
        // its group.
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 1 + int(i)), QTime(8, 0), Qt::UTC),
                                 QFileDevice::FileModificationTime));
    }
    const Outcome outcome = Run({QStringLiteral("--duplicates")}, files);
    if (listing == "none") {
        // The reader's line when no group is found; it is then the whole expected output.
        expected = "No applications share an HWID, a MAC or a PID.\n";
    }
    for (const QByteArray& group : listing == "none" ? QList<QByteArray>{} : listing.split('|')) {
        const QList<QByteArray> sides = group.trimmed().split(':');
        // The group's number is one more than the groups already in the expected text: 1, then 2.
        expected += (expected.isEmpty() ? "" : "\n") + QByteArray("Group ") +
                    QByteArray::number(expected.count("Group ") + 1) + ": " + sides[0] + "\n";
        for (const QByteArray& number : sides[1].trimmed().split(' ')) {
            // Numbers in the listing are 1-based applicant numbers.
            const int i = number.toInt() - 1;
            const ApplicationRecord record = RecordOf(applicants[i]);
            // The day is built as a single digit after "2026-03-0", which holds for the at most
            // five applicants of these rows.
            expected += "  2026-03-0" + QByteArray::number(i + 1) + " 08:00:00 UTC  " +
                        files[i].toUtf8() + "\n    Nick " +
                        QString::fromStdU16String(record.Nick).toUtf8() + ", PID " +
                        QString::fromStdU16String(record.PID).toUtf8() + ", MAC " +
                        QString::fromStdU16String(record.MAC).toUtf8() + ", HWID " +
                        QString::fromStdU16String(record.HWID).toUtf8() + "\n";
        }
    }
    QCOMPARE(outcome.out, expected);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.exitCode, 0);
}

// Two mailboxes: 43215 and 70707 (same machine) in one, Пётр77 in the other.
void MailboxTest::duplicatesInMailboxNewestFirst()
{
    // 43215 and Пётр77 in the first mailbox, 70707 in the second; 43215 and 70707 share an HWID
    // across mailboxes.
    const QString first = WriteMbox(Messages({0, 1}));
    const QString second = WriteMbox(Messages({4}));
    const Outcome outcome =
        Run({QStringLiteral("--duplicates"), QStringLiteral("--mbox")}, {first, second});
    // 70707 arrived on 6 March, after 43215 on 2 March, so it comes first; Пётр77 shares nothing
    // and is not listed.
    QCOMPARE(outcome.out,
             "Group 1: HWID " + QByteArray::fromStdString(ComputeFingerprint(u"0000ABCD")) +
                 "\n  2026-03-06 10:00:00 UTC  " + second.toUtf8() + "#1 " + sent_[4].name +
                 " 70707.bf2\n    Nick NewNick, PID 70707, MAC Unknown, HWID " +
                 QByteArray::fromStdString(ComputeFingerprint(u"0000ABCD")) +
                 "\n  2026-03-02 10:00:00 UTC  " + first.toUtf8() + "#1 " + sent_[0].name +
                 " 43215.bf2\n    Nick Sniper, PID 43215, MAC 00-0A-FF-10-20-3C, HWID " +
                 QByteArray::fromStdString(ComputeFingerprint(u"0000ABCD")) + "\n");
    QCOMPARE(outcome.exitCode, 0);
}

void MailboxTest::duplicatesAsCsv()
{
    // 43215 and 70707 share an HWID; the message enciphered with another key between them only
    // gives a problem.
    const QString mbox = WriteMbox(Messages({0, 2, 4}));
    const Outcome outcome =
        Run({QStringLiteral("--duplicates"), QStringLiteral("--csv"), QStringLiteral("--mbox")},
            {mbox});
    const QByteArray hwid = QByteArray::fromStdString(ComputeFingerprint(u"0000ABCD"));
    // Each row begins with the group number and shared key, then when it arrived, the message's
    // place and headers, the application's fields and its HWID.
    const auto row = [&](int number, int sent, const QByteArray& time, const QByteArray& rest) {
        return "1,HWID " + hwid + "," + time + "," + mbox.toUtf8() + "#" +
               QByteArray::number(number) + ",\"" + HeaderOf(sent_[sent].message, "Date") + "\"," +
               kFrom + "," + HeaderOf(sent_[sent].message, "Message-ID") + "," + rest + "," + hwid +
               "\r\n";
    };
    // Rows newest first, each ending CR LF; the wrong-key message, #2, has no row.
    QCOMPARE(outcome.out,
             "Group,Shared,Time,Message,Date,From,Message-ID,File,Nick,PID,MAC,HWID\r\n" +
                 row(3, 4, "2026-03-06 10:00:00 UTC", "70707.bf2,NewNick,70707,Unknown") +
                 row(1, 0, "2026-03-02 10:00:00 UTC", "43215.bf2,Sniper,43215,00-0A-FF-10-20-3C"));
    QVERIFY2(outcome.err.contains(" 60001.bf2: not an application file"), outcome.err);
    // The problem on standard error makes exit 1 though the duplicates output is complete.
    QCOMPARE(outcome.exitCode, 1);
}

void MailboxTest::badArgumentsGetExit2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("--mbox without a mailbox")
        << QStringList{"--mbox"} << QByteArray("no file given");
    QTest::newRow("--mbox and --maildir")
        << QStringList{"--mbox", "--maildir", "x"}
        << QByteArray("--maildir cannot be combined with another of --mbox, --maildir");
    QTest::newRow("--duplicates with --check")
        << QStringList{"--duplicates", "--check", "x"}
        << QByteArray("--duplicates combines with --csv only");
    QTest::newRow("--duplicates without files")
        << QStringList{"--duplicates", "--maildir"} << QByteArray("no file given");
    QTest::newRow("--html without its file")
        << QStringList{"--mbox", "x", "--html"} << QByteArray("--html needs a value");
    QTest::newRow("--html with --csv")
        << QStringList{"--csv", "--html", "report.html", "--mbox", "x"}
        << QByteArray("--html cannot be combined with another of --check, --csv, --fingerprint, "
                      "--html");
    QTest::newRow("--html with --duplicates")
        << QStringList{"--duplicates", "--html", "report.html", "x"}
        << QByteArray("--duplicates combines with --csv only");
    QTest::newRow("--banned twice") << QStringList{"--banned", "a", "--banned", "b", "--check", "x"}
                                    << QByteArray("--banned given twice");
    QTest::newRow("--fingerprint with --mbox")
        << QStringList{"--mbox", "--fingerprint", "0000ABCD"}
        << QByteArray("--fingerprint takes one TEXT and no files, mailboxes, key or ban list");
}

void MailboxTest::badArgumentsGetExit2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    // No mailboxes are passed, so nothing is snapshotted; arguments are refused before any
    // reading.
    const Outcome outcome = Run(arguments, {});
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.out, QByteArray());
    // Only the beginning is compared, so the message may go on to name usage.
    QVERIFY2(outcome.err.startsWith("tarvelin-read: " + message), outcome.err);
}

// Each row: the call, on an mbox of 43215 (banned by PID), Пётр77 and 70707 (43215's machine),
// and what it must print, in order: "MBOX" stands for the mbox, @1, @2, @3 for the messages'
// names and @H for their machine's HWID.
void MailboxTest::banListInEveryMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Pieces are looked for in order, each after the end of the one before, so what lies between
    // them is free.
    QTest::addColumn<QByteArray>("out"); // pieces that follow each other, split at '|'
    QTest::addColumn<QByteArray>("err");
    // The reason after the PID in the bans file is repeated in parentheses wherever the finding
    // appears.
    const QByteArray finding = "banned: PID 43215 (cheat on 1 March)";
    const QByteArray problem = "tarvelin-read: MBOX#1 @1 43215.bf2: " + finding + "\n";
    QTest::newRow("--check") << QStringList{"--check"}
                             << "MBOX#1 @1 43215.bf2: " + finding +
                                    "\nMBOX#2 @2 Пётр77.bf2: OK\nMBOX#3 @3 70707.bf2: OK\n"
                             << QByteArray();
    // The header gains a Banned column after Findings; only the banned row fills both, the others
    // leave them empty.
    QTest::newRow("--csv") << QStringList{"--csv"}
                           << ",Findings,Banned\r\n|,160," + finding +
                                  ",PID 43215 (cheat on 1 March)\r\n|,160,,\r\n|,160,,\r\n"
                           << problem;
    // 43215 is banned and shares an HWID with 70707; the ban shows as a line under its entry in
    // the group.
    QTest::newRow("--duplicates")
        << QStringList{"--duplicates"}
        << QByteArray(
               "Group 1: HWID @H\n  2026-03-06 10:00:00 UTC  MBOX#3 @3 70707.bf2\n    Nick "
               "NewNick, PID 70707, MAC Unknown, HWID @H\n  2026-03-02 10:00:00 UTC  MBOX#1 "
               "@1 43215.bf2\n    Nick Sniper, PID 43215, MAC 00-0A-FF-10-20-3C, HWID @H\n    "
               "Banned: PID 43215 (cheat on 1 March)\n")
        << problem;
    QTest::newRow("--duplicates --csv")
        << QStringList{"--duplicates", "--csv"}
        << QByteArray(",HWID,Banned\r\n|,@H,\r\n|,@H,PID 43215 (cheat on 1 March)\r\n") << problem;
    // Printing still prints the banned application's text, while the finding goes to standard
    // error.
    QTest::newRow("printing") << QStringList{} << QByteArray("\nPID=43215\n") << problem;
}

// The ban list's finding in each mode: a line or a column of its own, exit 1.
void MailboxTest::banListInEveryMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const QString bans = NewPath(QStringLiteral("bans.txt"));
    // A comment line, a PID with a reason that 43215 matches, and a PID that matches no message.
    WriteAll(bans, "# the community's bans\nPID 43215 cheat on 1 March\nPID 99999\n");
    const QString mbox = WriteMbox(Messages({0, 1, 4}));
    // The bans option and --mbox follow the row's mode options, and the mbox comes last.
    const Outcome outcome =
        Run(arguments + QStringList{"--banned", bans, QStringLiteral("--mbox")}, {mbox});
    const auto named = [&](QByteArray text) {
        return text.replace("MBOX", mbox.toUtf8())
            .replace("@1", sent_[0].name)
            .replace("@2", sent_[1].name)
            .replace("@3", sent_[4].name)
            .replace("@H", QByteArray::fromStdString(ComputeFingerprint(u"0000ABCD")));
    };
    qsizetype from = 0;
    for (const QByteArray& piece : named(out).split('|')) {
        // Searching from the end of the last match makes the order of the pieces count.
        const qsizetype at = outcome.out.indexOf(piece, from);
        QVERIFY2(at >= 0, piece + " not in " + outcome.out);
        from = at + piece.size();
    }
    QCOMPARE(outcome.err, named(err));
    // A banned application is a finding in every mode, so each exits 1.
    QCOMPARE(outcome.exitCode, 1);
}

void MailboxTest::unusableBanListGetsExit2_data()
{
    QTest::addColumn<QByteArray>("list"); // "missing" for none
    QTest::addColumn<QByteArray>("problem");
    QTest::newRow("malformed line")
        << QByteArray("PID 1\r\nPID 2 ok\r\nMAC 00-0A-FF reason\r\n")
        << QByteArray(
               ":3: MAC \"00-0A-FF\" is not six pairs of hexadecimal digits joined by - or :");
    // No file is written for this row, so reading the list fails.
    QTest::newRow("missing") << QByteArray("missing")
                             << QByteArray(": cannot be read: no such file");
}

// Nothing is read with a list that cannot be used.
void MailboxTest::unusableBanListGetsExit2()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, problem);
    const QString bans = NewPath(QStringLiteral("bans.txt"));
    if (list != "missing") {
        WriteAll(bans, list);
    }
    const QString mbox = WriteMbox(Messages({0}));
    const Outcome outcome =
        Run({QStringLiteral("--check"), QStringLiteral("--banned"), bans, QStringLiteral("--mbox")},
            {mbox});
    // A list that cannot be used stops the run before any mailbox is read: no output, exit 2.
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(outcome.err, "tarvelin-read: " + bans.toUtf8() + problem + "\n");
    QCOMPARE(outcome.exitCode, 2);
}

// Each row: the mailbox, when it stored its one message (for an mbox the "From " line after
// "From ", for a Maildir the file's name in cur/, the file dated 6 March 2026 10:00 UTC), the
// headers above the message's own, its Date, and what --check finds.
void MailboxTest::arrivalIsTheMailSystems_data()
{
    // The mode option; the "From " line after "From " or the Maildir file name; extra headers
    // above the message's own; its Date; and the expected finding or OK.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("envelope");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("finding");
    const QByteArray march2 = "Mon, 02 Mar 2026 10:00:00 +0000";
    const QByteArray year2100 = "Sat, 01 Jan 2100 09:00:00 +0000";
    // The reader's prefix when the Date is more than a day from the arrival it took from a
    // Received line; the time received follows.
    const QByteArray far = "Date more than a day from arrival: 2026-03-02 10:00:00 UTC, received ";
    // The prefix when the Date is more than a day after the time the mailbox stored the message.
    const QByteArray stored = "Date more than a day after the mailbox stored the message: ";
    // The community's server on top; below it the player's own server, or what a sender forged.
    const auto received = [](const QByteArray& top, const QByteArray& below) {
        // Two Received lines: the top one, the community's server, is what the reader trusts; the
        // one below may be forged.
        return "Received: from mx.velmora.example by mail.velmora.example; " + top +
               "\nReceived: from player.example by mx.velmora.example; " + below + "\n";
    };
    const QByteArray takenIn =
        received("Mon, 02 Mar 2026 10:00:05 +0000", "Mon, 02 Mar 2026 10:00:02 +0000");
    // "-" as the sender and a date of 9 March, as a mail client writes a copy; such a line does
    // not date arrival, so the topmost Received must.
    const QByteArray clientCopy = "- Mon Mar  9 18:00:00 2026";
    QTest::newRow("mbox: the From line's date, days after the Date")
        << "--mbox" << kEnvelopeSender + " Fri Mar  6 10:00:00 2026" << QByteArray() << march2
        << QByteArray("OK");
    // The line names no zone: read as UTC, it may be off by as much as UTC+14 is.
    QTest::newRow("mbox: a Date a day and 14 hours after the From line's date")
        << "--mbox" << kEnvelopeSender + " Sat Feb 28 20:00:00 2026" << QByteArray() << march2
        << QByteArray("OK");
    // One second earlier is 1 day, 14 hours and 1 second, just beyond it.
    QTest::newRow("mbox: a Date a day, 14 hours and a second after the From line's date")
        << "--mbox" << kEnvelopeSender + " Sat Feb 28 19:59:59 2026" << QByteArray() << march2
        << stored + "2026-03-02 10:00:00 UTC, stored 2026-02-28 19:59:59 UTC";
    QTest::newRow("mbox: a far-future Date")
        << "--mbox" << kEnvelopeSender + " Fri Mar  6 10:00:00 2026" << QByteArray() << year2100
        << stored + "2100-01-01 09:00:00 UTC, stored 2026-03-06 10:00:00 UTC";
    QTest::newRow("mbox: a mail client's From line after the topmost Received")
        << "--mbox" << clientCopy << takenIn << march2 << QByteArray("OK");
    // A Received of 3 March 10:00:00 is exactly a day after the Date, still within the allowance;
    // the forged Received below is not consulted.
    QTest::newRow("mbox: a Date a day before the topmost Received")
        << "--mbox" << clientCopy
        << received("Tue, 03 Mar 2026 10:00:00 +0000", "Mon, 02 Mar 2026 10:00:00 +0000") << march2
        << QByteArray("OK");
    QTest::newRow("mbox: a Date a day and a second before the topmost Received, a forged one below")
        << "--mbox" << clientCopy
        << received("Tue, 03 Mar 2026 10:00:01 +0000", "Mon, 02 Mar 2026 10:00:00 +0000") << march2
        << far + "2026-03-03 10:00:01 UTC";
    // A Date more than a day after the topmost Received is a finding too, in either direction.
    QTest::newRow("mbox: a Date a day and a second after the topmost Received")
        << "--mbox" << clientCopy
        << received("Sun, 01 Mar 2026 09:59:59 +0000", "Sun, 01 Mar 2026 09:59:58 +0000") << march2
        << far + "2026-03-01 09:59:59 UTC";
    // Without a date on the From line, the topmost Received is the arrival, and 6 March is four
    // days after the Date.
    QTest::newRow("mbox: the topmost Received where the From line has no date")
        << "--mbox" << kEnvelopeSender
        << received("Fri, 06 Mar 2026 10:00:00 +0000", "Mon, 02 Mar 2026 10:00:05 +0000") << march2
        << far + "2026-03-06 10:00:00 UTC";
    QTest::newRow("mbox: the Date alone")
        << "--mbox" << kEnvelopeSender << QByteArray() << march2 << QByteArray("OK");
    // With no arrival to compare, the Date alone is checked only for lying in the future.
    QTest::newRow("mbox: the Date alone, in the future")
        << "--mbox" << kEnvelopeSender << QByteArray() << year2100
        << QByteArray("Date in the future: 2100-01-01 09:00:00 UTC");
    QTest::newRow("Maildir: the seconds the name begins with, days after the Date")
        << "--maildir" << QByteArray("1772791200.M1P1.host:2,S") << QByteArray() << march2
        << QByteArray("OK");
    // Against the file's time of 6 March the Date would do.
    QTest::newRow("Maildir: a Date more than a day after the name's seconds")
        << "--maildir" << QByteArray("1772445605.M1P1.host:2,S") << QByteArray()
        << QByteArray("Wed, 04 Mar 2026 12:00:00 +0000")
        << stored + "2026-03-04 12:00:00 UTC, stored 2026-03-02 10:00:05 UTC";
    // A name without leading seconds leaves the file's time, 6 March 10:00 UTC, as the stored
    // time.
    QTest::newRow("Maildir: the file's time where the name has none")
        << "--maildir" << QByteArray("delivered.host:2,S") << QByteArray() << year2100
        << stored + "2100-01-01 09:00:00 UTC, stored 2026-03-06 10:00:00 UTC";
    QTest::newRow("Maildir: the topmost Received before the name's seconds")
        << "--maildir" << QByteArray("1772445605.M1P1.host:2,S")
        << received("Fri, 06 Mar 2026 10:00:00 +0000", "Mon, 02 Mar 2026 10:00:05 +0000") << march2
        << far + "2026-03-06 10:00:00 UTC";
    // A copy's name and file time are after the Received, as a copy's are, and the Received dates
    // the arrival, within a day of the Date.
    QTest::newRow("Maildir: a copy's name and time after the topmost Received")
        << "--maildir" << QByteArray("1773079200.M1P1.host:2,S") << takenIn << march2
        << QByteArray("OK");
}

// The day an application came in is the day the community's mail system received it; a Date far
// from it, or in the future, is a finding.
void MailboxTest::arrivalIsTheMailSystems()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, envelope);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, finding);
    const QByteArray sound = sent_[0].message;
    // The row's headers go above the message, and only its Date line is changed.
    const QByteArray message =
        headers + QByteArray(sound).replace("Date: " + HeaderOf(sound, "Date"), "Date: " + date);
    QString mailbox = NewPath(QStringLiteral("arrival"));
    if (option == u"--mbox") {
        // One message whose "From " line is exactly the row's envelope.
        WriteAll(mailbox, "From " + envelope + "\n" + message + "\n");
    } else {
        QVERIFY(QDir().mkpath(mailbox + QStringLiteral("/cur")));
        // The envelope is the file's name in cur/, so the reader may read seconds from it or not.
        const QString file = mailbox + QStringLiteral("/cur/") + QString::fromLatin1(envelope);
        WriteAll(file, message);
        QFile dated(file);
        QVERIFY(dated.open(QIODevice::ReadWrite));
        // The file time every Maildir row relies on when the name gives no seconds.
        QVERIFY(dated.setFileTime(QDateTime(QDate(2026, 3, 6), QTime(10, 0), Qt::UTC),
                                  QFileDevice::FileModificationTime));
    }
    const Outcome outcome = Run({QStringLiteral("--check"), option}, {mailbox});
    // The finding is what follows the attachment name, with nothing after it.
    QVERIFY2(outcome.out.endsWith(" 43215.bf2: " + finding + "\n"), outcome.out);
    // Exactly one line, so no problem besides the finding.
    QCOMPARE(outcome.out.count('\n'), 1);
    QCOMPARE(outcome.exitCode, finding == "OK" ? 0 : 1);
}

void MailboxTest::forgedDateLeavesTheDaysAlone_data()
{
    checkNamesEveryMessage_data();
}

// 43215 and Пётр77 as sent on 2 and 3 March, and 70707 that arrived on 6 March with a Date of
// 2100: the finding in every mode, and the report's days those on which they came in.
void MailboxTest::forgedDateLeavesTheDaysAlone()
{
    QFETCH(bool, maildir);
    const QString option = maildir ? QStringLiteral("--maildir") : QStringLiteral("--mbox");
    const QByteArray sound = sent_[4].message;
    // 70707's Date set to 2100, while its arrival, from the Received line and the mailbox, stays 6
    // March.
    const QByteArray forged = QByteArray(sound).replace("Date: " + HeaderOf(sound, "Date"),
                                                        "Date: Sat, 01 Jan 2100 09:00:00 +0000");
    // The arrivals are taken from the sound Dates, 2, 3 and 6 March, and written both into each
    // Received line and into the mbox line or Maildir name.
    const QList<QDateTime> arrivals = {ArrivalOf(sent_[0].message), ArrivalOf(sent_[1].message),
                                       ArrivalOf(sound)};
    const QList<QByteArray> messages = {ReceivedLine(arrivals[0]) + sent_[0].message,
                                        ReceivedLine(arrivals[1]) + sent_[1].message,
                                        ReceivedLine(arrivals[2]) + forged};
    const QString mailbox =
        maildir ? WriteMaildir(messages, arrivals) : WriteMbox(messages, arrivals);
    const QByteArray finding = "Date more than a day from arrival: 2100-01-01 09:00:00 UTC, "
                               "received 2026-03-06 10:00:00 UTC";

    // The forged Date is the only finding, on the last line; the other two are OK.
    const Outcome check = Run({QStringLiteral("--check"), option}, {mailbox});
    QVERIFY2(check.out.endsWith(" 70707.bf2: " + finding + "\n"), check.out);
    QCOMPARE(check.out.count(": OK\n"), 2);
    QCOMPARE(check.exitCode, 1);

    const Outcome csv = Run({QStringLiteral("--csv"), option}, {mailbox});
    // In CSV the finding is quoted because it holds commas.
    QVERIFY2(csv.out.endsWith(",\"" + finding + "\"\r\n"), csv.out);
    QCOMPARE(csv.exitCode, 1);

    const QString report = NewPath(QStringLiteral("report.html"));
    // The HTML report is written to `report`; its findings are in Russian, as the text searched
    // for shows.
    const Outcome html = Run({QStringLiteral("--html"), report, option}, {mailbox});
    QCOMPARE(html.exitCode, 1);
    QVERIFY(
        QString::fromUtf8(ReadAll(report))
            .contains(QStringLiteral("Date расходится с приходом больше чем на сутки: "
                                     "2100-01-01 09:00:00 UTC, получено 2026-03-06 10:00:00 UTC")));
    // Five days from 2 to 6 March with 4 and 5 March at zero: the days come from arrival, so 2100
    // appears nowhere.
    QCOMPARE(ChartDays(report),
             QStringLiteral("2026-03-02: 1 | 2026-03-03: 1 | 2026-03-04: 0 | 2026-03-05: 0 | "
                            "2026-03-06: 1"));
}

void MailboxTest::clientKeptMailboxesDateByTheServer_data()
{
    checkNamesEveryMessage_data();
}

// 43215, Пётр77 and 70707 (43215's machine), taken in by the server on 2, 3 and 6 March and kept
// as a mail client or a copy leaves them: every "From - " line, Maildir name and file time of
// the copy on 9 March. No finding, and each application on the day the server took it in.
void MailboxTest::clientKeptMailboxesDateByTheServer()
{
    QFETCH(bool, maildir);
    // The time of the copy, 9 March 18:00 UTC, three days after the last arrival.
    const QDateTime copied(QDate(2026, 3, 9), QTime(18, 0), Qt::UTC);
    QList<QByteArray> messages;
    for (const int i : {0, 1, 4}) {
        // A Received 5 seconds after each Date is what the server took it in at, so arrival times
        // end in :05.
        messages << ReceivedLine(ArrivalOf(sent_[i].message).addSecs(5)) + sent_[i].message;
    }
    QString mailbox;
    if (maildir) {
        // Every name begins with the copy's seconds, and every file time is set to it below, so
        // neither can date the arrival.
        mailbox = WriteMaildir(messages, {copied, copied, copied});
        QDirIterator file(mailbox, QDir::Files, QDirIterator::Subdirectories);
        while (file.hasNext()) {
            QFile dated(file.next());
            QVERIFY(dated.open(QIODevice::ReadWrite));
            QVERIFY(dated.setFileTime(copied, QFileDevice::FileModificationTime));
        }
    } else {
        mailbox = NewPath(QStringLiteral("client.mbox"));
        QByteArray mbox;
        for (const QByteArray& message : messages) {
            // A mail client's "From - " line, dated by the copy and not by arrival.
            mbox += "From - Mon Mar  9 18:00:00 2026\n" + message + "\n";
        }
        WriteAll(mailbox, mbox);
    }
    const QString option = maildir ? QStringLiteral("--maildir") : QStringLiteral("--mbox");

    const Outcome check = Run({QStringLiteral("--check"), option}, {mailbox});
    QCOMPARE(check.out.count(": OK\n"), 3);
    QCOMPARE(check.out.count('\n'), 3);
    // The Dates are within a day of the Received times, so no finding.
    QCOMPARE(check.exitCode, 0);

    const Outcome duplicates = Run({QStringLiteral("--duplicates"), option}, {mailbox});
    const QList<QByteArray> lines = duplicates.out.split('\n');
    // A group header, two entries of two lines each, and the empty piece after the last newline.
    QCOMPARE(lines.size(), 6);
    // 70707 first with the Received time 6 March 10:00:05, then 43215 with 2 March 10:00:05, and
    // not the copy time.
    QVERIFY2(lines[1].startsWith("  2026-03-06 10:00:05 UTC  "), lines[1]);
    QVERIFY2(lines[3].startsWith("  2026-03-02 10:00:05 UTC  "), lines[3]);
    QCOMPARE(duplicates.exitCode, 0);

    const QString report = NewPath(QStringLiteral("report.html"));
    QCOMPARE(Run({QStringLiteral("--html"), report, option}, {mailbox}).exitCode, 0);
    // The chart puts each application on its Received day, as in forgedDateLeavesTheDaysAlone, not
    // on 9 March.
    QCOMPARE(ChartDays(report),
             QStringLiteral("2026-03-02: 1 | 2026-03-03: 1 | 2026-03-04: 0 | 2026-03-05: 0 | "
                            "2026-03-06: 1"));
}

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(MailboxTest)
#include "test_mailboxes.moc"
