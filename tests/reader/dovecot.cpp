#include "dovecot.h"

#include "tests/sourcepath.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Who the mail processes run as: the test's user, or nobody under root.
const passwd* MailOwner()
{
    return geteuid() == 0 ? getpwnam("nobody") : getpwuid(geteuid());
}

void ChownTree(const QString& path, const passwd* owner)
{
    if (geteuid() != 0) {
        return;
    }
    (void)chown(QFile::encodeName(path).constData(), owner->pw_uid, owner->pw_gid);
    QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        (void)chown(QFile::encodeName(entries.next()).constData(), owner->pw_uid, owner->pw_gid);
    }
}

} // namespace

Dovecot::Dovecot(const QString& mbox, int unread)
{
    if (!dir_.isValid()) {
        failure_ = "no temporary folder";
        return;
    }
    bool ok = false;
    const QStringList ports =
        Run(SourcePath(QStringLiteral("scripts/dovecot_test_server.py")),
            {dir_.path(), kUser, kPassword, mbox, QString::number(unread)}, &ok)
            .trimmed()
            .split(' ');
    if (!ok || ports.size() != 2) {
        failure_ = "dovecot_test_server.py: " + ports.join(' ');
        return;
    }
    imapsPort_ = ports[0].toInt();
    imapPort_ = ports[1].toInt();
}

Dovecot::~Dovecot()
{
    QFile pidFile(dir_.filePath("run/master.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        return;
    }
    const pid_t master = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    pidFile.close();
    // Dovecot removes its pid file as it ends; the process itself may stay a zombie where
    // nothing reaps what daemons leave.
    if (master > 0 && kill(master, SIGTERM) == 0) {
        const QDeadlineTimer deadline(10000);
        while (pidFile.exists() && !deadline.hasExpired()) {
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

QString Dovecot::Url(const QString& host, const QString& folder) const
{
    return QStringLiteral("imaps://%1@%2:%3/%4").arg(kUser, host).arg(imapsPort_).arg(folder);
}

void Dovecot::HandOver() const
{
    ChownTree(dir_.filePath("mail"), MailOwner());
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
