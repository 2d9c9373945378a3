#include "readerprogram.h"

#include "tests/sourcepath.h"

#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarvelin {

ReaderProgram::ReaderProgram(QString windowsReader) : windowsReader_(std::move(windowsReader)) {}

QString ReaderProgram::file() const
{
    return underWine()
               ? windowsReader_
               : qEnvironmentVariable("TARVELIN_BIN_DIR") + QStringLiteral("/tarvelin-read");
}

bool ReaderProgram::prepare(const QString& scratch)
{
    if (!underWine()) {
        return true;
    }
    prefixPath_ = scratch + QStringLiteral("/wine-prefix");
    prefix_ = std::make_unique<WinePrefix>(prefixPath_);
    return prefix_->create();
}

namespace {

// Wine names the Windows user after the Unix one.
QString UserName()
{
    const passwd* user = getpwuid(geteuid());
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString();
}

} // namespace

QString ReaderProgram::profileFolder() const
{
    return prefixPath_ + QStringLiteral("/drive_c/users/") + UserName();
}

QString ReaderProgram::profileFolderOnWindows()
{
    return QStringLiteral("C:/users/") + UserName();
}

void ReaderProgram::start(QProcess& process, const QStringList& arguments) const
{
    // Root's power to read any file would hide what the reader says of one it cannot read.
    process.setChildProcessModifier([] {
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    });
    if (!underWine()) {
        process.start(file(), arguments);
        return;
    }
    // No display: the reader is a console program, and Wine would otherwise open its desktop.
    QProcessEnvironment environment = process.processEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString());
    process.setProcessEnvironment(environment);
    process.start(SourcePath(QStringLiteral("scripts/wine.sh")),
                  QStringList{QStringLiteral("--prefix"), prefixPath_, windowsReader_} + arguments);
}

} // namespace tarvelin
