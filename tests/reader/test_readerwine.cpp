// The Windows reader under Wine beside the Linux one, on the same mailboxes under Cyrillic names:
// what each writes must be the same bytes. The messages come from the mailbox benchmark's
// generator. Without the Windows reader the test says it is skipped.
#include "readerprogram.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

constexpr int kMessages = 1000; // the generator's faults begin at message 997
constexpr int kMaildirMessages = 120;
const QString kMbox = QStringLiteral("Заявки/входящие.mbox");
const QString kMaildir = QStringLiteral("Заявки/Почта");
const QString kBanList = QStringLiteral("Заявки/бан-лист.txt");
const QString kReport = QStringLiteral("Заявки/отчёт.html");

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

    // Runs `reader` in the test's folder, so that both readers name the files alike.
    Outcome Run(const ReaderProgram& reader, const QStringList& arguments) const
    {
        QFile::remove(dir_.filePath(kReport));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_CONFIG"),
                           dir_.filePath(QStringLiteral("настройки.ini")));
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
        QVERIFY(WriteAll(dir_.filePath(QStringLiteral("настройки.ini")), {}));
        QCOMPARE(QProcess::execute(qEnvironmentVariable("TARVELIN_BIN_DIR") +
                                       QStringLiteral("/bench-mboxgen"),
                                   {dir_.filePath(kMbox), QString::number(kMessages)}),
                 0);
        QVERIFY(WriteMaildir(ReadAll(dir_.filePath(kMbox))));
        QVERIFY(WriteAll(dir_.filePath(kBanList), "PID 100007 запрещён\nPID 100042\n"));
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
        QCOMPARE(windows.report, linux.report);
        if (arguments.contains(kReport)) {
            QVERIFY(linux.report.contains("Player7"));
        }
    }
};

QTEST_GUILESS_MAIN(ReaderWineTest)
#include "test_readerwine.moc"
