#pragma once

#include "reader/sources/imap/fault.h"
#include "reader/sources/imap/url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

// A message as the server holds it: its UID, when the server received it (INTERNALDATE, seconds
// since 1970) and its raw RFC 822 bytes.
struct ServerMessage
{
    std::uint32_t uid = 0;
    std::int64_t arrival = 0;
    std::string bytes;
};

struct ImapConnection
{
    ImapUrl url;
    std::string user;
    std::string password;
    std::string caFile; // empty: the system's trusted certificates
    int timeoutSeconds = 60;
};

// What EXAMINE tells of the folder.
struct FolderState
{
    std::uint32_t uidValidity = 0;
    std::uint32_t exists = 0;
};

// A read-only IMAP session on one folder (libetpan): TLS from the start or through STARTTLS,
// the certificate checked against the trusted ones and the host before the password is sent,
// the folder opened with EXAMINE and bodies fetched with BODY.PEEK, so that no flag changes.
// Every failure throws ImapError.
class ImapSession
{
public:
    // Connects, checks the certificate, logs in and examines the folder.
    explicit ImapSession(const ImapConnection& connection);
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    const FolderState& folder() const;

    // Every UID in the folder, in ascending order (one UID SEARCH ALL).
    std::vector<std::uint32_t> Uids();

    // Fetches the messages of `uids` in one UID FETCH; `each` gets every message once the whole
    // answer has arrived.
    void Fetch(const std::vector<std::uint32_t>& uids,
               const std::function<void(ServerMessage&&)>& each);

    // Says goodbye; a server that has gone already is no fault.
    void Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tarvelin
