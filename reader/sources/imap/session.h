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

// How the server ended a UID FETCH.
enum class FetchEnd {
    Done,    // a tagged OK: whatever it did not send is not in the folder (any more)
    Refused, // a tagged NO: it would not give some of what was asked
    Closed,  // BYE, and the connection closed: the session can do nothing more
};

struct FetchAnswer
{
    FetchEnd end = FetchEnd::Done;
    std::string words; // the server's own closing line without its tag: "NO ...", "BYE ..."
};

// A read-only IMAP session on one folder (libetpan): TLS from the start or through STARTTLS,
// the certificate checked against the trusted ones and the host before the password is sent,
// the folder opened with EXAMINE and bodies fetched with BODY.PEEK, so that no flag changes.
// Every failure throws ImapError. The time-out ([Inbox] TimeoutSeconds) bounds each wait for the
// server's next bytes, never a whole command: a long answer that keeps coming is no fault.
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

    // The sizes (RFC822.SIZE) of the messages of `uids`, ascending, in one UID FETCH: `each` gets
    // a UID and its size as the answer comes, once for each UID the server gives a size.
    FetchAnswer Sizes(const std::vector<std::uint32_t>& uids,
                      const std::function<void(std::uint32_t uid, std::uint64_t size)>& each);

    // Fetches the messages of `uids`, ascending, in one UID FETCH: `each` gets every message as
    // soon as its body has arrived, before the next one is read, so that one message at a time
    // is held. Only an answer that carries the whole body (BODY[]) of a UID asked for is a
    // message, and only its first: another client's flag change (* 7 FETCH (UID 7 FLAGS (...)))
    // and whatever else the server says meanwhile are not. The server may end the command
    // having sent fewer (see FetchAnswer); a connection that breaks without a BYE, and a server
    // silent for the time-out, throw ImapError (CutShort, NoAnswer).
    FetchAnswer Fetch(const std::vector<std::uint32_t>& uids,
                      const std::function<void(ServerMessage&&)>& each);

    // Says goodbye unless the server has closed the session; a server that has gone already is
    // no fault.
    void Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tarvelin
