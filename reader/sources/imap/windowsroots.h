#pragma once

#include <string>
#include <vector>

namespace tarvelin {

// The certificates in Windows' ROOT store (DER), the ones Windows trusts: OpenSSL reads no files
// there. Empty when the store cannot be opened.
std::vector<std::string> WindowsRootCertificates();

} // namespace tarvelin
