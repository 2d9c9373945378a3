// A bare frameless Qt window of the wizard's size: the yardstick of the start-up benchmark. It
// reports its first paint through the same probe as the wizard.
#include "app/probe.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(1010, 743);
    window.move(QGuiApplication::primaryScreen()->geometry().center() - window.rect().center());
    tarvelin::probe::ReportFirstPaint(&window, "welcome-painted", 1);
    window.show();
    return QApplication::exec();
}
