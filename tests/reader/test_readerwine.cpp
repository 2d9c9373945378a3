// The Windows reader under Wine beside the Linux one, on the same mailboxes under Cyrillic names
// and the same Dovecot: what each writes must be the same bytes. The messages come from the
// mailbox benchmark's generator. Without the Windows reader the test says it is skipped.
#include "dovecot.h"
#include "readerprogram.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tarvelin;

namespace {

constexpr int kMessages = 1000; // the generator's faults begin at message 997
constexpr int kMaildirMessages = 120;
const QString kMbox = QStringLiteral("Заявки/входящие.mbox");
const QString kMaildir = QStringLiteral("Заявки/Почта");
const QString kBanList = QStringLiteral("Заявки/бан-лист.txt");
const QString kReport = QStringLiteral("Заявки/отчёт.html");
const QString kNoSettings = QStringLiteral("настройки.ini");
constexpr int kWrongCertificate = 4; // the reader's status for a server it does not trust

struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray report;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report without the minute it was written in, which two runs need not share.
QByteArray WithoutTimeWritten(QByteArray report)
{
    static const QRegularExpression written(QStringLiteral("<li>Составлен [0-9: -]+ UTC</li>"));
    QString page = QString::fromUtf8(report);
    const QRegularExpressionMatch match = written.match(page);
    if (!match.hasMatch()) {
        return report;
    }
    return page.remove(match.capturedStart(), match.capturedLength()).toUtf8();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class ReaderWineTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    ReaderProgram windows_{qEnvironmentVariable("TARVELIN_WINDOWS_READER")};
    std::unique_ptr<Dovecot> dovecot_;

    // Runs `reader` in the test's folder, so that both readers name the files alike, with the
    // settings file `settings` (the test's empty one by default).
    Outcome Run(const ReaderProgram& reader, const QStringList& arguments,
                const QString& settings = {}) const
    {
        QFile::remove(dir_.filePath(kReport));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_CONFIG"),
                           settings.isEmpty() ? dir_.filePath(kNoSettings) : settings);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir_.path());
        reader.start(process, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            return {};
        }
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError(),
                ReadAll(dir_.filePath(kReport))};
    }

    // The first messages of the mbox as a Maildir's files in cur/, each under its time.
    bool WriteMaildir(const QByteArray& mbox) const
    {
        const QString cur = dir_.filePath(kMaildir + QStringLiteral("/cur"));
        if (!QDir().mkpath(cur) || !QDir().mkpath(dir_.filePath(kMaildir + "/new"))) {
            return false;
        }
        const QList<QByteArray> messages = mbox.split('\n');
        QByteArray message;
        int count = 0;
        const auto flush = [&] {
            const QString name = QStringLiteral("%1/%2.M%3P1.сервер:2,S")
                                     .arg(cur)
                                     .arg(1772000000 + count * 60)
                                     .arg(count);
            ++count;
            return WriteAll(name, message);
        };
        for (const QByteArray& line : messages) {
            if (line.startsWith("From ") && !message.isEmpty()) {
                if (!flush() || count == kMaildirMessages) {
                    return count == kMaildirMessages;
                }
                message.clear();
            } else if (!line.startsWith("From ")) {
                message += line + '\n';
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (!windows_.underWine() || !QFile::exists(windows_.file())) {
            QSKIP(qPrintable(QStringLiteral("no Windows reader at %1: scripts/build-windows.sh "
                                            "tarvelin-read makes it")
                                 .arg(windows_.file())));
        }
        QVERIFY(dir_.isValid());
        QVERIFY(windows_.prepare(dir_.path()));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("Заявки")));
        QVERIFY(WriteAll(dir_.filePath(kNoSettings), {}));
        QCOMPARE(QProcess::execute(qEnvironmentVariable("TARVELIN_BIN_DIR") +
                                       QStringLiteral("/bench-mboxgen"),
                                   {dir_.filePath(kMbox), QString::number(kMessages)}),
                 0);
        QVERIFY(WriteMaildir(ReadAll(dir_.filePath(kMbox))));
        QVERIFY(WriteAll(dir_.filePath(kBanList), "PID 100007 запрещён\nPID 100042\n"));
        dovecot_ = std::make_unique<Dovecot>(dir_.filePath(kMbox), 0);
        QVERIFY2(dovecot_->failure().isEmpty(), qPrintable(dovecot_->failure()));
    }

    // Both readers on the server at `url` with `caFile` vouching for it (none: the system's
    // store) and `password`, once the settings say so.
    std::pair<Outcome, Outcome> ReadServer(const QString& url, const QString& caFile,
                                           const QString& password = Dovecot::kPassword) const
    {
        const QByteArray settings =
            "[Inbox]\nUrl=" + url.toUtf8() + "\nPassword=" + password.toUtf8() +
            (caFile.isEmpty() ? QByteArray() : "\nCaFile=" + caFile.toUtf8()) + "\n";
        // A file that holds a password is its owner's alone, or the reader refuses it: on
        // Linux by its permissions, on Windows in the user's own folder.
        const QString file = windows_.profileFolder() + QStringLiteral("/сервер.ini");
        if (!WriteAll(file, settings) ||
            !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner)) {
            return {};
        }
        const QStringList arguments{"--csv", "--no-cache", "--imap", url};
        return {Run(ReaderProgram({}), arguments, file),
                Run(windows_, arguments, windows_.profileFolderOnWindows() + "/сервер.ini")};
    }

    QString StartTlsUrl() const
    {
        return QStringLiteral("imap://%1@127.0.0.1:%2/INBOX")
            .arg(Dovecot::kUser)
            .arg(dovecot_->imapPort());
    }

    void listsAsTheLinuxReaderDoes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstPlace"); // where the listing starts, so it is no empty one
        QTest::newRow("mbox as CSV")
            << QStringList{"--csv", "--mbox", kMbox} << kMbox + QStringLiteral("#1,");
        QTest::newRow("Maildir as CSV")
            << QStringList{"--csv", "--maildir", kMaildir}
            << kMaildir + QStringLiteral("/cur/1772000000.M0P1.сервер:2,S");
        QTest::newRow("mbox checked against a ban list")
            << QStringList{"--check", "--banned", kBanList, "--mbox", kMbox}
            << kMbox + QStringLiteral("#1 (");
        QTest::newRow("Maildir's duplicates as CSV")
            << QStringList{"--duplicates", "--csv", "--maildir", kMaildir} << kMaildir;
        QTest::newRow("report of the mbox")
            << QStringList{"--html", kReport, "--banned", kBanList, "--mbox", kMbox} << QString();
    }

    void listsAsTheLinuxReaderDoes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstPlace);
        const Outcome linux = Run(ReaderProgram({}), arguments);
        const Outcome windows = Run(windows_, arguments);
        QVERIFY2(linux.exitCode == 0 || linux.exitCode == 1, linux.err);
        QVERIFY2(linux.out.contains(firstPlace.toUtf8()), linux.out.left(2000));
        QCOMPARE(windows.exitCode, linux.exitCode);
        QCOMPARE(windows.out, linux.out);
        QCOMPARE(windows.err, linux.err);
        QCOMPARE(WithoutTimeWritten(windows.report), WithoutTimeWritten(linux.report));
        if (arguments.contains(kReport)) {
            QVERIFY(linux.report.contains("Player7"));
            QVERIFY(WithoutTimeWritten(linux.report) != linux.report);
        }
    }

    // TLS through the SDK's OpenSSL, the chain and the host checked before the login.
    void readsAServerAsTheLinuxReaderDoes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("implicit TLS") << dovecot_->Url();
        QTest::newRow("STARTTLS") << StartTlsUrl();
    }

    void readsAServerAsTheLinuxReaderDoes()
    {
        QFETCH(QString, url);
        const auto [linux, windows] = ReadServer(url, dovecot_->caFile());
        QVERIFY2(linux.exitCode == 1, linux.err); // the generator's faulty messages
        QVERIFY2(linux.out.contains(",Player7,"), linux.err);
        QVERIFY2(windows.exitCode == linux.exitCode, windows.err);
        QCOMPARE(windows.out, linux.out);
        QCOMPARE(windows.err, linux.err);
    }

    void refusesAServerAsTheLinuxReaderDoes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("wrong password")
            << dovecot_->Url() << dovecot_->caFile() << QStringLiteral("Wrong-9Zx?") << 3;
        QTest::newRow("a CA that signed another certificate")
            << dovecot_->Url() << dovecot_->otherCaFile() << QString(Dovecot::kPassword)
            << kWrongCertificate;
        QTest::newRow("another host's certificate")
            << dovecot_->Url(QStringLiteral("127.0.0.2")) << dovecot_->caFile()
            << QString(Dovecot::kPassword) << kWrongCertificate;
        QTest::newRow("STARTTLS, a CA that signed another certificate")
            << StartTlsUrl() << dovecot_->otherCaFile() << QString(Dovecot::kPassword)
            << kWrongCertificate;
    }

    void refusesAServerAsTheLinuxReaderDoes()
    {
        QFETCH(QString, url);
        QFETCH(QString, caFile);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        const auto [linux, windows] = ReadServer(url, caFile, password);
        QVERIFY2(linux.exitCode == exitCode, linux.err);
        QVERIFY(linux.out.isEmpty());
        QCOMPARE(windows.exitCode, linux.exitCode);
        QCOMPARE(windows.out, linux.out);
        QCOMPARE(windows.err, linux.err);
    }

    // Outside the user's own folder other users may read the file: its password is not used,
    // and Windows' words say where it belongs.
    void passwordOutsideOwnFolderIsRefused()
    {
        const QString file = dir_.filePath(QStringLiteral("Заявки/сервер.ini"));
        QVERIFY(WriteAll(file, "[Inbox]\nUrl=" + dovecot_->Url().toUtf8() +
                                   "\nPassword=" + Dovecot::kPassword + "\n"));
        const Outcome windows =
            Run(windows_, {"--csv", "--no-cache", "--imap", dovecot_->Url()}, file);
        QCOMPARE(windows.exitCode, 9);
        QCOMPARE(QString::fromUtf8(windows.err),
                 "tarvelin-read: " + file +
                     " lies outside your own folder (%USERPROFILE%), where other users may read "
                     "it, so its password is not used\ntarvelin-read: файл " +
                     file +
                     " лежит вне вашей собственной папки (%USERPROFILE%), и его могут прочитать "
                     "другие пользователи, поэтому пароль из него не используется\n");
    }

    // Without [Inbox] CaFile the Windows reader asks Windows' own store, which holds Debian's
    // roots under Wine and not the test's CA: refused, with where a missing root can be named.
    void asksWindowsStoreWithoutCaFile()
    {
        const auto [linux, windows] = ReadServer(dovecot_->Url(), {});
        QCOMPARE(linux.exitCode, kWrongCertificate);
        QCOMPARE(windows.exitCode, kWrongCertificate);
        const QString server = QStringLiteral("127.0.0.1:%1").arg(dovecot_->imapsPort());
        QCOMPARE(QString::fromUtf8(windows.err),
                 "tarvelin-read: the certificate of the IMAP server " + server +
                     " does not verify: unable to get local issuer certificate; Windows may not "
                     "hold the root certificate that vouches for the server yet: [Inbox] CaFile "
                     "can name it\ntarvelin-read: сертификат IMAP-сервера " +
                     server +
                     " не проходит проверку: unable to get local issuer certificate; возможно, в "
                     "Windows ещё нет корневого сертификата, которым заверен сервер: его можно "
                     "указать в [Inbox] CaFile\n");
    }
};

QTEST_GUILESS_MAIN(ReaderWineTest)
#include "test_readerwine.moc"
