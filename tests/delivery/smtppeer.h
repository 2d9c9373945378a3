#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The test SMTP server (scripts/smtp_test_server.py) on 127.0.0.1, alive as long as this object.
class SmtpPeer
{
public:
    // `arguments` follow "serve"; the messages go to a fresh temporary directory.
    explicit SmtpPeer(const QStringList& arguments);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    // 0 when the server did not start; startError() then says why.
    int port() const { return port_; }
    QString startError() const { return startError_; }

    // The raw messages the server accepted, oldest first.
    QStringList storedMessages() const;
    // Envelope sender, recipients and login name of a stored message.
    static QJsonObject Envelope(const QString& messagePath);
    // The message as Python's email package reads it.
    static QJsonObject Summarize(const QString& messagePath);
    // The bytes of a stored message's last part, its attachment.
    static QByteArray LastPartBytes(const QString& messagePath);

private:
    QTemporaryDir directory_;
    QProcess process_;
    int port_ = 0;
    QString startError_;
};
