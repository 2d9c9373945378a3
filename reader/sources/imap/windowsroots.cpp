/*
 * Copies every certificate's DER bytes from the system ROOT store, one string each; a store that
 * cannot be opened gives none.
 */
#include "reader/sources/imap/windowsroots.h"

#include <windows.h>
// wincrypt.h needs windows.h before it.
#include <wincrypt.h>

namespace tarvelin {

std::vector<std::string> WindowsRootCertificates()
{
    std::vector<std::string> certificates;
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) {
        return certificates;
    }
    PCCERT_CONTEXT entry = nullptr;
    // Each call frees the context handed back to it, so none remains to free once it returns null.
    while ((entry = CertEnumCertificatesInStore(store, entry)) != nullptr) {
        certificates.emplace_back(reinterpret_cast<const char*>(entry->pbCertEncoded),
                                  entry->cbCertEncoded);
    }
    CertCloseStore(store, 0);
    return certificates;
}

} // namespace tarvelin
