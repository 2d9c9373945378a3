#include "reader/sources/imap/mailbox.h"

#include "reader/sources/imap/cache.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace tarvelin {

namespace {

// How many of the new messages have come, on a terminal's error stream, rewritten in place.
class FetchProgress
{
public:
    FetchProgress(bool shown, std::size_t total) : shown_(shown), total_(total) {}

    void Add(std::size_t count)
    {
        fetched_ += count;
        if (shown_) {
            std::cerr << "\rtarvelin-read: fetched " << fetched_ << " of " << total_ << " messages"
                      << std::flush;
        }
    }

    std::size_t fetched() const { return fetched_; }

    void End() const
    {
        if (shown_ && total_ > 0) {
            std::cerr << '\n';
        }
    }

private:
    bool shown_;
    std::size_t total_;
    std::size_t fetched_ = 0;
};

std::vector<std::uint32_t> Missing(const std::vector<std::uint32_t>& onServer,
                                   const std::vector<std::uint32_t>& kept)
{
    std::vector<std::uint32_t> missing;
    std::set_difference(onServer.begin(), onServer.end(), kept.begin(), kept.end(),
                        std::back_inserter(missing));
    return missing;
}

// Fetches `missing` in batches into the cache.
void FetchInto(ImapSession& session, const ImapCache& cache,
               const std::vector<std::uint32_t>& missing, bool progress,
               const FetchObserver& fetched)
{
    FetchProgress count(progress, missing.size());
    try {
        for (std::size_t first = 0; first < missing.size(); first += kImapBatch) {
            const auto begin = missing.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = missing.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(first + kImapBatch, missing.size()));
            session.Fetch({begin, end}, [&](ServerMessage&& message) { cache.Keep(message); });
            count.Add(static_cast<std::size_t>(end - begin));
            if (fetched) {
                fetched(count.fetched(), missing.size());
            }
        }
        count.End();
    } catch (const ImapError& error) {
        count.End();
        if (error.fault() != ImapFault::CutShort && error.fault() != ImapFault::NoAnswer) {
            throw;
        }
        const std::string read = std::to_string(count.fetched());
        const std::string total = std::to_string(missing.size());
        throw ImapError(
            error.fault(),
            std::string(error.what()) + " after " + read + " of " + total + " new messages; the " +
                read + " that arrived whole are kept for the next run, and no result is given",
            error.russian() + " после " + read + " из " + total + " новых писем; " + read +
                " полученных целиком сохранены для следующего запуска, результата нет");
    }
}

std::string MessagePlace(const ImapUrl& url, std::uint32_t uidValidity, std::uint32_t uid)
{
    return url.Text() + ";UIDVALIDITY=" + std::to_string(uidValidity) +
           "/;UID=" + std::to_string(uid);
}

} // namespace

void ReadImapFolder(const ImapConnection& connection, const std::filesystem::path& cacheRoot,
                    bool progress, const MessageVisitor& visit, const FetchObserver& fetched)
{
    ImapSession session(connection);
    const std::uint32_t uidValidity = session.folder().uidValidity;
    const ImapCache cache(cacheRoot, connection, uidValidity);
    const std::vector<std::uint32_t> onServer = session.Uids();
    const std::vector<std::uint32_t> kept = cache.Uids();
    for (const std::uint32_t gone : Missing(kept, onServer)) {
        cache.Forget(gone);
    }
    FetchInto(session, cache, Missing(onServer, kept), progress, fetched);
    session.Close();
    for (const std::uint32_t uid : onServer) {
        const ServerMessage message = cache.Load(uid);
        visit(ReadServerMessage(message.bytes, MessagePlace(connection.url, uidValidity, uid),
                                message.arrival));
    }
}

} // namespace tarvelin
