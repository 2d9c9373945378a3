/*
 * Judges mail addresses and SMTP hosts by their characters alone, with no lookup.
 */
#include "application/mailaddress.h"

#include "application/asciitext.h"

#include <algorithm>

namespace tarvelin {

bool IsPlainMailAddress(std::string_view address)
{
    static constexpr std::string_view kSpecials = "<>\"(),;:\\[]";
    const bool plainCharacters = std::all_of(address.begin(), address.end(), [](char c) {
        return c > 0x20 && c < 0x7F && kSpecials.find(c) == std::string_view::npos;
    });
    // Example: "a@b" passes, while "@b", "a@", "a@b@c" and the empty string fail; the empty string
    // fails because find returns npos.
    const auto at = address.find('@');
    return plainCharacters && at != std::string_view::npos && at > 0 && at == address.rfind('@') &&
           at + 1 < address.size();
}

bool IsUsableMailHost(std::string_view host)
{
    if (host.empty()) {
        return false;
    }
    const bool name = std::all_of(host.begin(), host.end(), [](char c) {
        return IsAsciiAlphanumeric(c) || c == '-' || c == '.';
    });
    // A colon can pass only through this branch, so "host:25" fails both tests while "::1" passes
    // as IPv6.
    const bool ipv6 = std::count(host.begin(), host.end(), ':') >= 2 &&
                      std::all_of(host.begin(), host.end(), [](char c) {
                          return IsAsciiHexDigit(c) || c == ':' || c == '.';
                      });
    return name || ipv6;
}

} // namespace tarvelin
