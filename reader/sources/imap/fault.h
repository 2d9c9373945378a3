#pragma once

#include <stdexcept>
#include <string>

namespace tarvelin {

// Why a mailbox on an IMAP server could not be read to its end. Each has an exit status of its
// own, so that a script tells a wrong password from a server that is down.
enum class ImapFault {
    LoginRefused = 3,    // the server refused the user and password
    UntrustedServer = 4, // its certificate does not verify or names another host
    NoSuchFolder = 5,    // the URL's folder is not on the server
    CutShort = 6,        // the connection closed before every message was read
    NoAnswer = 7,        // the server did not answer in time
    Unreachable = 8,     // no connection, no TLS, or an answer that is not IMAP
    NoCredentials = 9,   // no user or password to log in with
    CacheUnusable = 10,  // the cache of fetched messages cannot be written or read
};

// The fault, said in English and in Russian; neither holds the password.
class ImapError : public std::runtime_error
{
public:
    ImapError(ImapFault fault, const std::string& english, std::string russian)
        : std::runtime_error(english), fault_(fault), russian_(std::move(russian))
    {}
    ImapFault fault() const { return fault_; }
    const std::string& russian() const { return russian_; }

private:
    ImapFault fault_;
    std::string russian_;
};

} // namespace tarvelin
