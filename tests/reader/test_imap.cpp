// tarvelin-read --imap against a real Dovecot on loopback: every mode gives the rows it gives over
// the same Maildir read locally, the server's messages and flags stay as they were, a second run
// fetches only what is new, and each fault ends the run with its message and exit status.
#include "application/settings.h"
#include "dovecot.h"
#include "reader/sources/imap/cache.h"
#include "reader/sources/imap/foldername.h"
#include "reader/sources/imap/login.h"
#include "reader/sources/imap/mailbox.h"
#include "reader/sources/imap/url.h"
#include "reader/text/filenames.h"

#include <QDateTime>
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
#include <csignal>
#include <limits>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

using namespace tarvelin;

namespace {

constexpr int kBatch = int(kImapBatch);
constexpr int kMessages = 2 * kBatch + 200; // three batches: two whole, one of 200
constexpr const char* kWrongPassword = "Secret-7Kq?";

// The command that fetches the messages of UIDs first to last, as the reader sends it.
QString FetchCommand(int first, int last)
{
    const QString uids =
        first == last ? QString::number(first) : QStringLiteral("%1:%2").arg(first).arg(last);
    return QStringLiteral("UID FETCH %1 (UID INTERNALDATE BODY.PEEK[])").arg(uids);
}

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

// Writes a file only its owner may read, as the password in a settings file must be.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner) &&
           file.write(bytes) == bytes.size();
}

// The message files and their names (which hold their Maildir flags).
QStringList MaildirNames(const QString& maildir)
{
    QStringList names;
    for (const char* sub : {"cur", "new"}) {
        for (const QString& name : QDir(maildir + "/" + sub).entryList(QDir::Files)) {
            names.append(QString(sub) + "/" + name);
        }
    }
    names.sort();
    return names;
}

// Relays one client to the server and, once `limit` bytes have come from the server, cuts both
// off (a connection that dies in the middle of a fetch) or, with `hold`, relays nothing more (a
// server gone silent).
class CuttingProxy : public QTcpServer
{
public:
    CuttingProxy(int serverPort, qint64 limit, bool hold = false)
        : serverPort_(serverPort), limit_(limit), hold_(hold)
    {
        listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(this, &QTcpServer::newConnection, this, &CuttingProxy::Relay);
    }

    // Relays what comes next in full.
    void Mend() { limit_ = std::numeric_limits<qint64>::max(); }

private:
    void Relay()
    {
        QTcpSocket* client = nextPendingConnection();
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")),
                              static_cast<quint16>(serverPort_));
        connect(client, &QTcpSocket::readyRead, server,
                [client, server] { server->write(client->readAll()); });
        connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            const QByteArray bytes =
                server->read(std::min(limit_ - relayed_, server->bytesAvailable()));
            relayed_ += bytes.size();
            client->write(bytes);
            if (relayed_ >= limit_ && !hold_) {
                client->flush();
                client->abort();
                server->abort();
            }
        });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::abort);
    }

    int serverPort_;
    qint64 limit_;
    bool hold_;
    qint64 relayed_ = 0;
};

// How a run of the reader is started.
struct Run
{
    QString settings; // inbox.ini when empty
    QString home;     // work/home when empty
    // Under root: without root's power to read files whatever their modes, as an
    // administrator runs it.
    bool asAdministrator = false;
};

} // namespace

class TestImap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void urls_data();
    void urls();
    void netrc_data();
    void netrc();
    void inboxSettings();
    void passwordNotShown_data();
    void passwordNotShown();
    void sharedSettingsPassword_data();
    void sharedSettingsPassword();
    void connectionFor_data();
    void connectionFor();
    void cacheByAccount();
    void userFromSettings_data();
    void userFromSettings();
    void sameRowsAsMaildir_data();
    void sameRowsAsMaildir();
    void serverUnchanged();
    void incremental();
    void newUidValidity();
    void noCache();
    void noCacheLeavesNothing_data();
    void noCacheLeavesNothing();
    void cachePrivate();
    void spoiltCacheFile_data();
    void spoiltCacheFile();
    void waitsForAnotherRun();
    void twoRunsAtOnce();
    void startTls();
    void faults_data();
    void faults();
    void cutMidFetch();
    void timeOut();
    void netrcPassword();
    void terminalPassword();
    void folderNames_data();
    void folderNames();
    void folderOutsideAscii();
    void folderLocked();
    void migratedFolderKeepsArrival();

private:
    void Start(QProcess& process, const QStringList& arguments, const Run& run = Run());
    Outcome Read(const QStringList& arguments, const QString& settings = {},
                 const QString& home = {});
    Outcome Read(const QStringList& arguments, const Run& run);
    QString CacheRoot() const { return cache_ + "/tarvelin/imap"; }
    QString CachedMessage(int uid) const;
    ImapConnection Connection() const;
    QString Settings(const QString& url, const QString& password, const QString& extra = {}) const;
    static QString Normalised(QString text);
    void AddMessage(qint64 time, const QByteArray& messageId);
    void CopyFolder(const QString& stored, int count);
    QStringList Fetches();

    QTemporaryDir work_;
    std::unique_ptr<Dovecot> dovecot_;
    QString cache_;
};

void TestImap::initTestCase()
{
    QVERIFY(work_.isValid());
    QVERIFY(QDir(work_.path()).mkdir("tmp"));
    const QString mbox = work_.filePath("fixture.mbox");
    QCOMPARE(QProcess::execute(Bin("bench-mboxgen"), {mbox, QString::number(kMessages)}), 0);
    dovecot_ = std::make_unique<Dovecot>(mbox, 10);
    QVERIFY2(dovecot_->failure().isEmpty(), qPrintable(dovecot_->failure()));
    cache_ = work_.filePath("cache");
    // The generator enciphers with the built-in key; settings that name only [Inbox] keep it.
    QVERIFY(WriteFile(work_.filePath("inbox.ini"),
                      Settings(dovecot_->Url(), Dovecot::kPassword).toUtf8()));
}

QString TestImap::Settings(const QString& url, const QString& password, const QString& extra) const
{
    return "[Inbox]\nUrl=" + url + "\nPassword=" + password + "\nCaFile=" + dovecot_->caFile() +
           "\n" + extra;
}

void TestImap::Start(QProcess& process, const QStringList& arguments, const Run& run)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARVELIN_CONFIG",
                       run.settings.isEmpty() ? work_.filePath("inbox.ini") : run.settings);
    environment.insert("XDG_CACHE_HOME", cache_);
    environment.insert("HOME", run.home.isEmpty() ? work_.filePath("home") : run.home);
    environment.insert("TMPDIR", work_.filePath("tmp"));
    process.setProcessEnvironment(environment);
    if (run.asAdministrator) {
        process.setChildProcessModifier([] {
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        });
    }
    process.start(Bin("tarvelin-read"), arguments);
}

