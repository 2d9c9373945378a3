#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real Dovecot IMAP server for the tests, started by scripts/dovecot_test_server.py in a
// temporary folder on ports of its own, its Maildir filled from an mbox; see the script. It ends
// with the test's process, also when CTest's time-out kills that.
class Dovecot
{
public:
    static constexpr const char* kUser = "registration";
    static constexpr const char* kPassword = "Secret-7Kq!";

    // Serves `mbox`, its first `unread` messages unread in new/.
    Dovecot(const QString& mbox, int unread);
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
    // Starts the process that ends the server once `guard_` closes.
    void Guard();
    QString Run(const QString& program, const QStringList& arguments, bool* ok = nullptr) const;

    QTemporaryDir dir_;
    QString failure_;
    int imapsPort_ = 0;
    int imapPort_ = 0;
    QStringList seenLogs_;
    int guard_ = -1; // the end of a pipe only this process holds
};
