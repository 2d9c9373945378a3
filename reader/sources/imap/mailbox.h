#pragma once

#include "reader/sources/imap/session.h"
#include "reader/sources/mailbox.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace tarvelin {

// UIDs fetched in one UID FETCH: one round trip per batch, not per message.
constexpr std::size_t kImapBatch = 500;
// The bytes (RFC822.SIZE) of one batch at most, unless a single message is larger: each command
// of a slow server ends within moments, and a batch it refuses costs little to fetch again.
constexpr std::uint64_t kImapBatchBytes = 4 * 1024 * 1024;

// Told as each new message has been fetched how many have been, of how many; it may throw to stop
// the fetching, and the messages fetched stay kept.
using FetchObserver = std::function<void(std::size_t fetched, std::size_t total)>;

// Reads the folder of `connection` read-only and visits its messages in UID order, each named by
// its IMAP URL (".../INBOX;UIDVALIDITY=v/;UID=n") and dated as ReadServerMessage says. The messages
// kept under `cacheRoot` are not fetched again; those the server no longer has are forgotten. The
// sizes of the new ones come first (RFC822.SIZE), then their bodies in batches of kImapBatch
// messages and kImapBatchBytes bytes; each message is kept as soon as its body has arrived, so
// that one message at a time is held. A message the server does not deliver (a tagged NO, a BYE,
// or gone from the folder since the UID SEARCH) is not kept and goes to `problem`, named by its
// URL, with its UID and the server's own words, in its place among the others; every other
// message is read, on a new connection where the server closed one, and the next run asks for
// it again. Every message is fetched before the first is visited: a connection lost on the way
// without a word throws ImapError (CutShort) saying how many arrived, and those are kept. With
// `progress`, says on standard error how many of the new messages have been fetched; `fetched`,
// when given, is told too.
void ReadImapFolder(const ImapConnection& connection, const std::filesystem::path& cacheRoot,
                    bool progress, const MessageVisitor& visit, const ProblemVisitor& problem,
                    const FetchObserver& fetched = {});

} // namespace tarvelin
