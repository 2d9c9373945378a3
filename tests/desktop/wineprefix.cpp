#include "wineprefix.h"

#include "tests/sourcepath.h"
#include "walk.h"

#include <QProcess>
#include <QRegularExpression>

namespace tarvelin {

namespace {

QString WineScript()
{
    return SourcePath(QStringLiteral("scripts/wine.sh"));
}

} // namespace

WinePrefix::WinePrefix(QString path) : path_(std::move(path)) {}

WinePrefix::~WinePrefix()
{
    // The server has ended before the folder goes: a new folder that gets this one's inode would
    // otherwise be served, and killed, by it.
    QString ignored;
    RunToEnd(QStringLiteral(TARVELIN_WINESERVER), {QStringLiteral("-k")}, environment(), &ignored);
    RunToEnd(QStringLiteral(TARVELIN_WINESERVER), {QStringLiteral("-w")}, environment(), &ignored);
}

bool WinePrefix::create()
{
    // A copy of the prefix the run booted, where there is one, as booting takes long.
    const QString booted = qEnvironmentVariable("TARVELIN_WINE_BOOTED");
    if (!booted.isEmpty()) {
        return RunToEnd(QStringLiteral("cp"), {QStringLiteral("-a"), booted, path_});
    }
    return wine({QStringLiteral("wineboot"), QStringLiteral("-i")});
}

bool WinePrefix::wine(const QStringList& arguments, QString* output)
{
    const bool succeeded =
        RunToEnd(WineScript(), QStringList{QStringLiteral("--prefix"), path_} << arguments,
                 {QStringLiteral("DISPLAY=")}, output);
    return RunToEnd(QStringLiteral(TARVELIN_WINESERVER), {QStringLiteral("-w")}, environment()) &&
           succeeded;
}

int WinePrefix::status(const QStringList& arguments, Wait wait)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("DISPLAY"), QString());
    process.setProcessEnvironment(variables);
    process.start(WineScript(), QStringList{QStringLiteral("--prefix"), path_} << arguments);
    const bool ended =
        process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit &&
        (wait == Wait::ForTheProgram ||
         RunToEnd(QStringLiteral(TARVELIN_WINESERVER), {QStringLiteral("-w")}, environment()));
    return ended ? process.exitCode() : -1;
}

std::unique_ptr<Program> WinePrefix::start(const QString& executable, const QString& workingDir,
                                           const QStringList& environment)
{
    return std::make_unique<Program>(
        ProgramStart{.executable = WineScript(),
                     .arguments = {QStringLiteral("--prefix"), path_, executable},
                     .workingDir = workingDir,
                     .environment = environment,
                     .user = {},
                     .home = {}});
}

QString WinePrefix::driveC(const QString& path) const
{
    return path_ + QStringLiteral("/drive_c/") + path;
}

QString WinePrefix::profile(const QString& path) const
{
    // Wine names the profile folder after the Unix user.
    return driveC(QStringLiteral("users/%1/%2")
                      .arg(qEnvironmentVariable("USER", QStringLiteral("root")), path));
}

QString WinePrefix::registryValue(const QString& key, const QString& name, int view)
{
    QString answer;
    if (!wine({QStringLiteral("reg"), QStringLiteral("query"), key, QStringLiteral("/v"), name,
               QStringLiteral("/reg:%1").arg(view)},
              &answer)) {
        return {};
    }
    // "    <name>    REG_SZ    <value>"
    const QRegularExpression line(
        QStringLiteral("^\\s+%1\\s+REG_\\w+\\s+(.*)$").arg(QRegularExpression::escape(name)),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(answer);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QStringList WinePrefix::environment() const
{
    return {QStringLiteral("WINEPREFIX=") + path_};
}

} // namespace tarvelin
