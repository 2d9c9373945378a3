/*
 * Starts the program under test with its probe on, either as the current user with the system
 * environment plus extra variables, or as another user through setpriv and `env -i` with only a
 * login's environment. Standard output and error are merged and gathered line by line; lines
 * starting "probe " are kept as reports. The waits scan those reports by event name and read the
 * fourth field as the value. Reports are never dropped, so each wait or count sees every report
 * since the start.
 */
#include "program.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

namespace tarvelin {

Program::Program(const QStringList& environment)
    : Program(ProgramStart{.executable = {},
                           .arguments = {},
                           .workingDir = {},
                           .environment = environment,
                           .user = {},
                           .home = {}})
{}

Program::Program(const ProgramStart& start)
{
    const QString binDir = qEnvironmentVariable("TARVELIN_BIN_DIR");
    const QString executable =
        start.executable.isEmpty() ? binDir + QStringLiteral("/tarvelin") : start.executable;
    // The probe variable goes first, so an entry in start.environment naming TARVELIN_PROBE comes
    // later and wins.
    QStringList variables = {QStringLiteral("TARVELIN_PROBE=1")};
    variables << start.environment;
    process_.setWorkingDirectory(start.workingDir.isEmpty() ? binDir : start.workingDir);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    if (start.user.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : std::as_const(variables)) {
            // Splits at the first '=': "A=b=c" sets A to "b=c", and an entry without '=' gets an
            // empty value.
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        }
        process_.setProcessEnvironment(environment);
        process_.start(executable, start.arguments);
    } else {
        const QStringList login = {
            QStringLiteral("HOME=") + start.home,
            QStringLiteral("USER=") + start.user,
            QStringLiteral("LOGNAME=") + start.user,
            QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
            QStringLiteral("LANG=C.UTF-8"),
            QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
            QStringLiteral("XAUTHORITY=") + start.home + QStringLiteral("/.Xauthority"),
        };
        // setpriv runs the program in its own process, so that its id is the window's.
        process_.start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=") + start.user,
                                   QStringLiteral("--regid=") + start.user,
                                   QStringLiteral("--init-groups"), QStringLiteral("--"),
                                   QStringLiteral("env"), QStringLiteral("-i")}
                           << login << variables << executable << start.arguments);
    }
    process_.waitForStarted();
}

Program::~Program()
{
    // A running program is killed and given up to five seconds to end before the QProcess goes
    // away with it.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool Program::waitForEnd(int timeoutMs)
{
    // Checking the state first gives true for a program that has already ended, where
    // waitForFinished alone would return false.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

void Program::readOutput()
{
    // The short wait lets output on its way arrive; only whole lines are taken, so a partial line
    // stays buffered until its newline comes.
    process_.waitForReadyRead(10);
    while (process_.canReadLine()) {
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        output_ += line + u'\n';
        if (line.startsWith(QLatin1String("probe "))) {
            reports_ << line;
        }
    }
}

std::optional<long long> Program::waitForReport(const char* event, int timeoutMs)
{
    // The trailing space keeps event "start" from matching a report of "startup".
    const QString prefix = QStringLiteral("probe %1 ").arg(QLatin1String(event));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        readOutput();
        for (const QString& report : std::as_const(reports_)) {
            if (report.startsWith(prefix)) {
                // Fields count from zero: "probe ready 120 42" gives 42; a value that does not
                // parse gives 0.
                return report.section(u' ', 3, 3).toLongLong();
            }
        }
        // The end is checked after scanning, so reports written just before the program ended are
        // still found.
        if (process_.state() == QProcess::NotRunning) {
            break;
        }
    }
    return std::nullopt;
}

bool Program::waitForValue(const char* event, long long value, int timeoutMs)
{
    const QString prefix = QStringLiteral("probe %1 ").arg(QLatin1String(event));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && process_.state() != QProcess::NotRunning) {
        readOutput();
        for (const QString& report : std::as_const(reports_)) {
            // Any matching report counts, not only the first: after "probe x 5 1" and "probe x 9
            // 2", waiting for 2 succeeds.
            if (report.startsWith(prefix) && report.section(u' ', 3, 3).toLongLong() == value) {
                return true;
            }
        }
    }
    return false;
}

QString Program::output()
{
    readOutput();
    return output_;
}

int Program::reportCount(const char* event)
{
    readOutput();
    const QString prefix = QStringLiteral("probe %1 ").arg(QLatin1String(event));
    return static_cast<int>(std::count_if(reports_.cbegin(), reports_.cend(),
                                          [&](const QString& r) { return r.startsWith(prefix); }));
}

} // namespace tarvelin
