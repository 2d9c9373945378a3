#include "reader/sources/imap/mailbox.h"

#include "reader/sources/imap/cache.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>

namespace tarvelin {

namespace {

// UIDs whose sizes one UID FETCH asks for: the command stays far shorter than servers take
// (Dovecot: 64 KiB) however scattered the UIDs, and the answer is some 60 KiB.
constexpr std::size_t kSizeBatch = 2000;
// How many times a run connects again after the server closed the session with a BYE: once for
// each message it will not serve, up to this many.
constexpr int kReconnects = 100;

// How many of the new messages have come, on a terminal's error stream, rewritten in place as
// each one comes, and to the observer.
class FetchProgress
{
public:
    FetchProgress(bool shown, std::size_t total, const FetchObserver& observer)
        : shown_(shown), total_(total), observer_(observer)
    {}

    void Add()
    {
        ++fetched_;
        if (observer_) {
            observer_(fetched_, total_);
        }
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
    const FetchObserver& observer_;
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

std::string Server(const ImapConnection& connection)
{
    return connection.url.host + ":" + std::to_string(connection.url.port);
}

// The session of a run: opened again where the server closed it with a BYE, when it is needed
// next, on the same folder as long as its UIDVALIDITY stays.
class Sessions
{
public:
    explicit Sessions(const ImapConnection& connection)
        : connection_(connection), session_(std::make_unique<ImapSession>(connection)),
          uidValidity_(session_->folder().uidValidity)
    {}

    ImapSession& session()
    {
        if (!bye_.empty()) {
            Reopen();
        }
        return *session_;
    }

    std::uint32_t uidValidity() const { return uidValidity_; }

    // The server said `bye` and closed the session.
    void Closed(const std::string& bye) { bye_ = bye; }

    void Close()
    {
        if (bye_.empty()) {
            session_->Close();
        }
    }

private:
    void Reopen()
    {
        const std::string server = Server(connection_);
        if (++reopened_ > kReconnects) {
            throw ImapError(ImapFault::CutShort,
                            "the IMAP server " + server + " closed the connection " +
                                std::to_string(reopened_) + " times (" + bye_ + ")",
                            "IMAP-сервер " + server + " закрыл соединение " +
                                std::to_string(reopened_) + " раз (" + bye_ + ")");
        }
        session_.reset();
        session_ = std::make_unique<ImapSession>(connection_);
        if (session_->folder().uidValidity != uidValidity_) {
            throw ImapError(ImapFault::CutShort,
                            "the IMAP server " + server + " closed the connection (" + bye_ +
                                ") and numbered the folder afresh (UIDVALIDITY)",
                            "IMAP-сервер " + server + " закрыл соединение (" + bye_ +
                                ") и заново пронумеровал папку (UIDVALIDITY)");
        }
        bye_.clear();
    }

    const ImapConnection& connection_;
    std::unique_ptr<ImapSession> session_;
    std::uint32_t uidValidity_;
    std::string bye_; // what the server said as it closed the session; empty while it is open
    int reopened_ = 0;
};

// The sizes of `uids`; 0 where the server gave none: a message it will not serve, or one gone.
// Where it refuses or closes the session, the first UID it gave no size is taken for the cause,
// and the sizes of the others are asked for again.
std::vector<std::uint64_t> SizesOf(Sessions& sessions, const std::vector<std::uint32_t>& uids)
{
    std::vector<std::uint64_t> sizes(uids.size(), 0);
    for (std::size_t next = 0; next < uids.size();) {
        const std::vector<std::uint32_t> asked(
            uids.begin() + static_cast<std::ptrdiff_t>(next),
            uids.begin() + static_cast<std::ptrdiff_t>(std::min(next + kSizeBatch, uids.size())));
        std::vector<bool> given(asked.size());
        const FetchAnswer answer =
            sessions.session().Sizes(asked, [&](std::uint32_t uid, std::uint64_t size) {
                const auto index = static_cast<std::size_t>(
                    std::lower_bound(asked.begin(), asked.end(), uid) - asked.begin());
                sizes[next + index] = size;
                given[index] = true;
            });
        const auto first =
            static_cast<std::size_t>(std::find(given.begin(), given.end(), false) - given.begin());
        next += answer.end == FetchEnd::Done ? asked.size() : std::min(first + 1, asked.size());
        if (answer.end == FetchEnd::Closed) {
            sessions.Closed(answer.words);
        }
    }
    return sizes;
}

// Why the server did not deliver the message `uid`, from how it ended the command that asked for
// it alone or among messages it sent.
const FindingWords& UndeliveredWords(FetchEnd end)
{
    switch (end) {
    case FetchEnd::Done:
        return findingwords::kUndeliveredGone;
    case FetchEnd::Refused:
        return findingwords::kUndeliveredRefused;
    case FetchEnd::Closed:
        break;
    }
    return findingwords::kUndeliveredClosed;
}

Finding Undelivered(std::uint32_t uid, const FetchAnswer& answer)
{
    return {&UndeliveredWords(answer.end), {std::to_string(uid), answer.words}};
}

// The next batch of `pending` (positions in `uids`): up to kImapBatch messages of up to
// kImapBatchBytes together; a message of unknown size, or one to be asked for `alone`, by itself.
std::vector<std::size_t> NextBatch(std::deque<std::size_t>& pending,
                                   const std::vector<std::uint64_t>& sizes, bool alone)
{
    std::vector<std::size_t> batch;
    std::uint64_t bytes = 0;
    while (!pending.empty() && batch.size() < kImapBatch) {
        const std::uint64_t size = sizes[pending.front()];
        const bool unknown = size == 0;
        if (!batch.empty() && (unknown || bytes + size > kImapBatchBytes)) {
            break;
        }
        batch.push_back(pending.front());
        pending.pop_front();
        bytes += size;
        if (unknown || alone) {
            break;
        }
    }
    return batch;
}

// Fetches `missing` into the cache, each message kept as it arrives. Returns why the server did
// not deliver each of those it did not.
std::map<std::uint32_t, Finding> FetchBodies(Sessions& sessions, const ImapCache& cache,
                                             const std::vector<std::uint32_t>& missing,
                                             FetchProgress& count)
{
    // With one message the batch is that one, whatever its size.
    const std::vector<std::uint64_t> sizes = missing.size() > 1
                                                 ? SizesOf(sessions, missing)
                                                 : std::vector<std::uint64_t>(missing.size(), 1);
    std::map<std::uint32_t, Finding> undelivered;
    std::deque<std::size_t> pending(missing.size());
    for (std::size_t i = 0; i < missing.size(); ++i) {
        pending[i] = i;
    }
    bool alone = false;
    while (!pending.empty()) {
        const std::vector<std::size_t> batch = NextBatch(pending, sizes, alone);
        std::vector<std::uint32_t> uids;
        for (const std::size_t index : batch) {
            uids.push_back(missing[index]);
        }
        std::vector<bool> arrived(batch.size());
        const FetchAnswer answer = sessions.session().Fetch(uids, [&](ServerMessage&& message) {
            cache.Keep(message);
            arrived[static_cast<std::size_t>(
                std::lower_bound(uids.begin(), uids.end(), message.uid) - uids.begin())] = true;
            count.Add();
        });
        std::vector<std::size_t> notArrived;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!arrived[i]) {
                notArrived.push_back(batch[i]);
            }
        }
        alone = false;
        if (answer.end == FetchEnd::Done || batch.size() == 1) {
            // Whatever a tagged OK left out is no longer there; a message asked for alone is the
            // one the server would not deliver.
            for (const std::size_t index : notArrived) {
                undelivered.emplace(missing[index], Undelivered(missing[index], answer));
            }
        } else if (!notArrived.empty()) {
            // The first message that did not come is asked for alone, then the others again.
            pending.insert(pending.begin(), notArrived.begin(), notArrived.end());
            alone = true;
        }
        if (answer.end == FetchEnd::Closed) {
            sessions.Closed(answer.words);
        }
    }
    return undelivered;
}

// Fetches `missing` into the cache, saying how many came where the connection is lost.
std::map<std::uint32_t, Finding> FetchInto(Sessions& sessions, const ImapCache& cache,
                                           const std::vector<std::uint32_t>& missing, bool progress,
                                           const FetchObserver& fetched)
{
    FetchProgress count(progress, missing.size(), fetched);
    try {
        std::map<std::uint32_t, Finding> undelivered = FetchBodies(sessions, cache, missing, count);
        count.End();
        return undelivered;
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
                    bool progress, const MessageVisitor& visit, const ProblemVisitor& problem,
                    const FetchObserver& fetched)
{
    Sessions sessions(connection);
    const std::uint32_t uidValidity = sessions.uidValidity();
    const ImapCache cache(cacheRoot, connection, uidValidity);
    const std::vector<std::uint32_t> onServer = sessions.session().Uids();
    const std::vector<std::uint32_t> kept = cache.Uids();
    for (const std::uint32_t gone : Missing(kept, onServer)) {
        cache.Forget(gone);
    }
    const std::map<std::uint32_t, Finding> undelivered =
        FetchInto(sessions, cache, Missing(onServer, kept), progress, fetched);
    sessions.Close();
    for (const std::uint32_t uid : onServer) {
        const std::string place = MessagePlace(connection.url, uidValidity, uid);
        if (const auto why = undelivered.find(uid); why != undelivered.end()) {
            problem(place, why->second);
            continue;
        }
        const ServerMessage message = cache.Load(uid);
        visit(ReadServerMessage(message.bytes, place, message.arrival));
    }
}

} // namespace tarvelin
