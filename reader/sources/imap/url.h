#pragma once

#include "application/settings.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// A mailbox on an IMAP server, as an IMAP URL names it (RFC 5092):
// imaps://registration@mail.velmora.example/INBOX. "imaps" speaks TLS from the first byte;
// "imap" is taken only with STARTTLS, so that neither the password nor the mail crosses the
// network in the clear.
struct ImapUrl
{
    bool implicitTls = true;
    std::string host; // a name or an address; an IPv6 address without its brackets
    int port = 993;
    std::string user;   // decoded; empty when the URL names none
    std::string folder; // decoded, UTF-8; INBOX when the URL names none

    // The URL again, without a user or port the reader would not need: the form messages and
    // the cache key use.
    std::string Text() const;
    // True when both name the same server (scheme, host, port).
    bool SameServer(const ImapUrl& other) const;
};

// Reads an IMAP URL; nothing when the text is none that names a mailbox: another scheme, a
// password or an AUTH mechanism in it, a message part (";UID=", "?"), a folder that is no
// UTF-8, a user outside ASCII, a port outside 1-65535, a control character.
std::optional<ImapUrl> ParseImapUrl(std::string_view text);

// The URL as an error may show it: a password written into it stays out.
std::string WithoutUserInfo(const std::string& url);

// The settings' [Inbox] Url is an IMAP URL, or empty. Throws SettingsError otherwise.
void CheckInboxUrl(const InboxSettings& inbox);

} // namespace tarvelin
