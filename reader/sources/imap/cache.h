#pragma once

#include "reader/sources/imap/session.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelin {

// $XDG_CACHE_HOME/tarvelin/imap (else ~/.cache/tarvelin/imap): where fetched messages are kept.
std::filesystem::path ImapCacheRoot();

// The messages of one folder already fetched, kept so that the next run fetches only new UIDs.
// A folder is known by its server, user and name (`url`) and by its UIDVALIDITY: the server
// renumbers its messages when that changes, and the messages kept for another are dropped.
// Folders are private (0700), files too (0600); a message is written to a temporary file and
// renamed, so only one that arrived whole is kept. Failures throw ImapError (CacheUnusable).
class ImapCache
{
public:
    ImapCache(const std::filesystem::path& root, const ImapUrl& url, std::uint32_t uidValidity);

    // The UIDs kept, in ascending order.
    std::vector<std::uint32_t> Uids() const;
    void Keep(const ServerMessage& message) const;
    void Forget(std::uint32_t uid) const;
    ServerMessage Load(std::uint32_t uid) const;

private:
    std::filesystem::path folder_;
};

} // namespace tarvelin
