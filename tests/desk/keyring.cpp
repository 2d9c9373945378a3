/*
 * Lets the desk tests find out whether a private keyring can run and then start one. StartKeyring
 * launches the daemon unlocked, writing the password to its standard input.
 */
#include "keyring.h"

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
    // The wait lasts up to 30 seconds, and a timeout or nonzero exit returns the daemon's error
    // output.
    if (!keyring.waitForFinished(30000) || keyring.exitCode() != 0) {
        return QStringLiteral("gnome-keyring-daemon: ") + keyring.readAllStandardError();
    }
    return {};
}
