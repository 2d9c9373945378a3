#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The mailboxes the desk's tests read: made by the mailbox benchmark's generator, and read by
// tarvelin-read itself for what the window must show.

// Writes an mbox of `count` registration messages to `file`; empty when it worked.
QString GenerateMbox(const QString& file, int count);

// Writes each message of `mbox` as a file of a new Maildir at `folder`, as a delivery agent
// would; empty when it worked.
QString MboxToMaildir(const QString& mbox, const QString& folder);

// What `tarvelin-read ARGUMENTS` prints on standard output.
QByteArray ReaderOutput(const QStringList& arguments);

// What `tarvelin-read --check ARGUMENTS` finds: the applications it lists, those with a finding,
// and those the ban list names.
struct CheckedCounts
{
    int applications = 0;
    int withFindings = 0;
    int banned = 0;
};
CheckedCounts ReaderCheckCounts(const QStringList& arguments);
