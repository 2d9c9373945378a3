// tarvelin-read --imap fetching from a server that others use and that fails some messages: a real
// Dovecot on loopback where it can be made to (a message file it may not read, a message another
// session expunges between the reader's UID SEARCH and its UID FETCH), and the scripted server
// (scripts/imap_test_server.py) for what Dovecot never says (a tagged NO in the middle of a
// batch, another client's flag changes among the bodies, a slow or stalling answer).
#include "dovecot.h"
#include "reader/sources/imap/mailbox.h"
#include "tests/sourcepath.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>

namespace {

constexpr const char* kPassword = "Secret-7Kq!";
constexpr int kScripted = 12; // messages on the scripted server

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString Bin(const QString& name)
{
    return qEnvironmentVariable("TARVELIN_BIN_DIR") + "/" + name;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QString Settings(const QString& url, const QString& caFile, const QString& extra = {})
{
    return "[Inbox]\nUrl=" + url + "\nPassword=" + kPassword + "\nCaFile=" + caFile + "\n" + extra;
}

// The lines of --check output without what names each message (a path, an mbox place or an
// IMAP URL), which is all that differs between the sources.
QStringList Rows(const QString& out)
{
    static const QRegularExpression place(QStringLiteral("^\\S+ \\("));
    QStringList rows = out.split('\n', Qt::SkipEmptyParts);
    rows.replaceInStrings(place, QStringLiteral("("));
    return rows;
}

// The messages kept in the cache under `root`: the files named by a UID.
QStringList CachedUids(const QString& root)
{
    static const QRegularExpression uid(QStringLiteral("^\\d+$"));
    QStringList uids;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = files.nextFileInfo().fileName();
        if (uid.match(name).hasMatch()) {
            uids.append(name);
        }
    }
    std::sort(uids.begin(), uids.end(),
              [](const QString& a, const QString& b) { return a.toUInt() < b.toUInt(); });
    return uids;
}

// The problem line the reader gives for a message that the server did not deliver.
QString Undelivered(int uid, const QString& how)
{
    return QStringLiteral(";UID=%1: the IMAP server did not deliver this message (UID %1): %2; "
                          "the next run asks for it again")
        .arg(uid)
        .arg(how);
}

// The scripted IMAP server, serving an mbox in one of its scenarios until it is destroyed.
class ScriptedImap
{
public:
    ScriptedImap(const QString& mbox, const QStringList& scenario)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{SourcePath(QStringLiteral("scripts/imap_test_server.py")),
                                   "serve", "--directory", dir_.path(), "--mbox", mbox, "--user",
                                   Dovecot::kUser, "--password", kPassword} +
                           scenario);
        if (process_.waitForStarted() && process_.waitForReadyRead(30000)) {
            port_ = process_.readLine().trimmed().toInt();
        }
    }
    ~ScriptedImap()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    ScriptedImap(const ScriptedImap&) = delete;
    ScriptedImap& operator=(const ScriptedImap&) = delete;

    int port() const { return port_; }
    QString url() const
    {
        return QStringLiteral("imaps://%1@127.0.0.1:%2/INBOX").arg(Dovecot::kUser).arg(port_);
    }
    QString caFile() const { return dir_.filePath("ca.crt"); }
    QString releaseFile() const { return dir_.filePath("release"); }

    // The commands the server received since the last call, without their tags.
    QStringList TakeCommands()
    {
        QFile log(dir_.filePath("commands.log"));
        QStringList commands;
        if (log.open(QIODevice::ReadOnly)) {
            commands = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        const QStringList taken = commands.mid(taken_);
        taken_ = int(commands.size());
        return taken;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    int taken_ = 0;
};

// Relays one client to the server. Once Dovecot's rawlog shows that the client's UID SEARCH has
// come, it runs `between` before it passes on the client's next bytes, its first UID FETCH: what
// another session does between the two.
class SearchWatcher : public QTcpServer
{
public:
    SearchWatcher(int serverPort, const QString& rawlog, std::function<void()> between)
        : serverPort_(serverPort), rawlog_(rawlog), between_(std::move(between)),
          before_(QDir(rawlog).entryList({"*.in"}, QDir::Files))
    {
        listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(this, &QTcpServer::newConnection, this, &SearchWatcher::Relay);
    }

private:
    bool Searched() const
    {
        for (const QString& name : QDir(rawlog_).entryList({"*.in"}, QDir::Files)) {
            QFile log(rawlog_ + "/" + name);
            if (!before_.contains(name) && log.open(QIODevice::ReadOnly) &&
                log.readAll().contains(" UID SEARCH ALL")) {
                return true;
            }
        }
        return false;
    }

    void Relay()
    {
        QTcpSocket* client = nextPendingConnection();
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")),
                              static_cast<quint16>(serverPort_));
        connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
            const QByteArray bytes = client->readAll();
            if (!done_ && Searched()) {
                done_ = true;
                between_();
            }
            server->write(bytes);
        });
        connect(server, &QTcpSocket::readyRead, client,
                [client, server] { client->write(server->readAll()); });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

    int serverPort_;
    QString rawlog_;
    std::function<void()> between_;
    QStringList before_;
    bool done_ = false;
};

