/*
 * Runs a Python SMTP test server script as a child process for the lifetime of one SmtpPeer, and
 * reads back what that server stored. The constructor starts the script's "serve" mode with a
 * temporary directory and the caller's arguments, then reads the port the script prints. The
 * destructor closes stdin so the script ends, and kills it if it does not finish in time. Messages
 * are stored as .eml files in that directory, each with a .json envelope of the same stem. The
 * static helpers read those files, or run the script's "summarize" mode and parse its JSON output.
 */
#include "smtppeer.h"

#include "tests/sourcepath.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

// Debian's interpreter: the first python3 on PATH may lack Debian's aiosmtpd.
const QString kPython = QStringLiteral("/usr/bin/python3");
constexpr int kProcessWaitMs = 15000;

QString Script()
{
    return SourcePath(QStringLiteral("scripts/smtp_test_server.py"));
}

QJsonObject ParseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

SmtpPeer::SmtpPeer(const QStringList& arguments)
{
    process_.start(kPython, QStringList{Script(), QStringLiteral("serve"),
                                        QStringLiteral("--directory"), directory_.path()} +
                                arguments);
    if (!process_.waitForStarted(kProcessWaitMs)) {
        startError_ = process_.errorString();
        return;
    }
    // The script prints its port once it is bound.
    while (!process_.canReadLine() && process_.waitForReadyRead(kProcessWaitMs)) {
    }
    bool isNumber = false;
    // If no full line arrived in time, readLine yields a partial line or nothing. toInt then
    // fails, the port stays 0 and the script's stderr becomes the start error.
    port_ = process_.readLine().trimmed().toInt(&isNumber);
    if (!isNumber) {
        port_ = 0;
        startError_ = QString::fromUtf8(process_.readAllStandardError());
    }
}

SmtpPeer::~SmtpPeer()
{
    // Closing stdin ends the script.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kProcessWaitMs)) {
        process_.kill();
        process_.waitForFinished(kProcessWaitMs);
    }
}

QStringList SmtpPeer::storedMessages() const
{
    QStringList names = QDir(directory_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric collation orders "2.eml" before "10.eml", which plain string order would not.
    std::sort(names.begin(), names.end(), numeric);
    QStringList paths;
    for (const QString& name : names) {
        paths << directory_.filePath(name);
    }
    return paths;
}

QJsonObject SmtpPeer::Envelope(const QString& messagePath)
{
    // chopped(4) removes the ".eml" suffix, and the envelope shares the rest of the name.
    QFile file(messagePath.chopped(4) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return ParseObject(file.readAll());
}

QJsonObject SmtpPeer::Summarize(const QString& messagePath)
{
    QProcess summary;
    summary.start(kPython, {Script(), QStringLiteral("summarize"), messagePath});
    if (!summary.waitForFinished(kProcessWaitMs)) {
        return {};
    }
    return ParseObject(summary.readAllStandardOutput());
}

QByteArray SmtpPeer::LastPartBytes(const QString& messagePath)
{
    const QJsonArray parts = Summarize(messagePath)[QStringLiteral("parts")].toArray();
    return QByteArray::fromBase64(
        parts.last().toObject()[QStringLiteral("payload_base64")].toString().toLatin1());
}
