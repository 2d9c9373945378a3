#include "program.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

namespace tarvelin {

Program::Program(const QStringList& environment)
{
    const QString binDir = qEnvironmentVariable("TARVELIN_BIN_DIR");
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("TARVELIN_PROBE"), QStringLiteral("1"));
    for (const QString& variable : environment) {
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    process_.setProcessEnvironment(variables);
    process_.setWorkingDirectory(binDir);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(binDir + QStringLiteral("/tarvelin"), {});
    process_.waitForStarted();
}

Program::~Program()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void Program::readOutput()
{
    process_.waitForReadyRead(10);
    while (process_.canReadLine()) {
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (line.startsWith(QLatin1String("probe "))) {
            reports_ << line;
        }
    }
}

std::optional<long long> Program::waitForReport(const char* event, int timeoutMs)
{
    const QString prefix = QStringLiteral("probe %1 ").arg(QLatin1String(event));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        readOutput();
        for (const QString& report : std::as_const(reports_)) {
            if (report.startsWith(prefix)) {
                return report.section(u' ', 3, 3).toLongLong();
            }
        }
        if (process_.state() == QProcess::NotRunning) {
            break;
        }
    }
    return std::nullopt;
}

int Program::reportCount(const char* event)
{
    readOutput();
    const QString prefix = QStringLiteral("probe %1 ").arg(QLatin1String(event));
    return static_cast<int>(std::count_if(reports_.cbegin(), reports_.cend(),
                                          [&](const QString& r) { return r.startsWith(prefix); }));
}

} // namespace tarvelin
