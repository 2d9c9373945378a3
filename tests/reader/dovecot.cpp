/*
 * Runs a Dovecot server for the tests and makes sure it ends. The constructor has the Python
 * script start the server in a temporary folder and read back its two ports. It then forks a
 * detached guard that holds the read end of a pipe. When the destructor closes the write end, or
 * the test process dies, the guard sees end of file and sends SIGTERM to the pid in
 * run/master.pid. The destructor then waits up to ten seconds for that file to go.
 */
#include "dovecot.h"

#include "tests/sourcepath.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Who the mail processes run as: the test's user, or nobody under root.
const passwd* MailOwner()
{
    // Under root the Maildir goes to nobody; otherwise the mail processes keep the test's own
    // user.
    return geteuid() == 0 ? getpwnam("nobody") : getpwuid(geteuid());
}

void ChownTree(const QString& path, const passwd* owner)
{
    if (geteuid() != 0) {
        return;
    }
    (void)chown(QFile::encodeName(path).constData(), owner->pw_uid, owner->pw_gid);
    // Hidden entries are included so Maildir folders whose names start with a dot change owner
    // too.
    QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        (void)chown(QFile::encodeName(entries.next()).constData(), owner->pw_uid, owner->pw_gid);
    }
}

// The pid in the file at `path`; 0 when there is none. System calls only, as after fork.
pid_t PidIn(const char* path)
{
    const int file = open(path, O_RDONLY);
    if (file < 0) {
        return 0;
    }
    char text[32];
    const ssize_t size = read(file, text, sizeof text);
    close(file);
    pid_t pid = 0;
    // Digits are read up to the first non-digit, so "1234\n" gives 1234; a file without leading
    // digits gives 0.
    for (ssize_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        pid = pid * 10 + (text[i] - '0');
    }
    return pid;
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
    // The guard is started before the script's output is checked, so a server the script did start
    // is still ended when its output is wrong.
    Guard();
    if (!ok || ports.size() != 2) {
        failure_ = "dovecot_test_server.py: " + ports.join(' ');
        return;
    }
    imapsPort_ = ports[0].toInt();
    imapPort_ = ports[1].toInt();
}

void Dovecot::Guard()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        failure_ = "no pipe to guard the server with";
        return;
    }
    const QByteArray pidFile = QFile::encodeName(dir_.filePath("run/master.pid"));
    const pid_t child = fork();
    if (child == 0) {
        // The guard leaves the test's process tree, which CTest's time-out kills, and waits for
        // the pipe to close: the test has ended, however. The test has threads: system calls
        // only.
        setsid();
        // The middle process exits at once, so the waitpid below returns and the guard is no child
        // of the test.
        if (fork() != 0) {
            _exit(0);
        }
        dup2(ends[0], STDIN_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // This also closes the guard's copy of the write end; otherwise read would never see end
        // of file.
        close_range(3, ~0U, 0);
        char byte = 0;
        // Read returns 0 only once every write end is closed; EINTR is retried, other errors end
        // the wait.
        for (ssize_t got = 0; (got = read(STDIN_FILENO, &byte, 1)) != 0;) {
            if (got < 0 && errno != EINTR) {
                break;
            }
        }
        if (const pid_t master = PidIn(pidFile.constData()); master > 0) {
            kill(master, SIGTERM);
        }
        _exit(0);
    }
    close(ends[0]);
    if (child < 0) {
        close(ends[1]);
        failure_ = "no process to guard the server with";
        return;
    }
    waitpid(child, nullptr, 0);
    guard_ = ends[1];
}

Dovecot::~Dovecot()
{
    if (guard_ < 0) {
        return;
    }
    // Closing the only write end wakes the guard, which stops the server.
    close(guard_);
    // Dovecot removes its pid file as it ends; the process itself may stay a zombie where
    // nothing reaps what daemons leave.
    const QString pidFile = dir_.filePath("run/master.pid");
    const QDeadlineTimer deadline(10000);
    while (QFile::exists(pidFile) && !deadline.hasExpired()) {
        QThread::msleep(20);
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
    // Error output is added only on failure, so a good run yields just the ports and a bad one
    // carries the script's messages into failure_.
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
    // seenLogs_ keeps each log from being read twice, so each call returns only commands from
    // sessions logged since the previous call.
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
            // An empty or short line is skipped; "12:00 a1 SELECT INBOX" yields "SELECT INBOX".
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