// Reads what the program writes on its terminal until `until` has come or it ends.
QByteArray ReadTerminal(int terminal, const QByteArray& until)
{
    QByteArray seen;
    char buffer[4096];
    pollfd ready{terminal, POLLIN, 0};
    while (!seen.contains(until) && poll(&ready, 1, 30000) > 0) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        seen.append(buffer, count);
    }
    return seen;
}

} // namespace

class TestImapFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void flagChangesAreNoMessages();
    void refusedInBatch();
    void batchBoundedByBytes();
    void silenceNotLength();
    void keptAsItArrives();
    void unreadableOnServer();
    void expungedBetweenSearchAndFetch();

private:
    Outcome Read(const QStringList& arguments, const QString& settings);
    Outcome ReadScripted(ScriptedImap& server, const QString& extra = {});

    QTemporaryDir work_;
    QString mbox_;
    QString cache_;
    std::unique_ptr<Dovecot> dovecot_;
};

void TestImapFetch::initTestCase()
{
    QVERIFY(work_.isValid());
    mbox_ = work_.filePath("scripted.mbox");
    QCOMPARE(QProcess::execute(Bin("bench-mboxgen"), {mbox_, QString::number(kScripted)}), 0);
    const QString dovecotMbox = work_.filePath("dovecot.mbox");
    QCOMPARE(QProcess::execute(Bin("bench-mboxgen"), {dovecotMbox, "40"}), 0);
    dovecot_ = std::make_unique<Dovecot>(dovecotMbox, 0);
    QVERIFY2(dovecot_->failure().isEmpty(), qPrintable(dovecot_->failure()));
    cache_ = work_.filePath("cache");
    // The generator enciphers with the built-in key: settings without [ApplicationFile] keep it.
    QVERIFY(WriteFile(work_.filePath("none.ini"), {}));
}

void TestImapFetch::init()
{
    QDir(cache_).removeRecursively();
}

