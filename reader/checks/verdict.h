#pragma once

#include "reader/applications/application.h"
#include "reader/checks/banlist.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// The ban list's entries a file matches (BanText); none without a list or a text.
std::vector<std::string> BannedAs(const ApplicationFile& file, const std::optional<BanList>& bans);

// The finding a match is (findingwords::kBanned).
Finding BanFinding(const std::string& entry);

// What --check reports: the findings, then a BanFinding for each ban match. Empty when the
// application is sound.
std::vector<Finding> AllFindings(const Application& application);

bool IsSound(const Application& application);

} // namespace tarvelin
