#pragma once

#include "reader/applications/applicationfile.h"
#include "reader/text/finding.h"

#include <cstdint>
#include <functional>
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

// One application as the runs see it.
struct Application
{
    Origin origin;
    ApplicationFile file; // its error is set when there is no text, also without an attachment
    std::vector<Finding> findings;   // what is wrong with it, its ban matches aside
    std::vector<std::string> banned; // the ban list's entries it matches (BanText)
};

using ApplicationVisitor = std::function<void(const Application&)>;

// The origin in one line safe for a terminal: the file, or the message (Date; From;
// Message-ID) and the attachment's name.
std::string Describe(const Origin& origin);

} // namespace tarvelin
