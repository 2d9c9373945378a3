#pragma once

#include "application/mailaddress.h"
#include "application/settings.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelin {

struct MailOutcome
{
    bool sent = false;
    // Why it failed, in libcurl's or the mailer's English words: the player's failure box shows
    // it as its detail, so it never holds secrets.
    std::string error;
};

// Mails the application file to the registration mailbox: one message, one SMTP session.
// Blocks until the attempt has ended and may run on any thread; curl_global_init must have been
// called by the program before the first call.
MailOutcome SendApplicationMail(const MailSettings& settings, std::u16string_view pid,
                                const std::filesystem::path& applicationFile);

// The oldest libcurl the mailer works with: the MIME API, the system's certificate store with
// OpenSSL (CURLSSLOPT_NATIVE_CA, 7.71.0) and best-effort revocation with Schannel (7.70.0).
inline constexpr unsigned int kOldestLibcurl = 0x074700;

// Why the libcurl of version number `versionNumber` (0xXXYYZZ) cannot be used; empty when it
// can.
std::string LibcurlProblem(unsigned int versionNumber);

// The pieces of the message, kept pure so that they can be checked without a server.

// "Registration #<PID>", the subject and the one line of the text part.
std::u16string RegistrationText(std::u16string_view pid);

// A header value: the text itself when it is printable ASCII, else RFC 2047 encoded words in
// windows-1251 (base64), folded so that no line grows past the limit of RFC 5322.
std::string EncodeHeaderText(std::u16string_view text);

// `"<displayName>" <address>`.
std::string MailboxHeaderValue(std::string_view displayName, std::string_view address);

// RFC 5322 date in UTC, e.g. "Tue, 05 Mar 2024 07:08:09 +0000".
std::string FormatMailDate(std::chrono::system_clock::time_point time);

// "<uniquePart@domain>" with the domain of `senderAddress`.
std::string FormatMessageId(std::string_view uniquePart, std::string_view senderAddress);

// A fresh random identifier for FormatMessageId.
std::string NewMessageIdPart();

// Content-Disposition of the attachment: a quoted filename when it is printable ASCII, else the
// RFC 2231 form in UTF-8, which keeps every character of the name.
std::string AttachmentDisposition(std::u16string_view fileName);

} // namespace tarvelin
