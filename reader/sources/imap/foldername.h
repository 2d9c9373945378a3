#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// IMAP names folders in modified UTF-7 (RFC 3501, 5.1.3): printable ASCII as itself, "&" as
// "&-", anything else as UTF-16 in base64 with "," for "/" between "&" and "-". URLs and
// people name them in UTF-8.
std::string ToImapFolderName(std::string_view utf8);

// The UTF-8 name of a folder a server lists; a name that is no modified UTF-7 stays as it is.
std::string FromImapFolderName(std::string_view name);

} // namespace tarvelin
