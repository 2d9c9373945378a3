// The floor of the start-up benchmark: the bare window of bench-barewindow showing only what any
// window showing the welcome page must, its picture and a line of its text, built by the
// wizard's own controls with its fonts. It reports its first paint through the wizard's probe.
#include "app/fonts.h"
#include "app/probe.h"
#include "wizard/widgets.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    using namespace tarvelin;
    QApplication app(argc, argv);
    InstallFonts();
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(1010, 743);
    window.move(QGuiApplication::primaryScreen()->geometry().center() - window.rect().center());
    MakePicture(&window, QStringLiteral("bg1"), QStringLiteral(":/images/bg1.jpg"), window.rect());
    MakeLabel(&window, QStringLiteral("WelcomeText"), QStringLiteral("Добро пожаловать"),
              {0, 112, 1009, 33}, PixelFont(QStringLiteral("Tahoma"), 27), kMaroon,
              Qt::AlignHCenter | Qt::AlignTop);
    probe::ReportFirstPaint(&window, "welcome-painted", 1);
    window.show();
    return QApplication::exec();
}