Outcome TestImapFetch::Read(const QStringList& arguments, const QString& settings)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARVELIN_CONFIG", settings);
    environment.insert("XDG_CACHE_HOME", cache_);
    environment.insert("HOME", work_.filePath("home"));
    process.setProcessEnvironment(environment);
    // The event loop runs while the reader does: the test's own relay answers it.
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    process.start(Bin("tarvelin-read"), arguments);
    loop.exec();
    process.waitForFinished(1000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Outcome TestImapFetch::ReadScripted(ScriptedImap& server, const QString& extra)
{
    const QString settings = work_.filePath("scripted.ini");
    if (!WriteFile(settings, Settings(server.url(), server.caFile(), extra).toUtf8())) {
        return {};
    }
    return Read({"--check", "--imap", server.url()}, settings);
}

void TestImapFetch::flagChangesAreNoMessages()
{
    const Outcome local = Read({"--check", "--mbox", mbox_}, work_.filePath("none.ini"));
    QCOMPARE(local.exitCode, 0);
    QCOMPARE(Rows(local.out).size(), kScripted);
    ScriptedImap server(mbox_, {"--scenario", "flags"});
    QVERIFY(server.port() > 0);
    // Before each body the flags of that very message with its UID, after it flags alone and
    // those of the last message: none of them is a message, nor a size.
    const Outcome remote = ReadScripted(server);
    QCOMPARE(remote.exitCode, 0);
    QCOMPARE(remote.err, QString());
    QCOMPARE(Rows(remote.out), Rows(local.out));
    QCOMPARE(
        server.TakeCommands(),
        QStringList({"LOGIN", "EXAMINE INBOX", "UID SEARCH ALL", "UID FETCH 1:12 (UID RFC822.SIZE)",
                     "UID FETCH 1:12 (UID INTERNALDATE BODY.PEEK[])", "LOGOUT"}));
    QCOMPARE(CachedUids(cache_).size(), kScripted);
    // What the cache kept is what the next run reads.
    const Outcome warm = ReadScripted(server);
    QCOMPARE(Rows(warm.out), Rows(local.out));
    QVERIFY(!server.TakeCommands().join('\n').contains("UID FETCH"));
}

void TestImapFetch::refusedInBatch()
{
    const Outcome local = Read({"--check", "--mbox", mbox_}, work_.filePath("none.ini"));
    ScriptedImap server(mbox_, {"--scenario", "refuse", "--uid", "5"});
    QVERIFY(server.port() > 0);
    const Outcome remote = ReadScripted(server);
    // Every other message is read; the one refused is a problem, and so the exit status 1.
    QCOMPARE(remote.exitCode, 1);
    const QStringList rows = Rows(remote.out);
    QCOMPARE(rows.size(), kScripted);
    const QString refused =
        Undelivered(5, "it answered \"NO [UNAVAILABLE] message 5 cannot be read now\"");
    QCOMPARE(remote.out.split('\n')[4], server.url() + ";UIDVALIDITY=1700000000/" + refused);
    QStringList expected = Rows(local.out);
    expected[4] = rows[4];
    QCOMPARE(rows, expected);
    // The batch up to the refusal, the refused message alone, the rest of the batch.
    const QString bodies = QStringLiteral(" (UID INTERNALDATE BODY.PEEK[])");
    QCOMPARE(server.TakeCommands().filter("UID FETCH"),
             QStringList({"UID FETCH 1:12 (UID RFC822.SIZE)", "UID FETCH 1:12" + bodies,
                          "UID FETCH 5" + bodies, "UID FETCH 6:12" + bodies}));
    QCOMPARE(CachedUids(cache_),
             QStringList({"1", "2", "3", "4", "6", "7", "8", "9", "10", "11", "12"}));
    // The next run asks for that one again, and only for it.
    const Outcome again = ReadScripted(server);
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.out, remote.out);
    QCOMPARE(server.TakeCommands().filter("UID FETCH"), QStringList({"UID FETCH 5" + bodies}));
}

void TestImapFetch::batchBoundedByBytes()
{
    // Five messages of two fifths of the byte bound each: two to a batch.
    const QString mbox = work_.filePath("large.mbox");
    QByteArray text;
    const QByteArray line = QByteArray(78, 'x') + "\n";
    for (int number = 1; number <= 5; ++number) {
        text += "From registration@velmora.example Thu Jan  1 10:00:0" +
                QByteArray::number(number) +
                " 2026\nFrom: <player@velmora.example>\nMessage-ID: "
                "<large-" +
                QByteArray::number(number) + "@velmora.example>\nSubject: large\n\n";
        for (std::uint64_t size = 0; size < tarvelin::kImapBatchBytes * 2 / 5 - 200; size += 80) {
            text += line;
        }
        text += "\n";
    }
    QVERIFY(WriteFile(mbox, text));
    ScriptedImap server(mbox, {});
    QVERIFY(server.port() > 0);
    const Outcome remote = ReadScripted(server);
    QCOMPARE(remote.exitCode, 1); // no .bf2 attachment in any
    QCOMPARE(Rows(remote.out).size(), 5);
    const QString bodies = QStringLiteral(" (UID INTERNALDATE BODY.PEEK[])");
    QCOMPARE(server.TakeCommands().filter("UID FETCH"),
             QStringList({"UID FETCH 1:5 (UID RFC822.SIZE)", "UID FETCH 1:2" + bodies,
                          "UID FETCH 3:4" + bodies, "UID FETCH 5" + bodies}));
}

