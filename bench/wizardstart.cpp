// Starts the wizard as the program does and reports when the welcome page is first painted.
#include "app/fonts.h"
#include "app/tform1.h"
#include "probe.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    using namespace tarvelin;
    QApplication app(argc, argv);
    InstallFonts();
    WindowEnvironment environment;
    environment.exeDir = QApplication::applicationDirPath();
    environment.platformName = [] {
        return std::string("WinNT");
    };
    environment.endProgram = [] {
        QCoreApplication::exit(0);
    };
    TForm1 form(std::move(environment));
    form.FormCreate();
    ReportFirstPaint(form.panel(Page::Main));
    form.show();
    return QApplication::exec();
}
