#include "app/fonts.h"
#include "app/nativewindow.h"
#include "app/probe.h"
#include "app/tform1.h"
#include "app/translations.h"
#include "sysinfo/platform.h"
#include "wizard/messagebox.h"
#include "wizard/programfolders.h"

#include <QApplication>
#include <QStandardPaths>

namespace {

// The box names the file, the line and what is wrong there, for whoever keeps the settings.
const QString kSettingsErrorLead = QStringLiteral(
    "Программа не может быть запущена: в её настройках ошибка. Сообщите о ней администратору.\n\n");

} // namespace

int main(int argc, char* argv[])
{
    using namespace tarvelin;
    PrepareWindowSystem();
    QApplication app(argc, argv);
    // No display name: the window system would append it to every title, the boxes' included.
    QApplication::setApplicationName(kApplicationTitle);
    InstallQtTranslations();
    InstallFonts();

    const QString exeDir = ProgramDir();
    WindowEnvironment environment;
    try {
        environment.settings = LoadProgramSettings(std::filesystem::path(exeDir.toStdU16String()));
    } catch (const SettingsError& error) {
        InstallWindowIcon();
        ShowError(nullptr,
                  kSettingsErrorLead + QString::fromStdString(DescribeInRussian(error.problem())));
        return 2;
    }
    // Beside the program when the player may write there (a portable folder), else in a folder
    // of the player's own: an installed program's folder is not the player's to write.
    environment.applicationFileFolders = {
        exeDir, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)};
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
    if (probe::Enabled()) {
        probe::ReportFirstPaint(form.panel(Page::Main), "welcome-painted", 5);
    }
    form.show();
    return QApplication::exec();
}
