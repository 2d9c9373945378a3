/*
 * Groups applications that share an identity value and names what they share. GroupDuplicates
 * makes one pass per key of IdentityKeys and joins each listing, in a disjoint-set structure, to
 * the first listing that held the same comparable value. The listings then fall into groups by
 * their root. Each group is sorted newest first by IsNewer, and SharedValues lists what its
 * members have in common. Placeholders that identify no machine are skipped in both passes.
 */
#include "reader/checks/duplicates.h"

#include "reader/checks/identity.h"
#include "reader/text/safetext.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace tarvelin {

namespace {

// Disjoint sets of listings, joined whenever two share a key.
class Components
{
public:
    // Each listing starts as a set of its own, with parent_[i] == i.
    explicit Components(std::size_t count) : parent_(count)
    {
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    }

    std::size_t Find(std::size_t i)
    {
        // Path halving: each node visited is pointed at its grandparent, so later finds take fewer
        // steps.
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }

    // Links a's root under b's root; joining two listings already in one set changes nothing.
    void Join(std::size_t a, std::size_t b) { parent_[Find(a)] = Find(b); }

private:
    std::vector<std::size_t> parent_;
};

// What two or more members share, each as the first of them to hold it writes it.
std::vector<std::string> SharedValues(const std::vector<Listing>& listings,
                                      const std::vector<std::size_t>& members)
{
    std::vector<std::string> shared;
    for (const IdentityKey& key : IdentityKeys()) {
        // Keyed by comparable value, so "00:0a:ff:10:20:3c" and "00-0A-FF-10-20-3C" meet; the
        // pointer keeps the first member's own writing.
        std::map<std::string, const std::string*> firstWritten; // by comparable value
        for (const std::size_t member : members) {
            const std::string& value = listings[member].identity.*key.value;
            if (!key.identifies(listings[member].identity)) {
                continue;
            }
            // The members come newest first, so the text uses the newest holder's writing. The
            // search of shared keeps a value held by three members from being listed twice.
            const auto [first, isNew] = firstWritten.emplace(key.comparable(value), &value);
            const std::string text = std::string(key.name) + " " + ReadableUtf8(*first->second);
            if (!isNew && std::find(shared.begin(), shared.end(), text) == shared.end()) {
                shared.push_back(text);
            }
        }
    }
    return shared;
}

} // namespace

Listing ListingOf(const Application& application)
{
    // A missing [Gamer] Nick gives an empty nick.
    return {application.origin, FindValue(application.file.entries, "Gamer", "Nick").value_or(""),
            IdentityOf(application.file.entries), application.banned};
}

bool IsNewer(std::int64_t timeA, std::size_t a, std::int64_t timeB, std::size_t b)
{
    // Example: of times 100 and 100, a = 3 is newer than b = 1; of times 90 and 100, the one of
    // 100 is newer whatever the order read.
    return timeA != timeB ? timeA > timeB : a > b;
}

std::vector<DuplicateGroup> GroupDuplicates(const std::vector<Listing>& listings)
{
    Components components(listings.size());
    for (const IdentityKey& key : IdentityKeys()) {
        // Only the first listing with each value is kept, and every later one joins it. If
        // listings 0 and 1 share a MAC and 1 and 2 share a PID, all three end in one group, though
        // 0 and 2 share nothing.
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < listings.size(); ++i) {
            const std::string& value = listings[i].identity.*key.value;
            if (!key.identifies(listings[i].identity)) {
                continue;
            }
            if (const auto [found, isNew] = first.emplace(key.comparable(value), i); !isNew) {
                components.Join(found->second, i);
            }
        }
    }
    const auto newer = [&](std::size_t a, std::size_t b) {
        return IsNewer(listings[a].origin.time, a, listings[b].origin.time, b);
    };
    // An ordered map, so groups are built in root order before the final sort.
    std::map<std::size_t, std::vector<std::size_t>> byRoot;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        byRoot[components.Find(i)].push_back(i);
    }
    std::vector<DuplicateGroup> groups;
    for (auto& [root, members] : byRoot) {
        if (members.size() > 1) {
            std::sort(members.begin(), members.end(), newer);
            groups.push_back({members, SharedValues(listings, members)});
        }
    }
    // After the member sort above, each group's front is its newest member, so the groups are
    // ordered by their newest application.
    std::sort(groups.begin(), groups.end(), [&](const DuplicateGroup& a, const DuplicateGroup& b) {
        return newer(a.members.front(), b.members.front());
    });
    return groups;
}

} // namespace tarvelin
