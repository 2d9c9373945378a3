/*
 * Turns ban-list matches into findings and combines them with an application's own findings into
 * the verdict that --check and the exit status use.
 */
#include "reader/checks/verdict.h"

#include "reader/checks/identity.h"

namespace tarvelin {

std::vector<std::string> BannedAs(const ApplicationFile& file, const std::optional<BanList>& bans)
{
    std::vector<std::string> banned;
    // A file with a reading error has no entries to match.
    if (bans && !file.error) {
        for (const BanEntry* entry : bans->Matches(IdentityOf(file.entries))) {
            banned.push_back(BanText(*entry));
        }
    }
    return banned;
}

Finding BanFinding(const std::string& entry)
{
    return {&findingwords::kBanned, {entry}};
}

std::vector<Finding> AllFindings(const Application& application)
{
    // The application's own findings come first, then one per ban match, in list order.
    std::vector<Finding> findings = application.findings;
    for (const std::string& entry : application.banned) {
        findings.push_back(BanFinding(entry));
    }
    return findings;
}

bool IsSound(const Application& application)
{
    return application.findings.empty() && application.banned.empty();
}

} // namespace tarvelin
