#pragma once

#include "reader/reading/reading.h"

namespace tarvelin {

// Prints every application of the command's mailboxes under a "==> ... <==" line.
bool PrintMailboxes(const ReaderCommand& command, const Reading& reading);

// --check: a line for each application, "OK" or its findings.
bool CheckApplications(const ReaderCommand& command, const Reading& reading);

// --csv: a header, then a row for each application with a text: the message's columns for
// mailboxes, CsvHeader's, and Banned with a ban list. Problems go to standard error.
bool CsvApplications(const ReaderCommand& command, const Reading& reading);

// Each of the calls is true when every application is sound.

} // namespace tarvelin