Outcome TestImap::Read(const QStringList& arguments, const QString& settings, const QString& home)
{
    return Read(arguments, Run{settings, home, false});
}

Outcome TestImap::Read(const QStringList& arguments, const Run& run)
{
    QProcess process;
    // The event loop runs while the reader does: the test's own peers answer it.
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    Start(process, arguments, run);
    loop.exec();
    process.waitForFinished(1000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The file that keeps the message of `uid`; empty when there is none.
QString TestImap::CachedMessage(int uid) const
{
    QDirIterator files(CacheRoot(), {QString::number(uid)}, QDir::Files | QDir::System,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

// The test Dovecot's folder as the reader logs in to it.
ImapConnection TestImap::Connection() const
{
    return {*ParseImapUrl(dovecot_->Url().toStdString()), Dovecot::kUser, Dovecot::kPassword,
            dovecot_->caFile().toStdString(), 60};
}

// Output with each message's name, a Maildir path or an IMAP URL, put as MESSAGE.
QString TestImap::Normalised(QString text)
{
    static const QRegularExpression names(QStringLiteral(
        "\"?(imaps?://\\S+?;UID=\\d+|/\\S+/(cur|new)/[^\\s\",]+?\\.test(:2,S?)?)\"?"));
    text.replace(names, QStringLiteral("MESSAGE"));
    return text;
}

// A folder of the Maildir, named as Dovecot stores it, holding copies of the first `count`
// messages of INBOX made now, as a mail client's copy or a migration makes them.
void TestImap::CopyFolder(const QString& stored, int count)
{
    const QString folder = dovecot_->maildir() + "/." + stored;
    for (const char* sub : {"cur", "new", "tmp"}) {
        QVERIFY(QDir().mkpath(folder + "/" + sub));
    }
    const QStringList names = QDir(dovecot_->maildir() + "/cur").entryList(QDir::Files, QDir::Name);
    for (const QString& name : names.mid(0, count)) {
        QVERIFY(QFile::copy(dovecot_->maildir() + "/cur/" + name, folder + "/cur/" + name));
    }
    dovecot_->HandOver();
}

void TestImap::AddMessage(qint64 time, const QByteArray& messageId)
{
    const QString path = dovecot_->maildir() + "/new/" + QString::number(time) + ".Mnew.test";
    const QByteArray message =
        "Date: " +
        QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString(Qt::RFC2822Date).toLatin1() +
        "\nFrom: <late@velmora.example>\nMessage-ID: " + messageId +
        "\nSubject: late\n\nno attachment\n";
    QVERIFY(WriteFile(path, message));
    const utimbuf times{static_cast<time_t>(time), static_cast<time_t>(time)};
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
    dovecot_->HandOver();
}

// The UID FETCH commands of bodies of the sessions since the last call (not those of sizes);
// every session said LOGOUT.
QStringList TestImap::Fetches()
{
    QStringList fetches;
    const QStringList commands = dovecot_->TakeCommands();
    for (const QString& command : commands) {
        if (command.startsWith("UID FETCH") && command.endsWith("BODY.PEEK[])")) {
            fetches.append(command);
        }
    }
    return fetches;
}

void TestImap::urls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shown"); // ImapUrl::Text
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("folder");
    QTest::newRow("imaps") << "imaps://registration@mail.velmora.example/INBOX" << true
                           << "imaps://registration@mail.velmora.example/INBOX"
                           << "registration"
                           << "INBOX";
    QTest::newRow("no folder is INBOX")
        << "IMAPS://Mail.Velmora.Example" << true << "imaps://mail.velmora.example/INBOX"
        << ""
        << "INBOX";
    QTest::newRow("port and encoded") << "imap://reg%40velmora@127.0.0.1:1143/Apps%20Inbox/" << true
                                      << "imap://reg%40velmora@127.0.0.1:1143/Apps%20Inbox"
                                      << "reg@velmora"
                                      << "Apps Inbox";
    QTest::newRow("default port dropped") << "imap://h:143/a/b" << true << "imap://h/a/b"
                                          << ""
                                          << "a/b";
    QTest::newRow("IPv6") << "imaps://[::1]:993/INBOX" << true << "imaps://[::1]/INBOX"
                          << ""
                          << "INBOX";
    QTest::newRow("password") << "imaps://reg:secret@h/INBOX" << false << ""
                              << ""
                              << "";
    QTest::newRow("AUTH") << "imaps://reg;AUTH=*@h/INBOX" << false << ""
                          << ""
                          << "";
    QTest::newRow("message part") << "imaps://h/INBOX;UID=5" << false << ""
                                  << ""
                                  << "";
    QTest::newRow("search") << "imaps://h/INBOX?SUBJECT%20x" << false << ""
                            << ""
                            << "";
    QTest::newRow("other scheme") << "pop3://h/INBOX" << false << ""
                                  << ""
                                  << "";
    QTest::newRow("port 0") << "imaps://h:0/INBOX" << false << ""
                            << ""
                            << "";
    QTest::newRow("port 65536") << "imaps://h:65536/INBOX" << false << ""
                                << ""
                                << "";
    QTest::newRow("broken escape") << "imaps://h/IN%4" << false << ""
                                   << ""
                                   << "";
    QTest::newRow("control character") << "imaps://h/IN%0ABOX" << false << ""
                                       << ""
                                       << "";
    QTest::newRow("UTF-8 folder") << "imaps://h/%D0%9F" << true << "imaps://h/%D0%9F"
                                  << ""
                                  << "П";
    QTest::newRow("folder no UTF-8") << "imaps://h/%D0" << false << ""
                                     << ""
                                     << "";
    QTest::newRow("overlong") << "imaps://h/%C0%AF" << false << ""
                              << ""
                              << "";
    QTest::newRow("user outside ASCII") << "imaps://%D0%9F@h/INBOX" << false << ""
                                        << ""
                                        << "";
    QTest::newRow("no host") << "imaps:///INBOX" << false << ""
                             << ""
                             << "";
}

void TestImap::urls()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<ImapUrl> url = ParseImapUrl(text.toStdString());
    QCOMPARE(url.has_value(), valid);
    if (valid) {
        QFETCH(QString, shown);
        QFETCH(QString, user);
        QFETCH(QString, folder);
        QCOMPARE(QString::fromStdString(url->Text()), shown);
        QCOMPARE(QString::fromStdString(url->user), user);
        QCOMPARE(QString::fromStdString(url->folder), folder);
    }
}

void TestImap::netrc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password"); // empty: no entry
    const QString text =
        "machine smtp.velmora.example login registration password wrong\n"
        "machine mail.velmora.example\n  login other password p1\n"
        "macdef init\nmachine mail.velmora.example login registration password x\n\n"
        "machine mail.velmora.example login registration password p2\n"
        "default login anyone password p3\n";
    QTest::newRow("its machine and login") << text << "registration"
                                           << "p2";
    QTest::newRow("another login") << text << "other"
                                   << "p1";
    QTest::newRow("any login") << text << ""
                               << "p1";
    QTest::newRow("default") << text << "anyone"
                             << "p3";
    QTest::newRow("none") << text << "nobody"
                          << "";
    QTest::newRow("empty") << ""
                           << "registration"
                           << "";
}

void TestImap::netrc()
{
    QFETCH(QString, text);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const std::optional<NetrcEntry> entry =
        NetrcFor(text.toStdString(), "mail.velmora.example", user.toStdString());
    QCOMPARE(entry.has_value(), !password.isEmpty());
    if (entry) {
        QCOMPARE(QString::fromStdString(entry->password), password);
    }
}

void TestImap::inboxSettings()
{
    const tarvelin::Settings settings =
        ParseSettings("[Inbox]\nUrl=imaps://registration@mail.velmora.example/INBOX\n"
                      "User=ignored\nPassword=\"p; w\"\nCaFile=/etc/ca.pem\nTimeoutSeconds=5\n");
    QCOMPARE(settings.inbox.url, "imaps://registration@mail.velmora.example/INBOX");
    QCOMPARE(settings.inbox.user, "ignored");
    QCOMPARE(settings.inbox.password, "p; w");
    QCOMPARE(settings.inbox.caFile, "/etc/ca.pem");
    QCOMPARE(settings.inbox.timeoutSeconds, 5);
    try {
        CheckInboxUrl(
            ParseSettings("[Inbox]\nUrl=imaps://reg:hunter2@mail.velmora.example/INBOX\n").inbox);
        QFAIL("a URL with a password was taken");
    } catch (const SettingsError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 "The setting [Inbox] Url is invalid: expected an IMAP URL such as "
                 "imaps://registration@mail.example.org/INBOX, without a password, found "
                 "\"imaps://...@mail.velmora.example/INBOX\".");
    }
    QVERIFY_THROWS_EXCEPTION(SettingsError, ParseSettings("[Inbox]\nTimeoutSeconds=0\n"));
    QVERIFY_THROWS_EXCEPTION(SettingsError, ParseSettings("[Inbox]\nFolder=INBOX\n"));
}

