#pragma once

#include "reader/reading/commandline.h"

#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace tarvelin {

// Where the window takes the applications from.
enum class SourceKind { Server, Maildir, Mbox, Files };

// What the administrator chose: one source and, optionally, the ban list. The password is not
// part of it: it lives in the keychain or in the administrator's head.
struct DeskSource
{
    SourceKind kind = SourceKind::Server;
    QString server; // host, or host:port
    QString folder = QStringLiteral("INBOX");
    QString user;
    QString maildir;
    QString mbox;
    QStringList files;
    QString banList; // empty for none
    bool rememberPassword = false;
};

// The IMAP URL of the mailbox on its server: imaps://user@server/folder.
QString ServerUrl(const DeskSource& source);

// The reader's command for the source, writing no output of its own.
ReaderCommand CommandFor(const DeskSource& source);

// Why the source cannot be read, in Russian, before anything is read: a field left empty, a
// folder that does not exist, a file that cannot be read. Nothing when it may be read.
std::optional<QString> SourceProblem(const DeskSource& source);

// The keychain entry of the source's password, the one tarvelin-read looks up too; empty when
// the server is no server.
QString PasswordKey(const DeskSource& source);

// The source remembered for the next start, and read back.
void SaveSource(QSettings& settings, const DeskSource& source);
DeskSource LoadSource(QSettings& settings);

} // namespace tarvelin
