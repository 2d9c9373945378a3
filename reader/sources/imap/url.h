#pragma once

#include "application/settings.h"

#include <filesystem>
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

// The text as a message may show it, however a URL in it is spelled: whatever stands between
// the scheme's separators and the last "@", where a user and a password would be, stays out.
std::string WithoutUserInfo(const std::string& text);

// The settings' [Inbox] Url is an IMAP URL, or empty. Throws SettingsError otherwise.
void CheckInboxUrl(const InboxSettings& inbox);

// Whether a file that holds a password is its user's alone: on Windows, where file modes say
// nothing, one under the user's profile (%USERPROFILE%); elsewhere one that neither its group
// nor others may use.
bool IsPrivateFile(const std::filesystem::path& path);

// Throws ImapError (NoCredentials): the password in `file` is not used, as others can read it.
[[noreturn]] void RefusePasswordFile(const std::filesystem::path& file);

// The settings' [Inbox] Password, from the settings `file`, is used only when the file is
// private. Throws ImapError (NoCredentials) otherwise.
void CheckInboxPassword(const InboxSettings& inbox, const std::filesystem::path& file);

} // namespace tarvelin
