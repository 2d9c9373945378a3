#pragma once

#include <stdexcept>
#include <string>

namespace tarvelin {

// Why a mailbox on an IMAP server could not be read to its end, each with an exit status of its
// own, so that a script tells a wrong password from a server that is down, and what it means.
// The help text and the manual page are made from this list.
// clang-format off
#define TARVELIN_IMAP_FAULTS(FAULT) \
    FAULT(LoginRefused, 3, "the server refused the login (a wrong user or password)") \
    FAULT(UntrustedServer, 4, "its certificate does not verify, or names another host") \
    FAULT(NoSuchFolder, 5, "the folder is not there (the folders there are listed), or cannot be opened") \
    FAULT(CutShort, 6, "the connection closed before every message was read (how many arrived is said, those are kept, and no result is given)") \
    FAULT(NoAnswer, 7, "the server did not answer within [Inbox] TimeoutSeconds") \
    FAULT(Unreachable, 8, "no connection, no TLS (an imap:// server without STARTTLS), or an answer that is not IMAP") \
    FAULT(NoCredentials, 9, "no user or password") \
    FAULT(CacheUnusable, 10, "the cache of fetched messages cannot be used")
// clang-format on

#define TARVELIN_IMAP_FAULT_ENUMERATOR(name, status, meaning) name = status,
enum class ImapFault { TARVELIN_IMAP_FAULTS(TARVELIN_IMAP_FAULT_ENUMERATOR) };
#undef TARVELIN_IMAP_FAULT_ENUMERATOR

// "3 the server refused the login (...); 4 ...": every fault's exit status and meaning.
std::string ImapFaultStatuses();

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
