#include "reader/sources/imap/url.h"

#include "application/asciitext.h"
#include "application/mailaddress.h"
#include "reader/sources/imap/fault.h"
#include "reader/text/filenames.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#ifdef _WIN32
#include <cstdlib>
#include <cwchar>
#endif

namespace tarvelin {

namespace {

// Default ports of the two schemes; Text leaves the port out when it is the one the scheme
// implies.
constexpr int kImapsPort = 993;
constexpr int kImapPort = 143;
// Upper-case, as Encoded writes escapes; HexValue finds both cases by upper-casing first.
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

int HexValue(char c)
{
    // Callers check for a hex digit first, so find never misses: 'b' becomes 'B', at index 11.
    return static_cast<int>(kHexDigits.find(AsciiUpper(std::string_view(&c, 1))[0]));
}

// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or values beyond U+10FFFF.
bool IsUtf8(std::string_view text)
{
    // The least value each length may carry, indexed by length; a smaller value is an overlong
    // form, as E0 80 80 gives 0, below 0x800.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Leads C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF;
        // those leads, and any continuation byte used as a lead, give length 0 and fail.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        std::uint32_t value = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = value << 6 | (next & 0x3Fu);
        }
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Percent-decoded text; nothing when an escape is broken or the result holds a control
// character, or a byte outside ASCII where `utf8` is false, or is no UTF-8.
std::optional<std::string> Decoded(std::string_view text, bool utf8)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // An escape needs two hex digits after '%': "%41" gives 'A', while "ab%4" fails because
        // the '%' has only one character after it.
        if (c == '%') {
            if (i + 2 >= text.size() || !IsAsciiHexDigit(text[i + 1]) ||
                !IsAsciiHexDigit(text[i + 2])) {
                return std::nullopt;
            }
            c = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Decoded and literal bytes are checked alike, so "%0A" is refused just as a raw newline
        // would be.
        if (byte < 0x20 || byte == 0x7F || (byte > 0x7F && !utf8)) {
            return std::nullopt;
        }
        out += c;
    }
    // Escaped bytes form UTF-8 only together, so the whole result is checked at the end: "%C3%A9"
    // passes, "%C3" alone does not.
    return IsUtf8(out) ? std::optional(out) : std::nullopt;
}

bool IsPlain(char c, std::string_view alsoPlain)
{
    // Letters, digits, "-._~" and the sub-delimiters other than ';' stay as they are; ':', '@',
    // '/', ';' and all other bytes are escaped unless `alsoPlain` lists them.
    return IsAsciiAlphanumeric(c) ||
           std::string_view("-._~!$&'()*+,=").find(c) != std::string_view::npos ||
           alsoPlain.find(c) != std::string_view::npos;
}

std::string Encoded(std::string_view text, std::string_view alsoPlain)
{
    std::string out;
    for (const char c : text) {
        if (IsPlain(c, alsoPlain)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            // Each byte becomes two upper-case digits, high nibble first: a space becomes "%20".
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        }
    }
    return out;
}

std::optional<int> ParsePort(std::string_view text)
{
    int port = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be digits within 1 to 65535: "", "80x" and "99999" all fail.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// "host", "host:port", "[v6]" or "[v6]:port" into the URL.
bool TakeHostAndPort(std::string_view text, ImapUrl& url)
{
    std::string_view portText;
    // Only an IPv6 literal, which holds ':', may use brackets, and only ":port" may follow ']'.
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        url.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) {
            return false;
        }
        portText = rest.empty() ? rest : rest.substr(1);
        if (url.host.find(':') == std::string::npos) {
            return false;
        }
    } else {
        // Without brackets the first ':' ends the host, so "host:1:2" leaves "1:2", which
        // ParsePort refuses, and "host:" is refused outright.
        const std::size_t colon = text.find(':');
        url.host = std::string(text.substr(0, colon));
        portText = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        if (colon != std::string_view::npos && portText.empty()) {
            return false;
        }
    }
    if (!IsUsableMailHost(url.host)) {
        return false;
    }
    // Lowered only after IsUsableMailHost has accepted it, so SameServer matches hosts whatever
    // their case in the URL.
    url.host = AsciiLower(url.host);
    // With no port, the scheme's default set by ParseImapUrl stays.
    if (!portText.empty()) {
        const std::optional<int> port = ParsePort(portText);
        if (!port) {
            return false;
        }
        url.port = *port;
    }
    return true;
}

} // namespace

std::string ImapUrl::Text() const
{
    // The user is escaped with nothing extra left plain, so an '@' in it becomes "%40"; an IPv6
    // host gets its brackets back, and the folder keeps its '/'.
    std::string text = implicitTls ? "imaps://" : "imap://";
    if (!user.empty()) {
        text += Encoded(user, "") + "@";
    }
    text += host.find(':') == std::string::npos ? host : "[" + host + "]";
    if (port != (implicitTls ? kImapsPort : kImapPort)) {
        text += ":" + std::to_string(port);
    }
    return text + "/" + Encoded(folder, "/");
}

