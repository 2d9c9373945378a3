#pragma once

#include "reader/applications/applicationfile.h"
#include "reader/checks/banlist.h"
#include "reader/reading/commandline.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// Where an application came from: a file, or an attachment of a message in a mailbox.
struct Origin
{
    // Names as bytes, shown through OneLineUtf8: "<mbox>#<number>" or a Maildir file, or a
    // mailbox that cannot be read; and, apart from the message, the file or attachment name.
    std::string place;
    bool isMessage = false;
    std::string date;      // the message's Date, From and Message-ID, UTF-8
    std::string from;      //
    std::string messageId; //
    std::string file;      // the file as given on the command line, or the attachment's name
    std::int64_t time = 0; // when it came in: the message's arrival (MailMessage::time), or the
                           // file's modification time; 0 unknown
};

// What every run reads with: the key, the ban list when one is given, and the settings of the
// registration mailbox on its server for --imap.
struct Reading
{
    FileKey key;
    std::optional<BanList> bans;
    InboxSettings inbox;
};

// One application as the runs see it.
struct Application
{
    Origin origin;
    ApplicationFile file; // its error is set when there is no text, also without an attachment
    std::vector<std::string> findings; // what is wrong with it, its ban matches aside
    std::vector<std::string> banned;   // the ban list's entries it matches (BanText)
};

// What --check reports: the findings, then a "banned: <entry>" for each ban match. Empty when
// the application is sound.
std::vector<std::string> ProblemsOf(const Application& application);

bool IsSound(const Application& application);

// The ban list's entries a file matches (BanText); none without a list or a text.
std::vector<std::string> BannedAs(const ApplicationFile& file, const std::optional<BanList>& bans);

// The problem a match is: "banned: <entry>".
std::string BanFinding(const std::string& entry);

using ApplicationVisitor = std::function<void(const Application&)>;

// Visits the applications the command names, one at a time: each file, or each .bf2 attachment
// of each message in its mailboxes. A message without one, with a broken MIME structure or an
// attachment that does not decode, and a mailbox that cannot be read, each come as an
// application with its problems, so none goes unreported.
void ReadApplications(const ReaderCommand& command, const Reading& reading,
                      const ApplicationVisitor& visit);

// ReadApplications that also tells whether every application was sound.
bool EveryApplication(const ReaderCommand& command, const Reading& reading,
                      const ApplicationVisitor& each);

// "tarvelin-read: <origin>: <problems>" on standard error.
void ReportProblems(const Application& application);

// The origin in one line safe for a terminal: the file, or the message (Date; From;
// Message-ID) and the attachment's name.
std::string Describe(const Origin& origin);

std::vector<std::string> Concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& second);

// The CSV columns that name a message, and their values for an origin.
std::vector<std::string> MessageCsvHeader();
std::vector<std::string> MessageCsvFields(const Origin& origin);

// Prints every application of the command's mailboxes under a "==> ... <==" line.
bool PrintMailboxes(const ReaderCommand& command, const Reading& reading);

// --check: a line for each application, "OK" or its problems.
bool CheckApplications(const ReaderCommand& command, const Reading& reading);

// --csv: a header, then a row for each application with a text: the message's columns for
// mailboxes, CsvHeader's, and Banned with a ban list. Problems go to standard error.
bool CsvApplications(const ReaderCommand& command, const Reading& reading);

// Each of the calls is true when every application is sound.

} // namespace tarvelin
