#include "dovecot.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

int FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return server.serverPort();
}

bool Write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Who the mail processes run as: the test's user, or nobody under root.
struct MailOwner
{
    QString user;
    QString group;
    uid_t uid;
    gid_t gid;
};

MailOwner Owner()
{
    const passwd* user = geteuid() == 0 ? getpwnam("nobody") : getpwuid(geteuid());
    const group* group = getgrgid(user->pw_gid);
    return {QString::fromLocal8Bit(user->pw_name), QString::fromLocal8Bit(group->gr_name),
            user->pw_uid, user->pw_gid};
}

void ChownTree(const QString& path, const MailOwner& owner)
{
    if (geteuid() != 0) {
        return;
    }
    (void)chown(QFile::encodeName(path).constData(), owner.uid, owner.gid);
    QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        (void)chown(QFile::encodeName(entries.next()).constData(), owner.uid, owner.gid);
    }
}

bool Answers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(port));
    return socket.waitForConnected(200);
}

} // namespace

Dovecot::Dovecot()
{
    if (!dir_.isValid()) {
        failure_ = "no temporary folder";
        return;
    }
    // The mail processes of a root run are nobody's, and must reach their folders.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
    if (MakeCertificates()) {
        Start();
    }
}

Dovecot::~Dovecot()
{
    QFile pidFile(dir_.filePath("run/master.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        return;
    }
    const pid_t master = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    if (master > 0 && kill(master, SIGTERM) == 0) {
        const QDeadlineTimer deadline(10000);
        while (kill(master, 0) == 0 && !deadline.hasExpired()) {
            QThread::msleep(20);
        }
    }
}

QString Dovecot::Run(const QString& program, const QStringList& arguments, bool* ok) const
{
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(program, arguments);
    const bool ended = process.waitForFinished(30000);
    const bool good =
        ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok != nullptr) {
        *ok = good;
    }
    return QString::fromUtf8(process.readAllStandardOutput() +
                             (good ? QByteArray() : process.readAllStandardError()));
}

bool Dovecot::MakeCertificates()
{
    const QString days = QStringLiteral("2");
    Write(dir_.filePath("server.ext"), "subjectAltName=IP:127.0.0.1\n");
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
         "-days", days, "-subj", "/CN=Tarvelin test CA"},
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "other-ca.key", "-out",
         "other-ca.crt", "-days", days, "-subj", "/CN=Another CA"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
         "-subj", "/CN=127.0.0.1"},
        {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
         "-CAcreateserial", "-out", "server.crt", "-days", days, "-extfile", "server.ext"},
    };
    for (const QStringList& step : steps) {
        bool ok = false;
        const QString output = Run(QStringLiteral("openssl"), step, &ok);
        if (!ok) {
            failure_ = "openssl " + step.join(' ') + ": " + output;
            return false;
        }
    }
    return true;
}

bool Dovecot::Start()
{
    const MailOwner owner = Owner();
    const MailOwner self = {QString::fromLocal8Bit(getpwuid(geteuid())->pw_name),
                            QString::fromLocal8Bit(getgrgid(getegid())->gr_name), geteuid(),
                            getegid()};
    imapsPort_ = FreePort();
    imapPort_ = FreePort();
    for (const char* sub : {"run", "state", "rawlog", "home", "mail"}) {
        QDir(dir_.path()).mkpath(sub);
    }
    QDir(maildir()).mkpath("cur");
    QDir(maildir()).mkpath("new");
    QDir(maildir()).mkpath("tmp");
    ChownTree(dir_.filePath("rawlog"), owner);
    ChownTree(dir_.filePath("home"), owner);
    ChownTree(dir_.filePath("mail"), owner);
    Write(dir_.filePath("passwd"), QByteArray(kUser) + ":{PLAIN}" + kPassword + "\n");
    const QString d = dir_.path();
    const QString config =
        QStringLiteral("base_dir = %1/run\nstate_dir = %1/state\nlog_path = %1/dovecot.log\n"
                       "protocols = imap\nlisten = 127.0.0.1, 127.0.0.2\nssl = yes\n"
                       "ssl_cert = <%1/server.crt\nssl_key = <%1/server.key\n"
                       "default_internal_user = %2\ndefault_internal_group = %3\n"
                       "default_login_user = %4\nfirst_valid_uid = 0\nauth_failure_delay = 0\n"
                       "mail_location = maildir:%1/mail/%u\n"
                       "passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
                       "userdb {\n  driver = static\n  args = uid=%5 gid=%6 home=%1/home/%u\n}\n"
                       "service imap-login {\n  inet_listener imap {\n    port = %7\n  }\n"
                       "  inet_listener imaps {\n    port = %8\n    ssl = yes\n  }\n}\n"
                       "protocol imap {\n  rawlog_dir = %1/rawlog\n}\n")
            .arg(d, self.user, self.group, owner.user, owner.user, owner.group)
            .arg(imapPort_)
            .arg(imapsPort_);
    Write(dir_.filePath("dovecot.conf"), config.toUtf8());
    bool ok = false;
    const QString output =
        Run(QStringLiteral("dovecot"), {"-c", dir_.filePath("dovecot.conf")}, &ok);
    if (!ok) {
        failure_ = "dovecot: " + output;
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!Answers(imapsPort_) && !deadline.hasExpired()) {
        QThread::msleep(50);
    }
    if (!Answers(imapsPort_)) {
        failure_ = "dovecot does not listen on " + QString::number(imapsPort_);
        return false;
    }
    return true;
}

QString Dovecot::Url(const QString& host, const QString& folder) const
{
    return QStringLiteral("imaps://%1@%2:%3/%4").arg(kUser, host).arg(imapsPort_).arg(folder);
}

void Dovecot::HandOver() const
{
    ChownTree(dir_.filePath("mail"), Owner());
}

QStringList Dovecot::TakeCommands()
{
    QStringList commands;
    QDir rawlog(dir_.filePath("rawlog"));
    for (const QString& name : rawlog.entryList({"*.in"}, QDir::Files, QDir::Name)) {
        if (seenLogs_.contains(name)) {
            continue;
        }
        seenLogs_.append(name);
        QFile log(rawlog.filePath(name));
        log.open(QIODevice::ReadOnly);
        for (const QByteArray& line : log.readAll().split('\n')) {
            // "<time> <tag> <command>"
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() >= 3) {
                commands.append(QString::fromUtf8(line.trimmed().split(' ').mid(2).join(' ')));
            }
        }
    }
    return commands;
}

QString Dovecot::Flags() const
{
    return Run(QStringLiteral("doveadm"), {"-c", dir_.filePath("dovecot.conf"), "fetch", "-u",
                                           kUser, "uid flags", "mailbox", "INBOX", "all"});
}