bool ImapUrl::SameServer(const ImapUrl& other) const
{
    // User and folder do not count: URLs that differ only in them reach the same server.
    return implicitTls == other.implicitTls && host == other.host && port == other.port;
}

std::optional<ImapUrl> ParseImapUrl(std::string_view text)
{
    ImapUrl url;
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string scheme = AsciiLower(text.substr(0, schemeEnd));
    if (scheme != "imaps" && scheme != "imap") {
        return std::nullopt;
    }
    url.implicitTls = scheme == "imaps";
    url.port = url.implicitTls ? kImapsPort : kImapPort;
    text.remove_prefix(schemeEnd + 3);
    // A query or fragment anywhere after the scheme makes the URL invalid instead of being
    // dropped.
    if (text.find_first_of("?#") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    // The last '@' is taken, so the host side cannot hold one.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        // A password or an AUTH mechanism has no place here: the reader logs in with LOGIN over
        // TLS, and the password comes from the settings, ~/.netrc or the terminal.
        const std::string_view user = authority.substr(0, at);
        if (user.empty() || user.find_first_of(":;") != std::string_view::npos) {
            return std::nullopt;
        }
        // The user must decode to plain ASCII.
        const std::optional<std::string> decoded = Decoded(user, false);
        if (!decoded) {
            return std::nullopt;
        }
        url.user = *decoded;
        authority.remove_prefix(at + 1);
    }
    // A ';' in the path is refused like one in the user.
    if (!TakeHostAndPort(authority, url) || path.find(';') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::string> folder =
        Decoded(path.ends_with('/') ? path.substr(0, path.size() - 1) : path, true);
    if (!folder) {
        return std::nullopt;
    }
    url.folder = folder->empty() ? "INBOX" : *folder;
    return url;
}

std::string WithoutUserInfo(const std::string& text)
{
    // A password may hold "/", "@" and ":", and the separators may be mistyped ("imaps//",
    // "imaps:/"): only the last "@" surely ends it.
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos) {
        return text;
    }
    const std::size_t schemeEnd = std::min(
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."),
        at);
    const std::size_t start = std::min(text.find_first_not_of(":/", schemeEnd), at);
    return text.substr(0, start) + "...@" + text.substr(at + 1);
}

void CheckInboxUrl(const InboxSettings& inbox)
{
    // An empty Url passes; only a Url that does not parse is an error.
    if (inbox.url.empty() || ParseImapUrl(inbox.url)) {
        return;
    }
    SettingsProblem problem;
    problem.subject = "[Inbox] Url";
    problem.expected = SettingsProblem::Expected::ImapUrl;
    // The text is shown with its user info hidden, as it may hold a password.
    problem.found = WithoutUserInfo(inbox.url);
    throw SettingsError(problem);
}

bool IsPrivateFile(const std::filesystem::path& path)
{
    std::error_code error;
#ifdef _WIN32
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile == nullptr || *profile == L'\0') {
        return false;
    }
    // Both paths are made canonical, so ".." or a link cannot make a file outside the folder look
    // as if it were inside.
    const std::filesystem::path home = std::filesystem::weakly_canonical(profile, error);
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    auto part = file.begin();
    // Each component of the home path must match the file's, ignoring case; an error from either
    // canonical call fails the test at the end.
    for (const std::filesystem::path& homePart : home) {
        if (part == file.end() || _wcsicmp(part->c_str(), homePart.c_str()) != 0) {
            return false;
        }
        ++part;
    }
    // The file must lie below the home folder, not be the folder itself.
    return !error && part != file.end();
#else
    using std::filesystem::perms;
    const auto status = std::filesystem::status(path, error);
    // Private means no permission bit for group or others; a file whose status cannot be read,
    // such as a missing one, is not private.
    return !error && (status.permissions() & (perms::group_all | perms::others_all)) == perms::none;
#endif
}

void RefusePasswordFile(const std::filesystem::path& file)
{
    const std::string name = PathBytes(file);
#ifdef _WIN32
    // Windows keeps a user's own files private in the user's own folder.
    throw ImapError(ImapFault::NoCredentials,
                    name + " lies outside your own folder (%USERPROFILE%), where other users may "
                           "read it, so its password is not used",
                    "файл " + name +
                        " лежит вне вашей собственной папки (%USERPROFILE%), и его могут прочитать "
                        "другие пользователи, поэтому пароль из него не используется");
#else
    throw ImapError(ImapFault::NoCredentials,
                    name + " can be read by other users, so its password is not used (chmod 600 " +
                        name + ")",
                    "файл " + name +
                        " доступен для чтения другим пользователям, поэтому пароль из него не "
                        "используется (chmod 600 " +
                        name + ")");
#endif
}

void CheckInboxPassword(const InboxSettings& inbox, const std::filesystem::path& file)
{
    // The file's privacy matters only when the settings carry a password; with an empty one, any
    // file passes.
    if (!inbox.password.empty() && !IsPrivateFile(file)) {
        RefusePasswordFile(file);
    }
}

} // namespace tarvelin
