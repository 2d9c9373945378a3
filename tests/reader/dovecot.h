#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real Dovecot IMAP server for the tests, on ports of its own on 127.0.0.1 (and 127.0.0.2 with
// the same certificate, which names 127.0.0.1 only): its configuration, a CA and a server
// certificate made here, one passwd-file user and a Maildir, all in a temporary folder. It runs
// as the test's user; Dovecot's login processes never run as root, so under root they and the
// mail processes run as nobody. Its rawlog records every command of every session.
class Dovecot
{
public:
    static constexpr const char* kUser = "registration";
    static constexpr const char* kPassword = "Secret-7Kq!";

    Dovecot();
    ~Dovecot();
    Dovecot(const Dovecot&) = delete;
    Dovecot& operator=(const Dovecot&) = delete;

    // Empty when the server runs; otherwise what went wrong.
    const QString& failure() const { return failure_; }

    int imapsPort() const { return imapsPort_; }
    int imapPort() const { return imapPort_; }
    QString caFile() const { return dir_.filePath("ca.crt"); }
    // A CA that signed nothing the server shows.
    QString otherCaFile() const { return dir_.filePath("other-ca.crt"); }
    QString maildir() const { return dir_.filePath("mail/" + QString(kUser)); }
    QString Url(const QString& host = "127.0.0.1", const QString& folder = "INBOX") const;

    // Gives the Maildir's files to the user the mail processes run as.
    void HandOver() const;

    // The commands the client sent in the sessions since the last call, after the login.
    QStringList TakeCommands();

    // The folder's messages and their flags, as Dovecot's own doveadm reads them.
    QString Flags() const;

private:
    bool MakeCertificates();
    bool Start();
    QString Run(const QString& program, const QStringList& arguments, bool* ok = nullptr) const;

    QTemporaryDir dir_;
    QString failure_;
    int imapsPort_ = 0;
    int imapPort_ = 0;
    QStringList seenLogs_;
};