void TestImap::passwordNotShown_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    QTest::newRow("password") << "imaps://reg:Secret-7Kq@h/INBOX"
                              << "Secret-7Kq"
                              << "imaps://...@h/INBOX";
    QTest::newRow("no colon") << "imaps//reg:Secret-7Kq@h/INBOX"
                              << "Secret-7Kq"
                              << "imaps//...@h/INBOX";
    QTest::newRow("one slash") << "imaps:/reg:Secret-7Kq@h/INBOX"
                               << "Secret-7Kq"
                               << "imaps:/...@h/INBOX";
    QTest::newRow("slashes in the password") << "imaps://reg:Sx9/ret7/Kq4@h/INBOX"
                                             << "Sx9/ret7/Kq4"
                                             << "imaps://...@h/INBOX";
    QTest::newRow("at in the password") << "imaps://reg:Sx9@ret7@Kq4@h/INBOX"
                                        << "Sx9@ret7@Kq4"
                                        << "imaps://...@h/INBOX";
    QTest::newRow("no scheme") << "reg:Secret-7Kq@h/INBOX"
                               << "Secret-7Kq"
                               << "reg:...@h/INBOX";
}

// Every part of `password` between the characters a URL splits at.
QStringList PasswordParts(const QString& password)
{
    return password.split(QRegularExpression(QStringLiteral("[/@:]")), Qt::SkipEmptyParts);
}

void TestImap::passwordNotShown()
{
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(WithoutUserInfo(url.toStdString())), shown);
    const Outcome argument = Read({"--check", "--imap", url});
    QCOMPARE(argument.exitCode, 2);
    QCOMPARE(argument.err, "tarvelin-read: --imap takes an IMAP URL such as "
                           "imaps://registration@mail.example.org/INBOX, without a password: " +
                               shown + "\nTry tarvelin-read --help.\n");
    const QString settings = work_.filePath("shown.ini");
    QVERIFY(WriteFile(settings, ("[Inbox]\nUrl=" + url + "\n").toUtf8()));
    const Outcome configured = Read({"--check", "--imap", dovecot_->Url()}, settings);
    QCOMPARE(configured.exitCode, 2);
    QCOMPARE(configured.err,
             "tarvelin-read: The setting [Inbox] Url is invalid: expected an IMAP URL such as "
             "imaps://registration@mail.example.org/INBOX, without a password, found \"" +
                 shown + "\".\n");
    for (const QString& part : PasswordParts(password)) {
        QVERIFY(!argument.err.contains(part));
        QVERIFY(!configured.err.contains(part));
    }
}

void TestImap::sharedSettingsPassword_data()
{
    QTest::addColumn<bool>("portable"); // tarvelin.ini beside the program, not TARVELIN_CONFIG
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("readable by all") << false << 0644 << 9;
    QTest::newRow("readable by the group") << false << 0640 << 9;
    QTest::newRow("written by the group") << false << 0620 << 9;
    QTest::newRow("private") << false << 0600 << 1;
    QTest::newRow("portable folder, readable by all") << true << 0644 << 9;
    QTest::newRow("portable folder, private") << true << 0600 << 1;
}

void TestImap::sharedSettingsPassword()
{
    QFETCH(bool, portable);
    QFETCH(int, mode);
    QFETCH(int, exitCode);
    const QString folder = work_.filePath(portable ? "portable" : "shared");
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + "/tarvelin-read";
    QVERIFY(!portable || QFile::exists(program) || QFile::copy(Bin("tarvelin-read"), program));
    const QString settings = folder + "/tarvelin.ini";
    QVERIFY(WriteFile(settings, Settings(dovecot_->Url(), Dovecot::kPassword).toUtf8()));
    QCOMPARE(chmod(QFile::encodeName(settings).constData(), mode_t(mode)), 0);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache_);
    environment.insert("HOME", work_.filePath("home"));
    if (portable) {
        environment.remove("TARVELIN_CONFIG");
    } else {
        environment.insert("TARVELIN_CONFIG", settings);
    }
    process.setProcessEnvironment(environment);
    process.start(portable ? program : Bin("tarvelin-read"),
                  {"--check", "--imap", dovecot_->Url()});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), exitCode);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(err, exitCode == 1 ? QString()
                                : "tarvelin-read: " + settings +
                                      " can be read by other users, so its password is not used "
                                      "(chmod 600 " +
                                      settings + ")\ntarvelin-read: файл " + settings +
                                      " доступен для чтения другим пользователям, поэтому пароль "
                                      "из него не используется (chmod 600 " +
                                      settings + ")\n");
}

