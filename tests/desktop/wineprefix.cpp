#include "wineprefix.h"

#include "tests/sourcepath.h"
#include "walk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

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
    // Exported to a file, which is UTF-16: reg query answers in the console's code page, which
    // turns Cyrillic into question marks.
    const QString file = path_ + QStringLiteral("/exported.reg");
    QFile::remove(file);
    if (!wine({QStringLiteral("reg"), QStringLiteral("export"), key,
               QStringLiteral("Z:") + QDir::toNativeSeparators(file), QStringLiteral("/y"),
               QStringLiteral("/reg:%1").arg(view)})) {
        return {};
    }
    QFile exported(file);
    if (!exported.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringDecoder utf16(QStringDecoder::Utf16);
    const QString text = utf16(exported.readAll());
    // The key's own values stand between its header and the first subkey's.
    const QString values = text.section(QStringLiteral("\n["), 1, 1);
    // "<name>"="<value>", the value's backslashes and quotes escaped.
    const QRegularExpression line(QStringLiteral("^\"%1\"=\"((?:[^\"\\\\]|\\\\.)*)\"\r?$")
                                      .arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption |
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(values);
    if (!match.hasMatch()) {
        return {};
    }
    QString value = match.captured(1);
    value.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
    return value;
}

QStringList WinePrefix::environment() const
{
    return {QStringLiteral("WINEPREFIX=") + path_};
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

} // namespace tarvelin