void TestImapFetch::silenceNotLength()
{
    const QString oneSecond = QStringLiteral("TimeoutSeconds=1\n");
    {
        // A third of a second before each body: the batch takes four, never one of silence.
        ScriptedImap slow(mbox_, {"--scenario", "slow", "--pause", "0.33"});
        QVERIFY(slow.port() > 0);
        const Outcome outcome = ReadScripted(slow, oneSecond);
        QCOMPARE(outcome.err, QString());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(Rows(outcome.out).size(), kScripted);
    }
    QDir(cache_).removeRecursively();
    // Three seconds of silence after the third body: those three are kept.
    ScriptedImap stall(mbox_, {"--scenario", "stall", "--uid", "3", "--pause", "3"});
    QVERIFY(stall.port() > 0);
    const Outcome outcome = ReadScripted(stall, oneSecond);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(stall.port());
    QCOMPARE(outcome.exitCode, 7);
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.err,
             QStringLiteral("tarvelin-read: the IMAP server %1 did not answer within 1 s ([Inbox] "
                            "TimeoutSeconds) after 3 of %2 new messages; the 3 that arrived whole "
                            "are kept for the next run, and no result is given\n"
                            "tarvelin-read: IMAP-сервер %1 не ответил за 1 с ([Inbox] "
                            "TimeoutSeconds) после 3 из %2 новых писем; 3 полученных целиком "
                            "сохранены для следующего запуска, результата нет\n")
                 .arg(server)
                 .arg(kScripted));
    QCOMPARE(CachedUids(cache_), QStringList({"1", "2", "3"}));
}

