#pragma once

#include "reader/checks/identity.h"
#include "reader/sources/regularfile.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelin {

// One entry of the administrators' ban list.
struct BanEntry
{
    std::string kind;   // "HWID", "MAC" or "PID"
    std::string value;  // as the wizard writes it: 32 lowercase hex digits, "00-1A-2B-3C-4D-5E",
                        // or the PID's digits as the list gives them
    std::string reason; // UTF-8 as written; may be empty
};

// "PID 43215 (reason)", or without a reason "PID 43215"; UTF-8.
std::string BanText(const BanEntry& entry);

// The players and machines the administrators have banned.
class BanList
{
public:
    // Reads the list's text: UTF-8, one entry a line, "HWID <32 hex digits>", "MAC <address>"
    // (six hex pairs joined by '-' or ':') or "PID <digits>", the keyword in any case, then an
    // optional reason (a '#' before it is dropped); blank lines and lines starting with '#' are
    // left out. The placeholders that identify no machine (identity.h) are refused, as they would
    // match every such machine. Throws FileError naming `fileName` (UTF-8) and the line.
    static BanList Parse(std::string_view text, const std::string& fileName);

    // Reads the list from a regular file of at most 16 MiB. Throws FileError.
    static BanList Load(const std::filesystem::path& path);

    const std::vector<BanEntry>& entries() const { return entries_; }

    // The entries an application matches, in list order: its PID, its MAC unless "Unknown", its
    // HWID unless that of a volume serial that could not be read. Letter case and the MAC's
    // separators do not matter; PIDs are compared as numbers, so leading zeros do not either.
    std::vector<const BanEntry*> Matches(const Identity& identity) const;

private:
    std::vector<BanEntry> entries_;
    std::unordered_multimap<std::string, std::size_t> index_; // "KIND value" -> entry
};

} // namespace tarvelin
