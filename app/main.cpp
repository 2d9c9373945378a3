#include "app/fonts.h"
#include "app/nativewindow.h"
#include "app/probe.h"
#include "app/screenfit.h"
#include "app/startsettings.h"
#include "app/tform1.h"
#include "app/translations.h"
#include "sysinfo/platform.h"
#include "wizard/programfolders.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <optional>
#include <vector>

int main(int argc, char* argv[])
{
    using namespace tarvelin;
    PrepareWindowSystem();
    // Qt takes its own options (-platform, -display, -style, ...) out of the arguments it is
    // given: the first application object gets a copy, so that a restart finds them all again.
    int firstArgc = argc;
    std::vector<char*> firstArgv(argv, argv + argc + 1);
    std::optional<QApplication> app(std::in_place, firstArgc, firstArgv.data());
    // Qt's scale is settled when the application starts: a window that would not fit the
    // screen's work area at the system's scale (a laptop at 150 %, say) starts it once more, at
    // the largest scale at which it fits. The primary screen decides, as the window opens centred
    // on it; the factor then scales every screen alike, so a window moved to another screen is
    // not fitted to that one again.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const qreal factor = ScaleFactorToFit(*screen, kWindowSize);
        if (factor < 1.0) {
            const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                     ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                     : 1.0;
            app.reset();
            qputenv("QT_SCALE_FACTOR", QByteArray::number(scale * factor, 'g', 6));
            app.emplace(argc, argv);
        }
    }
    // No display name: the window system would append it to every title, the boxes' included.
    QApplication::setApplicationName(kApplicationTitle);
    InstallQtTranslations();
    InstallFonts();

    const QString exeDir = ProgramDir();
    const std::filesystem::path exePath(exeDir.toStdU16String());
    std::optional<Settings> settings = LoadStartSettings(exePath);
    if (!settings) {
        return 2;
    }
    WindowEnvironment environment;
    environment.settings = std::move(*settings);
    // An installed program's folder is not the player's to write, whatever the rights the
    // program runs with; a portable copy keeps the file beside itself where it may.
    const QString ownFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    environment.applicationFileFolders = IsInstalled(exeDir)
                                             ? ApplicationFileFolders{{}, ownFolder}
                                             : ApplicationFileFolders{exeDir, ownFolder};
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
        // In thousandths: shows from outside whether the start was fitted to the screen.
        probe::Report("window-scale", qRound(form.devicePixelRatioF() * 1000));
        probe::ReportFirstPaint(form.panel(Page::Main), "welcome-painted", 5);
    }
    form.show();
    return QApplication::exec();
}
