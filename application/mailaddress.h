#pragma once

#include <string_view>

namespace tarvelin {

// The one judgement of mail addresses and hosts, shared by the settings and the mailer, so that
// whatever the settings accept can also be sent to.

// True when `address` can stand in a header and an SMTP command: no blanks, controls, angle
// brackets or quotes, one '@' with text on both sides.
bool IsPlainMailAddress(std::string_view address);

// True for a host name or IPv4 address (letters, digits, '-' and '.') or a bare IPv6 address (hex
// digits, ':' and '.', two colons at least); no brackets, port, user or path.
bool IsUsableMailHost(std::string_view host);

} // namespace tarvelin
