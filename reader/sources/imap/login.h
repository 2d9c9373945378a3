#pragma once

#include "application/settings.h"
#include "reader/sources/imap/session.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// A login and password of a ~/.netrc.
struct NetrcEntry
{
    std::string login;
    std::string password;
};

// The entry of a ~/.netrc text for `host` (its "machine", else "default") whose login is
// `user`, or any login when `user` is empty.
std::optional<NetrcEntry> NetrcFor(std::string_view text, const std::string& host,
                                   const std::string& user);

// The password kept for a user on a URL's server, as the system's keychain holds it; nothing
// when none is kept.
using KeptPasswordLookup =
    std::function<std::optional<std::string>(const ImapUrl& url, const std::string& user)>;

// Asks for a password on the terminal without echo; nothing when standard input is none.
using PasswordPrompt = std::function<std::optional<std::string>(const std::string& question)>;
std::optional<std::string> AskOnTerminal(const std::string& question);

// What the reader logs in to `url` with. [Inbox] counts only when its Url names the same
// server; another server gets the defaults (the system's certificates, 60 s). The user comes
// from the URL, else from [Inbox] Url, else [Inbox] User; the password from [Inbox] (only for
// that same user), else from `netrc` (a file only its owner can read), else from `kept` (when
// given), else from `prompt`. Throws ImapError (NoCredentials) when there is no user or password.
ImapConnection ConnectionFor(const ImapUrl& url, const InboxSettings& inbox,
                             const std::filesystem::path& netrc, const KeptPasswordLookup& kept,
                             const PasswordPrompt& prompt);

// ~/.netrc of the user running the reader.
std::filesystem::path NetrcPath();

} // namespace tarvelin
