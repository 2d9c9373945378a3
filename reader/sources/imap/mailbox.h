#pragma once

#include "reader/sources/imap/session.h"
#include "reader/sources/mailbox.h"

#include <cstddef>
#include <filesystem>
#include <functional>

namespace tarvelin {

// UIDs fetched in one UID FETCH: one round trip per batch, not per message.
constexpr std::size_t kImapBatch = 500;

// Told after each batch how many of the new messages have been fetched, of how many; it may
// throw to stop the fetching, and the batches fetched stay kept.
using FetchObserver = std::function<void(std::size_t fetched, std::size_t total)>;

// Reads the folder of `connection` read-only and visits its messages in UID order, each named by
// its IMAP URL (".../INBOX;UIDVALIDITY=v/;UID=n") and dated by INTERNALDATE. The messages kept
// under `cacheRoot` are not fetched again; new ones are fetched in batches of kImapBatch and
// kept; those the server no longer has are forgotten. Every message is fetched before the first
// is visited: a connection lost on the way throws ImapError (CutShort) saying how many arrived,
// and only those that arrived whole are kept. With `progress`, says on standard error how many
// of the new messages have been fetched; `fetched`, when given, is told too.
void ReadImapFolder(const ImapConnection& connection, const std::filesystem::path& cacheRoot,
                    bool progress, const MessageVisitor& visit, const FetchObserver& fetched = {});

} // namespace tarvelin
