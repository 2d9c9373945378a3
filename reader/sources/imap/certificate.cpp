/*
 * Checks the certificate chain an IMAP server sent, with OpenSSL, against the PEM file given or
 * else the system's trusted roots, and against the host name or address. CheckServerChain parses
 * the DER certificates, builds a trust store and a verification context, then sorts a failure into
 * a host mismatch, a root missing from the system store, or another error. The deleters hand each
 * OpenSSL object to unique_ptr for freeing.
 */
#include "reader/sources/imap/certificate.h"

#ifdef _WIN32
#include "reader/sources/imap/windowsroots.h"
#endif

#include <memory>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace tarvelin {

namespace {

struct X509Free
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct StackFree
{
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
struct StoreFree
{
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextFree
{
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

// d2i_X509 yields null for bytes that do not parse, so the Certificate is then empty.
Certificate FromDer(const std::string& der)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    return Certificate(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
}

// The certificates the system trusts: OpenSSL's own folders, or on Windows its ROOT store.
bool LoadSystemStore(X509_STORE* store)
{
#ifdef _WIN32
    // Roots that fail to parse are skipped. Loading counts as done whenever Windows gave any root
    // at all.
    const std::vector<std::string> roots = WindowsRootCertificates();
    for (const std::string& der : roots) {
        if (const Certificate root = FromDer(der)) {
            X509_STORE_add_cert(store, root.get());
        }
    }
    return !roots.empty();
#else
    return X509_STORE_set_default_paths(store) == 1;
#endif
}

// A given caFile takes the place of the system's roots rather than adding to them.
std::unique_ptr<X509_STORE, StoreFree> TrustedStore(const std::string& caFile)
{
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    const bool loaded = caFile.empty() ? LoadSystemStore(store.get())
                                       : X509_STORE_load_file(store.get(), caFile.c_str()) == 1;
    return loaded ? std::move(store) : nullptr;
}

// Whether the chain lacks the root that would vouch for it.
bool RootMissing(int error)
{
    return error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
           error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
           error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT;
}

} // namespace

std::optional<CertificateProblem> CheckServerChain(const std::vector<std::string>& chain,
                                                   const std::string& host,
                                                   const std::string& caFile)
{
    if (chain.empty()) {
        return CertificateProblem{false, false, "the server sent no certificate"};
    }
    // Intermediates that do not parse are dropped without notice, while an unreadable leaf is
    // reported.
    const Certificate leaf = FromDer(chain.front());
    std::unique_ptr<STACK_OF(X509), StackFree> others(sk_X509_new_null());
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (Certificate certificate = FromDer(chain[i])) {
            sk_X509_push(others.get(), certificate.release());
        }
    }
    if (!leaf) {
        return CertificateProblem{false, false, "the server's certificate cannot be read"};
    }
    const auto store = TrustedStore(caFile);
    if (!store) {
        return CertificateProblem{
            false, false,
            "the trusted certificates in " +
                (caFile.empty() ? std::string("the system's store") : caFile) + " cannot be read"};
    }
    std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
    // The store supplies the trust anchors; the other certificates are offered only as untrusted
    // intermediates for building the chain.
    X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), others.get());
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // An address is checked against the certificate's addresses, a name against its names.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1) {
        X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size());
    }
    if (X509_verify_cert(context.get()) == 1) {
        return std::nullopt;
    }
    // systemLacksRoot is set only when the system store was used. With a caFile, a missing root is
    // reported only through the detail text.
    const int error = X509_STORE_CTX_get_error(context.get());
    return CertificateProblem{
        error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH,
        caFile.empty() && RootMissing(error), X509_verify_cert_error_string(error)};
}

} // namespace tarvelin
