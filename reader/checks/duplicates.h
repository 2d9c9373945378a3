#pragma once

#include "reader/applications/application.h"
#include "reader/checks/identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

// What --duplicates keeps of one application; the values are windows-1251 as in the file.
struct Listing
{
    Origin origin;
    std::string nick;
    Identity identity;
    std::vector<std::string> banned; // the ban list's entries it matches
};

// Applications that share an HWID, a MAC or a PID as bans compare them (IdentityKey: 043215 is
// 43215, 00:0a:ff:10:20:3c is 00-0A-FF-10-20-3C), directly or through each other; the placeholders
// of a machine that gave no adapter or no volume serial (see identity.h) are shared by none.
struct DuplicateGroup
{
    std::vector<std::size_t> members; // indices into the listings, newest first
    std::vector<std::string> shared;  // "HWID <value>", "MAC <value>", "PID <value>" (UTF-8), as
                                      // the newest member holding it writes it
};

// Whether the application read `a`th, of time `timeA`, is newer than the one read `b`th: the later
// time, or of the same time the one read later.
bool IsNewer(std::int64_t timeA, std::size_t a, std::int64_t timeB, std::size_t b);

// The groups of two or more applications, the group with the newest application first. Of the
// same time, the application read later counts as the newer.
std::vector<DuplicateGroup> GroupDuplicates(const std::vector<Listing>& listings);

// What --duplicates keeps of an application with a text.
Listing ListingOf(const Application& application);

} // namespace tarvelin