void TestImap::connectionFor_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("settings"); // [Inbox]
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<int>("timeout");
    const QString inbox = "Password=kept\nCaFile=ca.pem\nTimeoutSeconds=5\n";
    QTest::newRow("user of the settings' Url") << "imaps://h/INBOX"
                                               << "Url=imaps://reg@h/INBOX\n" + inbox << "reg"
                                               << "kept"
                                               << "ca.pem" << 5;
    QTest::newRow("user of [Inbox] User") << "imaps://h/INBOX"
                                          << "Url=imaps://h/INBOX\nUser=reg\n" + inbox << "reg"
                                          << "kept"
                                          << "ca.pem" << 5;
    QTest::newRow("the settings' Url before [Inbox] User")
        << "imaps://h/INBOX"
        << "Url=imaps://reg@h/INBOX\nUser=other\n" + inbox << "reg"
        << "kept"
        << "ca.pem" << 5;
    QTest::newRow("another user") << "imaps://other@h/INBOX"
                                  << "Url=imaps://reg@h/INBOX\n" + inbox << "other"
                                  << "typed"
                                  << "ca.pem" << 5;
    QTest::newRow("another server") << "imaps://reg@elsewhere/INBOX"
                                    << "Url=imaps://reg@h/INBOX\n" + inbox << "reg"
                                    << "typed"
                                    << "" << 60;
    QTest::newRow("the keychain before the prompt")
        << "imaps://keyed@h/INBOX"
        << "Url=imaps://reg@h/INBOX\n" + inbox << "keyed"
        << "in the keychain"
        << "ca.pem" << 5;
    QTest::newRow("the settings before the keychain")
        << "imaps://keyed@h/INBOX"
        << "Url=imaps://keyed@h/INBOX\n" + inbox << "keyed"
        << "kept"
        << "ca.pem" << 5;
    QTest::newRow("nothing in the keychain for another server")
        << "imaps://keyed@elsewhere/INBOX"
        << "Url=imaps://reg@h/INBOX\n" + inbox << "keyed"
        << "typed"
        << "" << 60;
}

void TestImap::connectionFor()
{
    QFETCH(QString, url);
    QFETCH(QString, settings);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, caFile);
    QFETCH(int, timeout);
    const ImapConnection connection = ConnectionFor(
        *ParseImapUrl(url.toStdString()),
        ParseSettings(("[Inbox]\n" + settings).toStdString()).inbox,
        work_.filePath("no-netrc").toStdString(),
        [](const ImapUrl& server, const std::string& keyed) {
            return server.host == "h" && keyed == "keyed"
                       ? std::optional<std::string>("in the keychain")
                       : std::nullopt;
        },
        [](const std::string&) { return std::optional<std::string>("typed"); });
    QCOMPARE(QString::fromStdString(connection.user), user);
    QCOMPARE(QString::fromStdString(connection.password), password);
    QCOMPARE(QString::fromStdString(connection.caFile), caFile);
    QCOMPARE(connection.timeoutSeconds, timeout);
}

void TestImap::cacheByAccount()
{
    const QTemporaryDir folder;
    // The cache makes the folder above its root private too.
    const std::filesystem::path root = FilePath(folder.path()) / "tarvelin" / "imap";
    const ImapUrl url = *ParseImapUrl("imaps://h/INBOX");
    const ImapUrl withUser = *ParseImapUrl("imaps://reg@h/INBOX");
    ImapCache(root, {url, "reg", {}, {}, 60}, 1).Keep({7, 0, "kept"});
    QCOMPARE(ImapCache(root, {url, "other", {}, {}, 60}, 1).Uids(), std::vector<std::uint32_t>());
    QCOMPARE(ImapCache(root, {withUser, "reg", {}, {}, 60}, 1).Uids(),
             std::vector<std::uint32_t>{7});
}

void TestImap::userFromSettings_data()
{
    const QString url = QStringLiteral("imaps://127.0.0.1:%1/INBOX").arg(dovecot_->imapsPort());
    QTest::addColumn<QString>("inbox");
    QTest::newRow("the settings' Url") << "Url=" + dovecot_->Url() + "\n";
    QTest::newRow("[Inbox] User") << "Url=" + url + "\nUser=" + Dovecot::kUser + "\n";
}

void TestImap::userFromSettings()
{
    QFETCH(QString, inbox);
    const QString url = QStringLiteral("imaps://127.0.0.1:%1/INBOX").arg(dovecot_->imapsPort());
    const Outcome named = Read({"--check", "--imap", dovecot_->Url()});
    QCOMPARE(named.exitCode, 1);
    const QString settings = work_.filePath("user.ini");
    QVERIFY(WriteFile(settings, ("[Inbox]\n" + inbox + "Password=" + Dovecot::kPassword +
                                 "\nCaFile=" + dovecot_->caFile() + "\n")
                                    .toUtf8()));
    Fetches();
    const Outcome unnamed = Read({"--check", "--imap", url}, settings);
    QCOMPARE(unnamed.exitCode, 1);
    QCOMPARE(Normalised(unnamed.out), Normalised(named.out));
    QCOMPARE(unnamed.err, named.err);
    // The same account's cache: nothing is fetched again.
    QCOMPARE(Fetches(), QStringList());
}

void TestImap::sameRowsAsMaildir_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::newRow("print") << QStringList();
    QTest::newRow("check") << QStringList{"--check"};
    QTest::newRow("csv") << QStringList{"--csv"};
    QTest::newRow("duplicates") << QStringList{"--duplicates"};
    QTest::newRow("duplicates csv") << QStringList{"--duplicates", "--csv"};
    QTest::newRow("banned") << QStringList{"--check", "--banned", "BANS"};
}

void TestImap::sameRowsAsMaildir()
{
    QFETCH(QStringList, mode);
    const QString bans = work_.filePath("bans.txt");
    QVERIFY(WriteFile(bans, "PID 100007 test ban\nPID 100450\n"));
    mode.replaceInStrings(QStringLiteral("BANS"), bans);
    const Outcome local = Read(mode + QStringList{"--maildir", dovecot_->maildir()});
    const Outcome remote = Read(mode + QStringList{"--imap", dovecot_->Url()});
    QCOMPARE(remote.exitCode, local.exitCode);
    QVERIFY(local.out.size() > 1000);
    QCOMPARE(Normalised(remote.out), Normalised(local.out));
    QCOMPARE(Normalised(remote.err), Normalised(local.err));
}

