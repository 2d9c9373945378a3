#pragma once

#include "reader/reading/reading.h"

#include <string>

namespace tarvelin {

// Prints every application of the command's mailboxes under a "==> ... <==" line.
bool PrintMailboxes(const ReaderCommand& command, const Reading& reading);

// --check: a line for each application, "OK" or its findings.
bool CheckApplications(const ReaderCommand& command, const Reading& reading);

// The CSV of --csv, made one record at a time.
class CsvTable
{
public:
    // The columns of a message's origin when `fromMail`, a Banned column when `withBans`.
    CsvTable(bool fromMail, bool withBans) : fromMail_(fromMail), withBans_(withBans) {}

    std::string Header() const;
    // The application's record; empty for one without a text.
    std::string Row(const Application& application) const;

private:
    bool fromMail_;
    bool withBans_;
};

// --csv: a header, then a row for each application with a text: the message's columns for
// mailboxes, CsvHeader's, and Banned with a ban list. Problems go to standard error.
bool CsvApplications(const ReaderCommand& command, const Reading& reading);

// Each of the calls is true when every application is sound.

} // namespace tarvelin
