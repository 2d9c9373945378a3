#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// A .bf2 attachment of a message, decoded from its transfer encoding.
struct MailAttachment
{
    std::string name;    // the file name the message gives it, UTF-8
    std::string bytes;   // the decoded bytes; empty when `problem` is set
    std::string problem; // why it gives no bytes: damaged base64, far too large
};

// One message of a mailbox: what names it, and its .bf2 attachments in message order.
struct MailMessage
{
    std::string place;                 // "<mbox>#<number>", or the path of its Maildir file, as
                                       // bytes (see PathBytes)
    std::string date;                  // the Date header as written, UTF-8
    std::string from;                  // From, decoded to UTF-8
    std::string messageId;             // "<id>", or empty
    std::int64_t time = 0;             // Date as seconds since 1970; 0 without a readable Date
    std::vector<std::string> problems; // what is wrong with the message itself: unreadable,
                                       // a broken MIME structure
    std::vector<MailAttachment> attachments;
};

using MessageVisitor = std::function<void(const MailMessage&)>;

// Visits the messages of an mbox file in order, one at a time: the file is streamed, never
// loaded whole, and opened read-only. Returns why reading could not start or had to stop; the
// messages before that point have been visited.
std::optional<std::string> ReadMbox(const std::filesystem::path& path, const MessageVisitor& visit);

// Visits the messages in a Maildir's cur/ and new/ in the order of their file names. Nothing
// is moved, renamed or flagged. Returns why the directory is no Maildir.
std::optional<std::string> ReadMaildir(const std::filesystem::path& path,
                                       const MessageVisitor& visit);

} // namespace tarvelin