void TestImap::serverUnchanged()
{
    const QStringList names = MaildirNames(dovecot_->maildir());
    const QString flags = dovecot_->Flags();
    QVERIFY(flags.count("uid:") == kMessages);
    QVERIFY(names.filter(QRegularExpression("^new/")).size() == 10);
    const QString report = work_.filePath("report.html");
    QCOMPARE(Read({"--html", report, "--no-cache", "--imap", dovecot_->Url()}).exitCode, 1);
    QVERIFY(QFile::exists(report));
    QCOMPARE(MaildirNames(dovecot_->maildir()), names);
    QCOMPARE(dovecot_->Flags(), flags);
}

void TestImap::incremental()
{
    QDir(cache_).removeRecursively();
    Fetches();
    const Outcome cold = Read({"--check", "--imap", dovecot_->Url()});
    QCOMPARE(cold.exitCode, 1);
    QStringList fetches = Fetches();
    // One command a batch, whatever the count of messages.
    QCOMPARE(fetches.size(), (kMessages + kBatch - 1) / kBatch);
    QCOMPARE(fetches.first(), FetchCommand(1, kBatch));
    QCOMPARE(fetches.last(), FetchCommand(2 * kBatch + 1, kMessages));
    QCOMPARE(cold.out.count('\n'), kMessages);

    const qint64 late = QDateTime::currentSecsSinceEpoch() - 60;
    AddMessage(late, "<late-1@velmora.example>");
    const Outcome warm = Read({"--check", "--imap", dovecot_->Url()});
    const QStringList commands = dovecot_->TakeCommands();
    QCOMPARE(commands, QStringList({"EXAMINE INBOX", "UID SEARCH ALL",
                                    "UID FETCH 1201 (UID INTERNALDATE BODY.PEEK[])", "LOGOUT"}));
    QCOMPARE(warm.out.count('\n'), kMessages + 1);
    QVERIFY(warm.out.contains(
        ";UID=1201 (" + QDateTime::fromSecsSinceEpoch(late, Qt::UTC).toString(Qt::RFC2822Date) +
        "; late@velmora.example; <late-1@velmora.example>): no .bf2 attachment"));

    // Deleted on the server, it leaves the results; nothing is fetched.
    for (const char* sub : {"new", "cur"}) {
        for (const QString& name :
             QDir(dovecot_->maildir() + "/" + sub).entryList({"*.Mnew.test*"}, QDir::Files)) {
            QVERIFY(QFile::remove(dovecot_->maildir() + "/" + sub + "/" + name));
        }
    }
    const Outcome after = Read({"--check", "--imap", dovecot_->Url()});
    QCOMPARE(Fetches(), QStringList());
    QCOMPARE(after.out, cold.out);
}

void TestImap::newUidValidity()
{
    QCOMPARE(Read({"--check", "--imap", dovecot_->Url()}).exitCode, 1);
    Fetches();
    const QStringList before =
        QDir(cache_ + "/tarvelin/imap").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(before.size(), 1);
    const QString server = cache_ + "/tarvelin/imap/" + before.first();
    const QStringList validity = QDir(server).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Dovecot numbers the folder afresh when its UID list and indexes are gone.
    for (const QString& name : QDir(dovecot_->maildir()).entryList({"dovecot*"}, QDir::Files)) {
        QVERIFY(QFile::remove(dovecot_->maildir() + "/" + name));
    }
    const Outcome renumbered = Read({"--check", "--imap", dovecot_->Url()});
    QCOMPARE(renumbered.exitCode, 1);
    QCOMPARE(Fetches().size(), (kMessages + kBatch - 1) / kBatch);
    const QStringList now = QDir(server).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(now.size(), 1);
    QVERIFY(now != validity);
}

void TestImap::noCache()
{
    QCOMPARE(Read({"--check", "--imap", dovecot_->Url()}).exitCode, 1);
    Fetches();
    const Outcome fresh = Read({"--check", "--no-cache", "--imap", dovecot_->Url()});
    QCOMPARE(fresh.exitCode, 1);
    QCOMPARE(Fetches().size(), (kMessages + kBatch - 1) / kBatch);
    const Outcome misplaced = Read({"--check", "--no-cache", "--maildir", dovecot_->maildir()});
    QCOMPARE(misplaced.exitCode, 2);
    QCOMPARE(misplaced.err, "tarvelin-read: --no-cache goes with --imap only\n"
                            "Try tarvelin-read --help.\n");
}

void TestImap::cachePrivate()
{
    QCOMPARE(Read({"--check", "--imap", dovecot_->Url()}).exitCode, 1);
    int files = 0;
    QDirIterator entries(cache_ + "/tarvelin", QDir::AllEntries | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.nextFileInfo());
        struct stat status
        {};
        QCOMPARE(stat(QFile::encodeName(entry.filePath()).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, entry.isDir() ? 0700u : 0600u);
        files += entry.isFile() ? 1 : 0;
    }
    QCOMPARE(files, kMessages + 1); // and the lock
}

void TestImap::noCacheLeavesNothing_data()
{
    QTest::addColumn<int>("stop");     // the signal sent once a batch is kept; 0 for none
    QTest::addColumn<double>("share"); // of the mailbox's bytes the connection carries
    QTest::addColumn<int>("exitCode");
    QTest::newRow("read to its end") << 0 << 2.0 << 1;
    QTest::newRow("connection cut") << 0 << 0.6 << 6;
    QTest::newRow("SIGINT") << int(SIGINT) << 0.6 << -1;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0.6 << -1;
}

// Files under the cache root and TMPDIR, recursively.
QStringList Tree(const QString& root)
{
    QStringList entries;
    QDirIterator all(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        entries.append(all.next());
    }
    entries.sort();
    return entries;
}

