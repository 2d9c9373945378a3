// A bare frameless Qt window of the wizard's size: the baseline of the start-up benchmark.
#include "probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setFixedSize(1010, 743);
    ReportFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
