#include "app/fonts.h"
#include "app/tform1.h"
#include "sysinfo/platform.h"
#include "wizard/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char* argv[])
{
    using namespace tarvelin;
    // The browser module, loaded later, shares GL contexts with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/tarvelin.png")));
    InstallFonts();

    const QString exeDir = QApplication::applicationDirPath();
    WindowEnvironment environment;
    try {
        environment.settings = LoadProgramSettings(std::filesystem::path(exeDir.toStdU16String()));
    } catch (const SettingsError& error) {
        ShowError(nullptr, QString::fromUtf8(error.what()));
        return 2;
    }
    environment.exeDir = exeDir;
    environment.platformName = [] {
        return GetPlatformName();
    };
    environment.endProgram = [] {
        QCoreApplication::exit(0);
    };

    TForm1 form(std::move(environment));
    if (!form.FormCreate()) {
        return 1;
    }
    form.show();
    return QApplication::exec();
}