void TestImap::noCacheLeavesNothing()
{
    QFETCH(int, stop);
    QFETCH(double, share);
    QFETCH(int, exitCode);
    QCOMPARE(Read({"--check", "--imap", dovecot_->Url()}).exitCode, 1);
    const QStringList cached = Tree(cache_);
    const qint64 limit = qint64(QFileInfo(work_.filePath("fixture.mbox")).size() * share);
    CuttingProxy proxy(dovecot_->imapsPort(), limit, stop != 0);
    const QString url =
        QStringLiteral("imaps://registration@127.0.0.1:%1/INBOX").arg(proxy.serverPort());
    const QString settings = work_.filePath("proxy.ini");
    QVERIFY(WriteFile(settings, Settings(url, Dovecot::kPassword).toUtf8()));
    QProcess run;
    QEventLoop loop;
    connect(&run, &QProcess::finished, &loop, &QEventLoop::quit);
    Start(run, {"--check", "--no-cache", "--imap", url}, Run{settings, {}, false});
    if (stop != 0) {
        // The first batch is kept in the run's own folder, and the server has gone silent.
        QTRY_VERIFY_WITH_TIMEOUT(Tree(cache_).size() - cached.size() > kBatch, 60000);
        QCOMPARE(kill(pid_t(run.processId()), stop), 0);
    }
    if (run.state() != QProcess::NotRunning) {
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCOMPARE(run.exitStatus(), stop != 0 ? QProcess::CrashExit : QProcess::NormalExit);
    QCOMPARE(run.exitCode(), stop != 0 ? stop : exitCode);
    QCOMPARE(Tree(cache_), cached);
    QCOMPARE(Tree(work_.filePath("tmp")), QStringList());
}

void TestImap::spoiltCacheFile_data()
{
    QTest::addColumn<qint64>("size"); // what is left of the file; -1 keeps it whole
    QTest::addColumn<bool>("readable");
    QTest::newRow("cut") << qint64(100) << true;
    QTest::newRow("head cut") << qint64(12) << true;
    QTest::newRow("empty") << qint64(0) << true;
    QTest::newRow("unreadable") << qint64(-1) << false;
}

void TestImap::spoiltCacheFile()
{
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    const Outcome warm = Read({"--csv", "--imap", dovecot_->Url()});
    QCOMPARE(warm.exitCode, 1);
    const QString message = CachedMessage(7);
    QVERIFY(!message.isEmpty());
    QFile file(message);
    QVERIFY(size < 0 || file.resize(size));
    QVERIFY(file.setPermissions(readable ? QFile::ReadOwner | QFile::WriteOwner
                                         : QFile::Permissions()));
    Fetches();
    const Outcome next = Read({"--csv", "--imap", dovecot_->Url()}, Run{{}, {}, true});
    QCOMPARE(next.exitCode, 1);
    QCOMPARE(next.err, warm.err);
    QCOMPARE(next.out, warm.out);
    QCOMPARE(Fetches(), QStringList{FetchCommand(7, 7)});
    struct stat status
    {};
    QCOMPARE(stat(QFile::encodeName(message).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, 0600u);
    QVERIFY(status.st_size > 1000);
}

void TestImap::waitsForAnotherRun()
{
    const Outcome warm = Read({"--check", "--imap", dovecot_->Url()});
    QCOMPARE(warm.exitCode, 1);
    const uint validity = QFileInfo(CachedMessage(7)).dir().dirName().toUInt();
    auto first = std::make_unique<ImapCache>(FilePath(CacheRoot()), Connection(), validity);
    // The first run is about to keep message 7 when the second starts.
    const ServerMessage seven = first->Load(7);
    first->Forget(7);
    Fetches();
    QProcess second;
    QEventLoop loop;
    connect(&second, &QProcess::finished, &loop, &QEventLoop::quit);
    Start(second, {"--check", "--imap", dovecot_->Url()});
    const QString shown = dovecot_->Url();
    const QString waiting = "tarvelin-read: another run of tarvelin-read is reading " + shown +
                            " into its cache; waiting until it ends\n"
                            "tarvelin-read: другой запуск tarvelin-read читает " +
                            shown + " в свой кэш; ожидание его завершения\n";
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()) == waiting.toUtf8(), 30000);
    first->Keep(seven);
    first.reset();
    if (second.state() != QProcess::NotRunning) {
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(said + second.readAllStandardError()), waiting + warm.err);
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()), warm.out);
    QCOMPARE(Fetches(), QStringList());
}

void TestImap::twoRunsAtOnce()
{
    QDir(cache_).removeRecursively();
    Fetches();
    QProcess runs[2];
    for (QProcess& run : runs) {
        Start(run, {"--check", "--imap", dovecot_->Url()});
    }
    // Both are read at once: the one that waits must not stop the other on a full pipe.
    QTRY_VERIFY_WITH_TIMEOUT(
        runs[0].state() == QProcess::NotRunning && runs[1].state() == QProcess::NotRunning, 120000);
    for (QProcess& run : runs) {
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
    }
    const QString out = QString::fromUtf8(runs[0].readAllStandardOutput());
    QCOMPARE(out.count('\n'), kMessages);
    QCOMPARE(QString::fromUtf8(runs[1].readAllStandardOutput()), out);
    // One fetched the mailbox; the other waited and read what it kept.
    QCOMPARE(Fetches().size(), (kMessages + kBatch - 1) / kBatch);
    const Outcome warm = Read({"--check", "--imap", dovecot_->Url()});
    QCOMPARE(warm.out, out);
    QCOMPARE(Fetches(), QStringList());
}

void TestImap::startTls()
{
    const QString url = QStringLiteral("imap://%1@127.0.0.1:%2/INBOX")
                            .arg(Dovecot::kUser)
                            .arg(dovecot_->imapPort());
    const QString settings = work_.filePath("starttls.ini");
    QVERIFY(WriteFile(settings, Settings(url, Dovecot::kPassword).toUtf8()));
    const Outcome plain = Read({"--check", "--no-cache", "--imap", url}, settings);
    QCOMPARE(plain.exitCode, 1);
    QCOMPARE(plain.out.count('\n'), kMessages);
}

