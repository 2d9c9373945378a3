#include "keyring.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

QString KeyringMissing()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return QStringLiteral("no session bus of the test's own");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        return QStringLiteral("no gnome-keyring-daemon");
    }
    return {};
}

QString StartKeyring()
{
    QProcess keyring;
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    keyring.write("keyring-password");
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(30000) || keyring.exitCode() != 0) {
        return QStringLiteral("gnome-keyring-daemon: ") + keyring.readAllStandardError();
    }
    return {};
}

std::pair<tarvelin::KeychainAnswer, QString> KeptPassword(const QString& key)
{
    QEventLoop loop;
    std::pair<tarvelin::KeychainAnswer, QString> kept{tarvelin::KeychainAnswer::Unavailable, {}};
    tarvelin::ReadPassword(key, &loop,
                           [&](tarvelin::KeychainAnswer answer, const QString& password) {
                               kept = {answer, password};
                               loop.quit();
                           });
    loop.exec();
    return kept;
}
