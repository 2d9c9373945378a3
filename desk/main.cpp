// tarvelin-desk: the administrators' window over the reader's library.
#include "desk/deskwindow.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvelin"));
    QApplication::setApplicationName(QStringLiteral("tarvelin-desk"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(tarvelin::kDeskTitle));
    QSettings settings;
    tarvelin::DeskWindow window(
        settings, std::filesystem::path(QApplication::applicationDirPath().toStdU16String()));
    window.show();
    // The benchmark's probe: reads the remembered source at once and ends with the reading.
    if (qEnvironmentVariableIsSet("TARVELIN_DESK_READ_AND_QUIT")) {
        QObject::connect(&window, &tarvelin::DeskWindow::readingEnded, &application,
                         &QApplication::quit);
        QTimer::singleShot(0, &window, &tarvelin::DeskWindow::Read);
    }
    return QApplication::exec();
}
