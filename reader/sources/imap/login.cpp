/*
 * Works out the user and password for logging in to an IMAP server, reading ~/.netrc along the
 * way. ConnectionFor applies [Inbox] only when its Url names the same server, and takes the user
 * from the URL or else from those settings. It then tries the password sources in a fixed order:
 * [Inbox] Password, the netrc file, the keychain lookup, then the prompt, and it stops at the
 * first that answers. NetrcFor scans the netrc text word by word. A missing user or password ends
 * in an ImapError with NoCredentials.
 */
#include "reader/sources/imap/login.h"

#include "reader/text/filenames.h"
#include "reader/text/terminal.h"

#include <QDir>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tarvelin {

namespace {

[[noreturn]] void NoCredentials(const std::string& english, const std::string& russian)
{
    throw ImapError(ImapFault::NoCredentials, english, russian);
}

// The settings' [Inbox] when its Url names the server of `url`.
const InboxSettings* InboxFor(const ImapUrl& url, const InboxSettings& inbox)
{
    // A Url in the settings that does not parse makes them count for no server.
    const std::optional<ImapUrl> configured = ParseImapUrl(inbox.url);
    return configured && configured->SameServer(url) ? &inbox : nullptr;
}

// The user the settings' [Inbox] logs in as: the one its Url names, else its User.
std::string ConfiguredUser(const InboxSettings& inbox)
{
    // Dereferenced unchecked: this is only called once InboxFor has matched, so the Url is known
    // to parse.
    const std::string named = ParseImapUrl(inbox.url)->user;
    return named.empty() ? inbox.user : named;
}

std::string ReadNetrc(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload keeps a failing check from throwing. A file that is missing or not
    // regular reads as empty, and NetrcFor then finds nothing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<std::string> NetrcPassword(const std::filesystem::path& netrc,
                                         const std::string& host, const std::string& user)
{
    const std::optional<NetrcEntry> entry = NetrcFor(ReadNetrc(netrc), host, user);
    if (!entry) {
        return std::nullopt;
    }
    // Permissions are checked only once an entry matches, so a loose file without this server's
    // entry is never refused.
    if (!IsPrivateFile(netrc)) {
        RefusePasswordFile(netrc);
    }
    return entry->password;
}

} // namespace

std::optional<NetrcEntry> NetrcFor(std::string_view text, const std::string& host,
                                   const std::string& user)
{
    std::istringstream words{std::string(text)};
    std::string word;
    std::optional<NetrcEntry> entry;
    bool matches = false;
    // True when the entry being read belongs to `host` and, where a user is asked for, has that
    // login.
    const auto finish = [&]() -> bool {
        return matches && entry && (user.empty() || entry->login == user);
    };
    while (words >> word) {
        if (word == "machine" || word == "default") {
            if (finish()) {
                return entry;
            }
            std::string name;
            // A name is read only after "machine", while "default" matches any host. For example,
            // with host h and user u, "machine x login u machine h login u password p" returns {u,
            // p} at the end of the text.
            matches = word == "default" || ((words >> name) && name == host);
            entry = NetrcEntry{};
        } else if ((word == "login" || word == "password" || word == "account") && entry) {
            std::string value;
            words >> value;
            if (word == "login") {
                entry->login = value;
            } else if (word == "password") {
                entry->password = value;
            }
        } else if (word == "macdef") {
            // A macro runs to the next blank line.
            std::string line;
            // Finishes the rest of the macdef line itself, so the blank line that ends the macro
            // is sought from the next line on.
            std::getline(words, line);
            while (std::getline(words, line) && !line.empty()) {
            }
        }
    }
    return finish() ? entry : std::nullopt;
}

std::optional<std::string> AskOnTerminal(const std::string& question)
{
    return AskWithoutEcho(question);
}

std::filesystem::path NetrcPath()
{
    return FilePath(QDir::homePath()) / ".netrc";
}

ImapConnection ConnectionFor(const ImapUrl& url, const InboxSettings& inbox,
                             const std::filesystem::path& netrc, const KeptPasswordLookup& kept,
                             const PasswordPrompt& prompt)
{
    const InboxSettings* configured = InboxFor(url, inbox);
    // Every setting of [Inbox] is its server's: another gets the defaults.
    const InboxSettings& settings = configured != nullptr ? *configured : InboxSettings{};
    // The password starts empty, and each return below fills it.
    ImapConnection connection{url, url.user, {}, settings.caFile, settings.timeoutSeconds};
    const std::string server = url.host + ":" + std::to_string(url.port);
    if (connection.user.empty() && configured != nullptr) {
        connection.user = ConfiguredUser(*configured);
    }
    if (connection.user.empty()) {
        NoCredentials("no user to log in to " + server +
                          " with: name it in the URL (imaps://user@" + url.host + "/" + url.folder +
                          ") or in [Inbox] User",
                      "не указан пользователь для входа на " + server +
                          ": укажите его в адресе (imaps://user@" + url.host + "/" + url.folder +
                          ") или в [Inbox] User");
    }
    // The [Inbox] password is used only when the connection's user is the one those settings log
    // in as, so a URL naming another user never gets it.
    if (configured != nullptr && ConfiguredUser(*configured) == connection.user &&
        !configured->password.empty()) {
        connection.password = configured->password;
        return connection;
    }
    if (auto password = NetrcPassword(netrc, url.host, connection.user)) {
        connection.password = std::move(*password);
        return connection;
    }
    // A null `kept` skips the keychain.
    if (auto password = kept ? kept(url, connection.user) : std::nullopt) {
        connection.password = std::move(*password);
        return connection;
    }
    // For example, user u on host h at port 993 is asked "Password for u at h:993: ".
    if (auto password = prompt("Password for " + connection.user + " at " + server + ": ")) {
        connection.password = std::move(*password);
        return connection;
    }
    // NoCredentials is [[noreturn]], so the function ends here with no return value.
    NoCredentials("no password for " + connection.user + " at " + server +
                      ": set [Inbox] Password for this [Inbox] Url, add the server to ~/.netrc, or "
                      "run on a terminal to be asked",
                  "нет пароля для " + connection.user + " на " + server +
                      ": задайте [Inbox] Password для этого [Inbox] Url, добавьте сервер в "
                      "~/.netrc или запустите на терминале, чтобы ввести его");
}

} // namespace tarvelin
