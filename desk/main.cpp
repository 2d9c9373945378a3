// tarvelin-desk: the administrators' window over the reader's library.
#include "desk/deskwindow.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvelin"));
    QApplication::setApplicationName(QStringLiteral("tarvelin-desk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Заявки VELMORA"));
    QSettings settings;
    tarvelin::DeskWindow window(
        settings, std::filesystem::path(QApplication::applicationDirPath().toStdU16String()));
    window.show();
    return QApplication::exec();
}