void TestImap::faults_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("russian");
    const QString server = QStringLiteral("127.0.0.1:%1").arg(dovecot_->imapsPort());
    const QString url = dovecot_->Url();
    QTest::newRow("wrong password")
        << url << Settings(url, kWrongPassword) << 3
        << "the IMAP server " + server +
               " refused the login of registration: wrong user or password"
        << "IMAP-сервер " + server +
               " отклонил вход registration: неверное имя пользователя или пароль";
    QTest::newRow("untrusted certificate")
        << url
        << "[Inbox]\nUrl=" + url + "\nPassword=" + Dovecot::kPassword +
               "\nCaFile=" + dovecot_->otherCaFile() + "\n"
        << 4
        << "the certificate of the IMAP server " + server +
               " does not verify: unable to get local issuer certificate"
        << "сертификат IMAP-сервера " + server +
               " не проходит проверку: unable to get local issuer certificate";
    const QString other = dovecot_->Url("127.0.0.2");
    const QString otherServer = QStringLiteral("127.0.0.2:%1").arg(dovecot_->imapsPort());
    QTest::newRow("another host's certificate")
        << other << Settings(other, Dovecot::kPassword) << 4
        << "the certificate of the IMAP server " + otherServer + " names another host"
        << "сертификат IMAP-сервера " + otherServer + " выдан другому серверу";
    const QString missing = dovecot_->Url("127.0.0.1", "Applications");
    QTest::newRow("no such folder")
        << missing << Settings(url, Dovecot::kPassword) << 5
        << "the IMAP server " + server + " has no folder Applications; its folders: INBOX"
        << "на IMAP-сервере " + server + " нет папки Applications; есть папки: INBOX";
    QTcpServer closed;
    closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const int closedPort = closed.serverPort();
    closed.close();
    const QString nowhere =
        QStringLiteral("imaps://registration@127.0.0.1:%1/INBOX").arg(closedPort);
    QTest::newRow("nobody listens")
        << nowhere << Settings(nowhere, Dovecot::kPassword) << 8
        << QStringLiteral("cannot connect to the IMAP server 127.0.0.1:%1").arg(closedPort)
        << QStringLiteral("не удаётся подключиться к IMAP-серверу 127.0.0.1:%1").arg(closedPort);
    const QString noPassword =
        "no password for registration at " + server +
        ": set [Inbox] Password for this [Inbox] Url, add the server to ~/.netrc, or run on a "
        "terminal to be asked";
    const QString noPasswordRussian =
        "нет пароля для registration на " + server +
        ": задайте [Inbox] Password для этого [Inbox] Url, добавьте сервер в ~/.netrc или "
        "запустите на терминале, чтобы ввести его";
    QTest::newRow("no password") << url << "[Inbox]\nUrl=" + url + "\n"
                                 << 9 << noPassword << noPasswordRussian;
    // The settings' password is for their own server only.
    QTest::newRow("password of another server")
        << url
        << Settings(QStringLiteral("imaps://registration@mail.velmora.example/INBOX"),
                    Dovecot::kPassword)
        << 9 << noPassword << noPasswordRussian;
}

void TestImap::faults()
{
    QFETCH(QString, url);
    QFETCH(QString, settings);
    QFETCH(int, exitCode);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    const QString file = work_.filePath("fault.ini");
    QVERIFY(WriteFile(file, settings.toUtf8()));
    const Outcome outcome = Read({"--check", "--no-cache", "--imap", url}, file);
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.err, "tarvelin-read: " + english + "\ntarvelin-read: " + russian + "\n");
    // Neither the password the server takes nor the one it refused.
    QVERIFY(!outcome.err.contains(Dovecot::kPassword));
    QVERIFY(!outcome.err.contains(kWrongPassword));
}

void TestImap::cutMidFetch()
{
    QDir(cache_).removeRecursively();
    // The greeting, the handshake and the first batch, and a part of the second.
    const qint64 limit = QFileInfo(work_.filePath("fixture.mbox")).size() * 6 / 10;
    CuttingProxy proxy(dovecot_->imapsPort(), limit);
    const QString url =
        QStringLiteral("imaps://registration@127.0.0.1:%1/INBOX").arg(proxy.serverPort());
    const QString settings = work_.filePath("proxy.ini");
    QVERIFY(WriteFile(settings, Settings(url, Dovecot::kPassword).toUtf8()));
    Fetches();
    const Outcome cut = Read({"--csv", "--imap", url}, settings);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(proxy.serverPort());
    QCOMPARE(cut.exitCode, 6);
    QCOMPARE(cut.out, QString());
    // Each message is kept as it arrives: those of the second batch before the cut too.
    const int arrived =
        QRegularExpression(QStringLiteral("after (\\d+) of")).match(cut.err).captured(1).toInt();
    QVERIFY2(arrived > kBatch && arrived < 2 * kBatch, qPrintable(cut.err));
    QCOMPARE(cut.err,
             QStringLiteral("tarvelin-read: the IMAP server %1 closed the connection after "
                            "%2 of %3 new messages; the %2 that arrived whole are kept "
                            "for the next run, and no result is given\n"
                            "tarvelin-read: IMAP-сервер %1 закрыл соединение после %2 из "
                            "%3 новых писем; %2 полученных целиком сохранены для "
                            "следующего запуска, результата нет\n")
                 .arg(server)
                 .arg(arrived)
                 .arg(kMessages));
    int kept = 0;
    QDirIterator files(cache_, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        kept += QRegularExpression(QStringLiteral("^\\d+$"))
                    .match(files.nextFileInfo().fileName())
                    .hasMatch();
    }
    QCOMPARE(kept, arrived);
    // The next run through a whole connection fetches only the others.
    Fetches();
    proxy.Mend();
    const Outcome rest = Read({"--check", "--imap", url}, settings);
    QCOMPARE(rest.exitCode, 1);
    QStringList batches;
    for (int first = arrived + 1; first <= kMessages; first += kBatch) {
        batches.append(FetchCommand(first, std::min(first + kBatch - 1, kMessages)));
    }
    QCOMPARE(Fetches(), batches);
    QCOMPARE(rest.out.count('\n'), kMessages);
}

void TestImap::timeOut()
{
    // Takes the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString url =
        QStringLiteral("imaps://registration@127.0.0.1:%1/INBOX").arg(silent.serverPort());
    const QString settings = work_.filePath("silent.ini");
    QVERIFY(WriteFile(settings, Settings(url, Dovecot::kPassword, "TimeoutSeconds=1\n").toUtf8()));
    const Outcome outcome = Read({"--check", "--imap", url}, settings);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    QCOMPARE(outcome.exitCode, 7);
    QCOMPARE(outcome.err, "tarvelin-read: the IMAP server " + server +
                              " did not answer within 1 s ([Inbox] TimeoutSeconds)\n"
                              "tarvelin-read: IMAP-сервер " +
                              server + " не ответил за 1 с ([Inbox] TimeoutSeconds)\n");
}

