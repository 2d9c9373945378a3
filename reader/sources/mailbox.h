#pragma once

#include "reader/text/finding.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// A .bf2 attachment of a message, decoded from its transfer encoding.
struct MailAttachment
{
    std::string name;               // the file name the message gives it, UTF-8
    std::string bytes;              // the decoded bytes; empty when `problem` is set
    std::optional<Finding> problem; // why it gives no bytes: damaged base64, far too large,
                                    // unreadable
};

// One message of a mailbox: what names it, and its .bf2 attachments in message order, also
// those of the messages attached to it (a forwarded application).
struct MailMessage
{
    std::string place;             // "<mbox>#<number>", or the path of its Maildir file, as
                                   // bytes (see PathBytes)
    std::string date;              // the Date header as written, UTF-8
    std::string from;              // From, decoded to UTF-8
    std::string messageId;         // "<id>", or empty
    std::int64_t time = 0;         // when it came in, as seconds since 1970 (ArrivalTime)
    std::vector<Finding> problems; // what is wrong with the message itself: unreadable,
                                   // a broken MIME structure, a Date far from its arrival
    std::vector<MailAttachment> attachments;
};

using MessageVisitor = std::function<void(const MailMessage&)>;

// What of a mailbox could not be read, and why: the mailbox itself, a message file of a Maildir,
// or its cur/ or new/. `place` is bytes (see PathBytes).
using ProblemVisitor = std::function<void(const std::string& place, const Finding& why)>;

// Visits the messages of an mbox file in order, one at a time: the file is streamed, never
// loaded whole, and opened read-only. A message arrived at the date of its topmost Received
// header, else at that of its "From " line (see DateFinding). Why reading could not start or had to
// stop goes to `problem`; the messages before that point have been visited.
void ReadMbox(const std::filesystem::path& path, const MessageVisitor& visit,
              const ProblemVisitor& problem);

// Visits the messages in a Maildir's cur/ and new/ in the order of their file names. Nothing
// is moved, renamed or flagged. A message arrived at the date of its topmost Received header,
// else at the time its file's name begins with, else at the file's modification time. A directory
// that is no Maildir, a cur/ or new/ that cannot be listed and a message file that cannot be read
// go to `problem`.
void ReadMaildir(const std::filesystem::path& path, const MessageVisitor& visit,
                 const ProblemVisitor& problem);

// Reads a message held in memory, one that a server keeps (IMAP). It came in at the date of its
// topmost Received header, else at `arrival`, when the server stored it (INTERNALDATE, which a
// copy or a migration sets to its own day); 0 when the server gave none.
MailMessage ReadServerMessage(std::string_view bytes, std::string place, std::int64_t arrival);

} // namespace tarvelin
