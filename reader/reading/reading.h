#pragma once

#include "application/settings.h"
#include "reader/applications/application.h"
#include "reader/checks/banlist.h"
#include "reader/reading/commandline.h"
#include "reader/sources/imap/login.h"
#include "reader/sources/imap/mailbox.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// What every run reads with: the key, the ban list when one is given, and the settings of the
// registration mailbox on its server for --imap.
struct Reading
{
    FileKey key;
    std::optional<BanList> bans;
    InboxSettings inbox;
    // Looks up an IMAP password that neither the settings nor ~/.netrc give; none by default.
    KeptPasswordLookup kept;
    // Asked for an IMAP password that nothing above gives.
    PasswordPrompt prompt = AskOnTerminal;
    // Told of each batch of new IMAP messages fetched; none by default.
    FetchObserver fetched;
};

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

} // namespace tarvelin