void TestImap::netrcPassword()
{
    const QString home = work_.filePath("netrc-home");
    QVERIFY(QDir().mkpath(home));
    const QString netrc = home + "/.netrc";
    QVERIFY(WriteFile(netrc, QStringLiteral("machine 127.0.0.1 login registration password %1\n")
                                 .arg(Dovecot::kPassword)
                                 .toUtf8()));
    const QString settings = work_.filePath("netrc.ini");
    QVERIFY(WriteFile(
        settings,
        ("[Inbox]\nCaFile=" + dovecot_->caFile() + "\nUrl=" + dovecot_->Url() + "\n").toUtf8()));
    QFile::setPermissions(netrc, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const Outcome shared =
        Read({"--check", "--no-cache", "--imap", dovecot_->Url()}, settings, home);
    QCOMPARE(shared.exitCode, 9);
    QCOMPARE(shared.err.section('\n', 0, 0),
             "tarvelin-read: " + netrc +
                 " can be read by other users, so its password is not "
                 "used (chmod 600 " +
                 netrc + ")");
    QFile::setPermissions(netrc, QFile::ReadOwner | QFile::WriteOwner);
    const Outcome own = Read({"--check", "--no-cache", "--imap", dovecot_->Url()}, settings, home);
    QCOMPARE(own.exitCode, 1);
    QCOMPARE(own.out.count('\n'), kMessages);
}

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

void TestImap::terminalPassword()
{
    const QString settings = work_.filePath("terminal.ini");
    QVERIFY(WriteFile(
        settings,
        ("[Inbox]\nCaFile=" + dovecot_->caFile() + "\nUrl=" + dovecot_->Url() + "\n").toUtf8()));
    const QByteArray program = QFile::encodeName(Bin("tarvelin-read"));
    const QByteArray url = dovecot_->Url().toUtf8();
    const QByteArray config = QFile::encodeName(settings);
    const QByteArray cache = QFile::encodeName(work_.filePath("terminal-cache"));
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
    const QByteArray question = QStringLiteral("Password for registration at 127.0.0.1:%1: ")
                                    .arg(dovecot_->imapsPort())
                                    .toUtf8();
    const QByteArray asked = ReadTerminal(terminal, question);
    QVERIFY2(asked.endsWith(question), asked.constData());
    termios modes{};
    QCOMPARE(tcgetattr(terminal, &modes), 0);
    QCOMPARE(modes.c_lflag & ECHO, tcflag_t(0));
    const QByteArray typed = QByteArray(Dovecot::kPassword) + "\n";
    QCOMPARE(write(terminal, typed.constData(), typed.size()), ssize_t(typed.size()));
    const QByteArray rest = ReadTerminal(terminal, "\xff never");
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    close(terminal);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    QVERIFY(!rest.contains(Dovecot::kPassword));
    // The progress line, then a line for each message.
    QVERIFY(rest.contains(
        QStringLiteral("tarvelin-read: fetched %1 of %1 messages").arg(kMessages).toUtf8()));
    QCOMPARE(rest.count(";UID="), kMessages);
}

void TestImap::folderNames_data()
{
    QTest::addColumn<QString>("utf8");
    QTest::addColumn<QString>("imap");
    QTest::newRow("ASCII") << "INBOX"
                           << "INBOX";
    QTest::newRow("ampersand") << "Apps & bans"
                               << "Apps &- bans";
    QTest::newRow("Cyrillic") << "Заявки"
                              << "&BBcEMARPBDIEOgQ4-";
    QTest::newRow("mixed") << "~peter/mail/台北/日本語"
                           << "~peter/mail/&U,BTFw-/&ZeVnLIqe-";
    QTest::newRow("Cyrillic in the middle") << "2026 Заявки old"
                                            << "2026 &BBcEMARPBDIEOgQ4- old";
}

void TestImap::folderNames()
{
    QFETCH(QString, utf8);
    QFETCH(QString, imap);
    QCOMPARE(QString::fromStdString(ToImapFolderName(utf8.toStdString())), imap);
    QCOMPARE(QString::fromStdString(FromImapFolderName(imap.toStdString())), utf8);
}

void TestImap::folderOutsideAscii()
{
    // Dovecot keeps a Maildir++ folder under its name in modified UTF-7.
    CopyFolder("&BBcEMARPBDIEOgQ4-", 3);
    const QString url = dovecot_->Url("127.0.0.1", "%D0%97%D0%B0%D1%8F%D0%B2%D0%BA%D0%B8");
    const Outcome outcome = Read({"--check", "--no-cache", "--imap", url});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(
        outcome.out.count(QStringLiteral("/%D0%97%D0%B0%D1%8F%D0%B2%D0%BA%D0%B8;UIDVALIDITY=")), 3);
    const Outcome missing =
        Read({"--check", "--no-cache", "--imap", dovecot_->Url("127.0.0.1", "Old")});
    QCOMPARE(missing.exitCode, 5);
    QVERIFY2(missing.err.contains("; its folders: INBOX, Заявки\n"), qPrintable(missing.err));
}

void TestImap::folderLocked()
{
    // Listed, but the server may not enter it.
    const QString folder = dovecot_->maildir() + "/.Locked";
    for (const char* sub : {"cur", "new", "tmp"}) {
        QVERIFY(QDir().mkpath(folder + "/" + sub));
    }
    dovecot_->HandOver();
    QVERIFY(QFile::setPermissions(folder, {}));
    const Outcome locked =
        Read({"--check", "--no-cache", "--imap", dovecot_->Url("127.0.0.1", "Locked")});
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString server = QStringLiteral("127.0.0.1:%1").arg(dovecot_->imapsPort());
    QCOMPARE(locked.exitCode, 5);
    QCOMPARE(locked.out, QString());
    const QStringList lines = locked.err.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("tarvelin-read: the IMAP server " + server +
                                 " cannot open the folder Locked: Internal error occurred."),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("tarvelin-read: IMAP-сервер " + server +
                                 " не может открыть папку Locked: Internal error occurred."),
             qPrintable(lines[1]));
}

QTEST_GUILESS_MAIN(TestImap)
// A folder copied by a client or a migration tool has the copy's day as every INTERNALDATE; the
// community's server recorded the arrival in the topmost Received header, which counts first.
void TestImap::migratedFolderKeepsArrival()
{
    CopyFolder("Migrated", 3);
    const QString url = dovecot_->Url("127.0.0.1", "Migrated");
    const Outcome check = Read({"--check", "--no-cache", "--imap", url});
    QCOMPARE(check.exitCode, 0);
    QCOMPARE(check.out.count(": OK\n"), 3);
    // Grouped with its original, each copy is dated as the original is, not by the copy's day.
    const Outcome listed = Read({"--duplicates", "--no-cache", "--imap", dovecot_->Url(), url});
    static const QRegularExpression member(QStringLiteral("^  (\\S+ \\S+ UTC)  imaps://"),
                                           QRegularExpression::MultilineOption);
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const QStringList groups = listed.out.split(QStringLiteral("\nGroup "));
    QCOMPARE(groups.filter(QStringLiteral("/Migrated;")).size(), 3);
    for (const QString& group : groups.filter(QStringLiteral("/Migrated;"))) {
        QStringList times;
        for (auto match = member.globalMatch(group); match.hasNext();) {
            times.append(match.next().captured(1));
        }
        QCOMPARE(times.size(), 2);
        QCOMPARE(times[0], times[1]);
        QVERIFY2(!times[0].startsWith(today), qPrintable(group));
    }
}

#include "test_imap.moc"
