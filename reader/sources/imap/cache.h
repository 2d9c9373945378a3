#pragma once

#include "reader/sources/imap/session.h"

#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

// $XDG_CACHE_HOME/tarvelin/imap (else ~/.cache/tarvelin/imap): where fetched messages are kept.
std::filesystem::path ImapCacheRoot();

// The messages of one folder already fetched, kept so that the next run fetches only new UIDs.
// A folder is known by its server, the user the session logged in as and its name, and by its
// UIDVALIDITY: the server renumbers its messages when that changes, and the messages kept for
// another are dropped. One run at a time uses a folder's cache: another waits until it ends,
// saying so on standard error. Folders are private (0700), files too (0600); a message is
// written to a temporary file, synced to disk and renamed, so only one that arrived whole is
// kept, and one cut, emptied or unreadable since is forgotten, to be fetched again. Failures
// throw ImapError (CacheUnusable).
class ImapCache
{
public:
    ImapCache(const std::filesystem::path& root, const ImapConnection& connection,
              std::uint32_t uidValidity);
    ~ImapCache();
    ImapCache(const ImapCache&) = delete;
    ImapCache& operator=(const ImapCache&) = delete;

    // The UIDs kept whole, in ascending order.
    std::vector<std::uint32_t> Uids() const;
    void Keep(const ServerMessage& message) const;
    void Forget(std::uint32_t uid) const;
    ServerMessage Load(std::uint32_t uid) const;

private:
    class Lock;
    std::unique_ptr<Lock> lock_;
    std::filesystem::path folder_;
};

// A cache root of one run's own (--no-cache): a private folder under ImapCacheRoot(), removed
// when it goes, and also when SIGINT or SIGTERM ends the run, so that no fetched mail outlives
// the run. One at a time.
class ImapRunCache
{
public:
    ImapRunCache();
    ~ImapRunCache();
    ImapRunCache(const ImapRunCache&) = delete;
    ImapRunCache& operator=(const ImapRunCache&) = delete;

    std::filesystem::path root() const;

private:
    QTemporaryDir folder_;
};

} // namespace tarvelin