void TestImapFetch::keptAsItArrives()
{
    // The server holds its answer after the third body until the test has looked.
    ScriptedImap server(mbox_, {"--scenario", "hold", "--uid", "3"});
    QVERIFY(server.port() > 0);
    const QString settings = work_.filePath("hold.ini");
    QVERIFY(WriteFile(settings, Settings(server.url(), server.caFile()).toUtf8()));
    const QByteArray program = QFile::encodeName(Bin("tarvelin-read"));
    const QByteArray url = server.url().toUtf8();
    const QByteArray config = QFile::encodeName(settings);
    const QByteArray cache = QFile::encodeName(cache_);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    if (child == 0) {
        setenv("TARVELIN_CONFIG", config.constData(), 1);
        setenv("XDG_CACHE_HOME", cache.constData(), 1);
        setenv("HOME", "/nonexistent", 1);
        execl(program.constData(), program.constData(), "--check", "--imap", url.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The progress moves with each message, and each is in the cache once it has come.
    const QByteArray third = QStringLiteral("fetched 3 of %1 messages").arg(kScripted).toUtf8();
    const QByteArray held = ReadTerminal(terminal, third);
    const QStringList cached = CachedUids(cache_);
    QVERIFY(WriteFile(server.releaseFile(), {}));
    const QByteArray rest = ReadTerminal(terminal, "\xff never");
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    close(terminal);
    QVERIFY2(held.contains("fetched 1 of ") && held.contains("fetched 2 of ") &&
                 held.endsWith(third),
             held.constData());
    QCOMPARE(cached, QStringList({"1", "2", "3"}));
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(rest.contains(QStringLiteral("fetched %1 of %1 messages").arg(kScripted).toUtf8()));
    QCOMPARE(rest.count(";UID="), kScripted);
}

void TestImapFetch::unreadableOnServer()
{
    const QString maildir = dovecot_->maildir();
    const QString settings = work_.filePath("dovecot.ini");
    QVERIFY(WriteFile(settings, Settings(dovecot_->Url(), dovecot_->caFile()).toUtf8()));
    const QStringList local = Rows(Read({"--check", "--maildir", maildir}, settings).out);
    QCOMPARE(local.size(), 40);
    // A message file that Dovecot's mail process may not read; it says so with a BYE.
    const QStringList names = QDir(maildir + "/cur").entryList(QDir::Files, QDir::Name);
    const QString locked = maildir + "/cur/" + names[17];
    QVERIFY(QFile::setPermissions(locked, {}));
    dovecot_->TakeCommands();
    const Outcome remote = Read({"--check", "--imap", dovecot_->Url()}, settings);
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(remote.exitCode, 1);
    const QStringList lines = remote.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 40);
    const QRegularExpression bye(QStringLiteral(
        "^imaps://\\S+;UIDVALIDITY=\\d+/;UID=(\\d+): the IMAP server did not deliver this message "
        "\\(UID \\1\\): it said \"BYE FETCH failed: Internal error occurred\\. Refer to server "
        "log for more information\\. \\[[^]]+\\]\" and closed the connection; the next run asks "
        "for it again$"));
    const QStringList failed = lines.filter(bye);
    QCOMPARE(failed.size(), 1);
    const int at = int(lines.indexOf(failed.first()));
    const QString uid = bye.match(failed.first()).captured(1);
    // Every other message is read as the Maildir has it.
    QStringList expected = local;
    expected[at] = Rows(failed.first()).first();
    QCOMPARE(Rows(remote.out), expected);
    QVERIFY(!CachedUids(cache_).contains(uid));
    QCOMPARE(CachedUids(cache_).size(), 39);
    // Readable again, it is the one message the next run fetches.
    dovecot_->TakeCommands();
    const Outcome mended = Read({"--check", "--imap", dovecot_->Url()}, settings);
    QCOMPARE(Rows(mended.out), local);
    QStringList fetches = dovecot_->TakeCommands().filter(QRegularExpression("^UID FETCH"));
    QCOMPARE(fetches, QStringList({"UID FETCH " + uid + " (UID INTERNALDATE BODY.PEEK[])"}));
}

void TestImapFetch::expungedBetweenSearchAndFetch()
{
    const QString maildir = dovecot_->maildir();
    const QString settings = work_.filePath("dovecot.ini");
    const QString top = QDir::cleanPath(maildir + "/../..");
    const QStringList before = Rows(Read({"--check", "--maildir", maildir}, settings).out);
    // Another session expunges UID 7 once the reader has listed the folder.
    SearchWatcher watcher(dovecot_->imapsPort(), top + "/rawlog", [&] {
        QProcess::execute(QStringLiteral("doveadm"),
                          {"-c", top + "/dovecot.conf", "expunge", "-u", Dovecot::kUser, "mailbox",
                           "INBOX", "uid", "7"});
    });
    const QString url = QStringLiteral("imaps://%1@127.0.0.1:%2/INBOX")
                            .arg(Dovecot::kUser)
                            .arg(watcher.serverPort());
    const QString relayed = work_.filePath("relayed.ini");
    QVERIFY(WriteFile(relayed, Settings(url, dovecot_->caFile()).toUtf8()));
    const Outcome remote = Read({"--check", "--imap", url}, relayed);
    QCOMPARE(remote.exitCode, 1);
    const QStringList lines = remote.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 40);
    const QRegularExpression gone(QStringLiteral(
        "^imaps://\\S+;UIDVALIDITY=\\d+/;UID=7: the IMAP server did not deliver this message "
        "\\(UID 7\\): it answered \"OK .*\" without it: the message left the folder after the "
        "reader listed it; the next run asks for it again$"));
    QVERIFY2(gone.match(lines[6]).hasMatch(), qPrintable(lines[6]));
    QStringList expected = before;
    expected[6] = Rows(lines[6]).first();
    QCOMPARE(Rows(remote.out), expected);
    // The next run lists the folder without it.
    const Outcome after = Read({"--check", "--imap", url}, relayed);
    QCOMPARE(Rows(after.out), Rows(Read({"--check", "--maildir", maildir}, settings).out));
    QCOMPARE(Rows(after.out).size(), 39);
}

QTEST_GUILESS_MAIN(TestImapFetch)
#include "test_imapfetch.moc"
