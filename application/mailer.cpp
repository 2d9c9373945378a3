/*
 * Sends the application file as one SMTP message through libcurl. SendApplicationMail builds a
 * short-lived Attempt. Its Send checks the loaded libcurl, the host and the three addresses, and
 * reads the file, all before any handle exists. It then composes the MIME body and headers, sets
 * the easy handle's options and performs the transfer. The header, date, Message-ID and
 * attachment-name helpers are pure functions called by Compose and MessageHeaders. Every failure
 * ends as a MailOutcome whose error joins libcurl's text for the code with the detail left in the
 * Attempt's error buffer.
 */
#include "application/mailer.h"

#include "application/codepage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <curl/curl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>

namespace tarvelin {

// The build-time half of the version check; LibcurlProblem checks the library actually loaded at
// run time.
static_assert(LIBCURL_VERSION_NUM >= kOldestLibcurl, "libcurl's headers are older than 7.71.0");

namespace {

constexpr std::string_view kDisplayName = "Tarvelin";
constexpr std::string_view kHeaderCharset = "windows-1251";

// Bytes per encoded word: 36 bytes give 48 base64 characters, so "Subject: " and one word stay
// within 78 characters per line.
constexpr std::size_t kEncodedWordBytes = 36;

// Per-reply limit once the connection stands. A working server answers within a second; the
// reply to the end of the data may wait for the server's content checks, which take seconds.
// Half a minute covers that and still frees a player who waits in front of a busy window.
constexpr long kServerResponseTimeoutSeconds = 30;

// These deleters let unique_ptr free each libcurl object with its matching cleanup call on every
// return path.
struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MimeDeleter
{
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;
using StringList = std::unique_ptr<curl_slist, SlistDeleter>;

std::string Base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Each group of three bytes becomes four characters, and a short last group is padded with
    // '='. Example: "Ma" has count 2, so group is 0x4D6100 and gives "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // k <= count emits count + 1 characters, just as many as the bits of count bytes need.
            out += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

bool IsPrintableAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
}

// Narrows each code unit; both callers check IsPrintableAscii first, so nothing is lost.
std::string AsciiOf(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

std::string_view DomainOf(std::string_view address)
{
    // Without an '@', rfind gives npos and npos + 1 wraps to 0, so the whole address is returned.
    return address.substr(address.rfind('@') + 1);
}

std::string PercentEncodeUtf8(std::u16string_view text)
{
    // RFC 2231 attribute characters pass as they are.
    static constexpr std::string_view kAttributeChars = "!#$&+-.^_`|~";
    std::string out;
    // Example: U+0451 is D1 91 in UTF-8 and becomes "%D1%91"; a blank becomes "%20".
    for (const char c : ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= 'a' && byte <= 'z');
        if (alphanumeric || kAttributeChars.find(c) != std::string_view::npos) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// "smtp://host:port", or nothing when the host is not one the settings would accept.
std::optional<std::string> SmtpUrl(std::string_view host, int port)
{
    if (!IsUsableMailHost(host)) {
        return std::nullopt;
    }
    const bool ipv6 = host.find(':') != std::string_view::npos;
    const std::string authority = ipv6 ? "[" + std::string(host) + "]" : std::string(host);
    return "smtp://" + authority + ":" + std::to_string(port);
}

curl_usessl UseSslFor(StartTlsMode mode)
{
    switch (mode) {
    case StartTlsMode::Require:
        return CURLUSESSL_ALL;
    case StartTlsMode::Off:
        return CURLUSESSL_NONE;
    case StartTlsMode::Try:
        break;
    }
    // Try, and any value outside the three cases, asks for STARTTLS when the server offers it and
    // otherwise goes on in plain text.
    return CURLUSESSL_TRY;
}

bool Append(StringList& list, const std::string& line)
{
    // curl_slist_append returns the head of the list: a new list when given null, or null on
    // failure, leaving the old list untouched.
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (head == nullptr) {
        return false;
    }
    // Appending keeps the head of a list; only an empty list gets one.
    if (!list) {
        list.reset(head);
    }
    return true;
}

StringList MessageHeaders(const MailSettings& settings, std::u16string_view subject)
{
    // The Subject is the same text as the body line; From and the Message-ID domain come from the
    // login user, and replies go to replyToAddress.
    const std::string lines[] = {
        "Date: " + FormatMailDate(std::chrono::system_clock::now()),
        "From: " + MailboxHeaderValue(kDisplayName, settings.user),
        "Reply-To: " + MailboxHeaderValue(kDisplayName, settings.replyToAddress),
        "To: <" + settings.registrationAddress + ">",
        "Subject: " + EncodeHeaderText(subject),
        "Message-ID: " + FormatMessageId(NewMessageIdPart(), settings.user),
        "MIME-Version: 1.0",
    };
    StringList headers;
    for (const std::string& line : lines) {
        if (!Append(headers, line)) {
            // Returning null frees every line already appended, through the deleter of headers.
            return nullptr;
        }
    }
    return headers;
}

CURLcode AddTextPart(curl_mime* mime, const std::string& body)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    if (part == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode code = curl_mime_data(part, body.data(), body.size());
    if (code == CURLE_OK) {
        // The type names the charset the body bytes were encoded in; quoted-printable keeps those
        // bytes within 7-bit lines.
        code = curl_mime_type(part, "text/plain; charset=windows-1251");
    }
    if (code == CURLE_OK) {
        code = curl_mime_encoder(part, "quoted-printable");
    }
    return code;
}

CURLcode AddAttachmentPart(curl_mime* mime, const std::string& bytes, std::u16string_view fileName)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    if (part == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode code = curl_mime_data(part, bytes.data(), bytes.size());
    if (code == CURLE_OK) {
        code = curl_mime_type(part, "application/octet-stream");
    }
    if (code == CURLE_OK) {
        code = curl_mime_encoder(part, "base64");
    }
    // Our own Content-Disposition: libcurl would put a non-ASCII name into the header raw.
    StringList partHeaders;
    if (code == CURLE_OK &&
        !Append(partHeaders, "Content-Disposition: " + AttachmentDisposition(fileName))) {
        code = CURLE_OUT_OF_MEMORY;
    }
    if (code == CURLE_OK) {
        // With ownership passed (last argument 1) the part frees the list, so release follows only
        // success; after a failure, partHeaders still frees it.
        code = curl_mime_headers(part, partHeaders.get(), 1);
        if (code == CURLE_OK) {
            static_cast<void>(partHeaders.release()); // the part owns the list now
        }
    }
    return code;
}

class Attempt
{
public:
    explicit Attempt(const MailSettings& settings) : settings_(settings) {}

    MailOutcome Send(std::u16string_view pid, const std::filesystem::path& applicationFile)
    {
        // The library loaded may be older than the headers built against.
        if (const std::string problem =
                LibcurlProblem(curl_version_info(CURLVERSION_NOW)->version_num);
            !problem.empty()) {
            return Failure(problem);
        }
        // These checks, like the version check, need no network and fail with their own English
        // message before any libcurl handle is made.
        const auto url = SmtpUrl(settings_.host, settings_.port);
        if (!url) {
            return Failure("the SMTP host setting is not usable");
        }
        for (const std::string* address :
             {&settings_.user, &settings_.registrationAddress, &settings_.replyToAddress}) {
            if (!IsPlainMailAddress(*address)) {
                return Failure("not a usable mail address: " + *address);
            }
        }
        const auto fileBytes = ReadFileBytes(applicationFile);
        if (!fileBytes) {
            return Failure("cannot read the application file");
        }
        // Each step runs only while the one before it returned CURLE_OK, so the first failure's
        // code is the one reported.
        CURLcode code = Compose(pid, *fileBytes, applicationFile.filename().u16string());
        if (code == CURLE_OK) {
            code = Configure(*url);
        }
        if (code == CURLE_OK) {
            code = curl_easy_perform(easy_.get());
        }
        return code == CURLE_OK ? MailOutcome{true, {}} : Failure(code);
    }

private:
    CURLcode Compose(std::u16string_view pid, const std::string& fileBytes,
                     std::u16string_view fileName)
    {
        easy_.reset(curl_easy_init());
        if (!easy_) {
            return CURLE_FAILED_INIT;
        }
        // curl_mime_init takes the easy handle, so easy_ has to exist first.
        mime_.reset(curl_mime_init(easy_.get()));
        if (!mime_) {
            return CURLE_OUT_OF_MEMORY;
        }
        // The same text serves as the body line and, once encoded for a header, as the subject.
        const std::u16string text = RegistrationText(pid);
        CURLcode code = AddTextPart(mime_.get(), EncodeWindows1251(text) + "\r\n");
        if (code == CURLE_OK) {
            code = AddAttachmentPart(mime_.get(), fileBytes, fileName);
        }
        // Built even when a part failed, but checked only while code is still CURLE_OK.
        headers_ = MessageHeaders(settings_, text);
        if (code == CURLE_OK &&
            (!headers_ || !Append(recipients_, "<" + settings_.registrationAddress + ">"))) {
            code = CURLE_OUT_OF_MEMORY;
        }
        return code;
    }

    CURLcode Configure(const std::string& url)
    {
        CURL* easy = easy_.get();
        // libcurl keeps its own copy of string options, so sender may go out of scope before
        // perform. The error buffer is set first, so a later failure can leave its detail there.
        // NOSIGNAL keeps libcurl from using signals, which running on any thread needs. HTTPHEADER
        // carries the mail headers of a MIME message.
        const std::string sender = "<" + settings_.user + ">";
        CURLcode code = CURLE_OK;
        // Each option is set only while every earlier one succeeded, so code holds the first
        // setopt failure.
        const auto set = [&](CURLoption option, auto value) {
            if (code == CURLE_OK) {
                code = curl_easy_setopt(easy, option, value);
            }
        };
        set(CURLOPT_ERRORBUFFER, errorBuffer_.data());
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_USE_SSL, static_cast<long>(UseSslFor(settings_.startTls)));
#ifdef _WIN32
        // An OpenSSL build on Windows has no CA bundle of its own: trust the system's store.
        // Schannel checks each certificate's revocation and fails where the revocation servers
        // cannot be reached (a firewall, an offline list): the check stays, but as best effort.
        set(CURLOPT_SSL_OPTIONS,
            static_cast<long>(CURLSSLOPT_NATIVE_CA | CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
        set(CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, kServerResponseTimeoutSeconds);
        // libcurl logs in only when the server offers a mechanism, and picks the strongest one.
        set(CURLOPT_USERNAME, settings_.user.c_str());
        set(CURLOPT_PASSWORD, settings_.password.c_str());
        set(CURLOPT_MAIL_FROM, sender.c_str());
        set(CURLOPT_MAIL_RCPT, recipients_.get());
        set(CURLOPT_HTTPHEADER, headers_.get());
        set(CURLOPT_MIMEPOST, mime_.get());
        return code;
    }

    MailOutcome Failure(CURLcode code) const
    {
        std::string error = curl_easy_strerror(code);
        // errorBuffer_ starts zeroed and stays empty unless libcurl wrote detail there; the result
        // is libcurl's text for the code, then ": " and that detail.
        if (errorBuffer_[0] != '\0') {
            error += ": ";
            error += errorBuffer_.data();
        }
        return Failure(std::move(error));
    }

    static MailOutcome Failure(std::string error)
    {
        return MailOutcome{false, std::move(error)};
    }

    const MailSettings& settings_;
    std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
    // The lists and the message outlive the handle that uses them: members die in reverse order.
    StringList recipients_;
    StringList headers_;
    MimeHandle mime_;
    EasyHandle easy_;
};

} // namespace

std::string LibcurlProblem(unsigned int versionNumber)
{
    if (versionNumber >= kOldestLibcurl) {
        return {};
    }
    // Example: 0x074600 splits into 7, 70 and 0, giving "libcurl 7.70.0 is older than 7.71.0,
    // which the mailer needs".
    const auto part = [versionNumber](int shift) {
        return std::to_string((versionNumber >> shift) & 0xFFu);
    };
    return "libcurl " + part(16) + "." + part(8) + "." + part(0) +
           " is older than 7.71.0, which the mailer needs";
}

std::u16string RegistrationText(std::u16string_view pid)
{
    return u"Registration #" + std::u16string(pid);
}

std::string EncodeHeaderText(std::u16string_view text)
{
    // Printable ASCII that holds "=?" is still encoded, so that a reader cannot take it for the
    // start of an encoded word.
    if (IsPrintableAscii(text) && text.find(u"=?") == std::u16string_view::npos) {
        return AsciiOf(text);
    }
    const std::string bytes = EncodeWindows1251(text);
    std::string out;
    // windows-1251 takes one byte per character, so no character is split between words. Example:
    // 40 bytes give a word of 36 and one of 4, the second on a folded line that starts with a
    // blank. A full first line is 9 + 17 + 48 + 2 = 76 characters.
    for (std::size_t i = 0; i < bytes.size(); i += kEncodedWordBytes) {
        if (i > 0) {
            out += "\r\n ";
        }
        out += "=?";
        out += kHeaderCharset;
        out += "?B?";
        out += Base64(std::string_view(bytes).substr(i, kEncodedWordBytes));
        out += "?=";
    }
    return out;
}

std::string MailboxHeaderValue(std::string_view displayName, std::string_view address)
{
    std::string quoted;
    for (const char c : displayName) {
        // Backslash-escaping '"' and '\' keeps the display name a single quoted string; the
        // address goes between angle brackets as it is.
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return "\"" + quoted + "\" <" + std::string(address) + ">";
}

std::string FormatMailDate(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    static constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                             "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Days are counted from the epoch in UTC, so the weekday, date and time of day need no time
    // zone; c_encoding numbers Sunday 0, the order of kWeekdays.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d +0000",
                  kWeekdays[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string FormatMessageId(std::string_view uniquePart, std::string_view senderAddress)
{
    return "<" + std::string(uniquePart) + "@" + std::string(DomainOf(senderAddress)) + ">";
}

std::string NewMessageIdPart()
{
    std::random_device device;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char text[64];
    // Microseconds since the epoch in hex, a dot, then four random_device draws, each padded to 8
    // hex digits.
    std::snprintf(text, sizeof text, "%llx.%08x%08x%08x%08x",
                  static_cast<unsigned long long>(
                      std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                  device(), device(), device(), device());
    return text;
}

std::string AttachmentDisposition(std::u16string_view fileName)
{
    // Names with quotes or backslashes take the RFC 2231 form rather than being escaped. Example:
    // "ё.txt" becomes "attachment; filename*=UTF-8''%D1%91.txt".
    const bool quotable =
        IsPrintableAscii(fileName) && fileName.find_first_of(u"\"\\") == std::u16string_view::npos;
    if (quotable) {
        return "attachment; filename=\"" + AsciiOf(fileName) + "\"";
    }
    return "attachment; filename*=UTF-8''" + PercentEncodeUtf8(fileName);
}

MailOutcome SendApplicationMail(const MailSettings& settings, std::u16string_view pid,
                                const std::filesystem::path& applicationFile)
{
    // The temporary Attempt, which holds a reference to settings, lives until the end of this
    // statement, so its handles, lists and buffers are freed when the call returns.
    return Attempt(settings).Send(pid, applicationFile);
}

} // namespace tarvelin
