#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// Why a server's certificate is not to be trusted.
struct CertificateProblem
{
    bool otherHost = false; // it verifies, but names another host
    // The system's store holds no root that vouches for it. Windows fetches roots as it meets
    // them, so its store can lack one it would trust.
    bool systemLacksRoot = false;
    std::string detail; // OpenSSL's words, English
};

// Checks the chain a server sent (DER, its own certificate first) against the PEM certificates
// in `caFile`, or the system's trusted ones when it is empty, and against `host` (a name or an
// IP address). Nothing when the chain is good for the host.
std::optional<CertificateProblem> CheckServerChain(const std::vector<std::string>& chain,
                                                   const std::string& host,
                                                   const std::string& caFile);

} // namespace tarvelin
