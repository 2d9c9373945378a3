/*
 * Drives one read-only IMAP session through libetpan and turns its results and error codes into
 * the reader's own values and ImapError. ImapSession owns a State that holds the libetpan handle,
 * the connection settings, what EXAMINE reported and when the server last sent bytes. The
 * constructor calls State's methods in a fixed order: connect, start TLS, check the certificate,
 * log in, examine. Each command stamps the time with Heard before it starts, and a logger stamps
 * it again on every received byte, so Fail can tell a silent server from a broken connection. UID
 * FETCH answers pass one at a time through a C callback to small parsers that pick out UID,
 * INTERNALDATE, whole body or size, and Asked keeps a second answer for the same UID from
 * counting.
 */
#include "reader/sources/imap/session.h"

#include "reader/sources/imap/certificate.h"
#include "reader/sources/imap/foldername.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <libetpan/libetpan.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace tarvelin {

namespace {

using Clock = std::chrono::steady_clock;
// How much sooner than the time-out libetpan's wait may end, as the system's timers round it.
constexpr auto kTimerSlack = std::chrono::milliseconds(200);

// Puts ", " between names and nothing before the first: {"A", "B"} gives "A, B", and no names give
// an empty string.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// INTERNALDATE as seconds since 1970; dt_zone is the offset as written, -0500 as -500.
std::int64_t Seconds(const mailimap_date_time& date)
{
    // The calendar date becomes days since 1970 through sys_days; the time of day and the zone are
    // then added in seconds.
    const std::chrono::year_month_day day{std::chrono::year(date.dt_year),
                                          std::chrono::month(static_cast<unsigned>(date.dt_month)),
                                          std::chrono::day(static_cast<unsigned>(date.dt_day))};
    // The sign is taken off first so that / and % work on a positive number: -0500 gives zone 500
    // and offset (5 * 60 + 0) * 60 * -1 = -18000, and subtracting it adds five hours to reach UTC.
    const int zone = date.dt_zone < 0 ? -date.dt_zone : date.dt_zone;
    const int offset = (zone / 100 * 60 + zone % 100) * 60 * (date.dt_zone < 0 ? -1 : 1);
    return std::chrono::sys_days(day).time_since_epoch() / std::chrono::seconds(1) +
           date.dt_hour * 3600 + date.dt_min * 60 + date.dt_sec - offset;
}

// Calls `each` with every static attribute (UID, INTERNALDATE, BODY[], RFC822.SIZE...) of a FETCH
// answer; flags and the like are dynamic.
template <typename Each> void ForEachStatic(const mailimap_msg_att& attributes, Each&& each)
{
    // att_list holds both kinds of items; only the static ones reach `each`, in the order the
    // server sent them.
    for (clistiter* item = clist_begin(attributes.att_list); item != nullptr;
         item = clist_next(item)) {
        const auto* attribute = static_cast<const mailimap_msg_att_item*>(clist_content(item));
        if (attribute->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC) {
            each(*attribute->att_data.att_static);
        }
    }
}

// The message a FETCH answer carries: its UID, INTERNALDATE and whole body (BODY[]); nothing when
// the answer holds no whole body, as a flag change does, or no UID.
std::optional<ServerMessage> WholeMessage(const mailimap_msg_att& attributes)
{
    // uid and arrival stay 0 unless the answer carries them; 0 is no valid UID, which is how a
    // missing UID is caught below.
    ServerMessage message;
    bool whole = false;
    ForEachStatic(attributes, [&](const mailimap_msg_att_static& value) {
        switch (value.att_type) {
        case MAILIMAP_MSG_ATT_UID:
            message.uid = value.att_data.att_uid;
            break;
        case MAILIMAP_MSG_ATT_INTERNALDATE:
            if (value.att_data.att_internal_date != nullptr) {
                message.arrival = Seconds(*value.att_data.att_internal_date);
            }
            break;
        case MAILIMAP_MSG_ATT_BODY_SECTION:
            // Only a section with no spec is the whole message, so BODY[HEADER] or BODY[1] is
            // skipped; sec_length bounds the copy, so the bytes may hold NUL characters.
            if (const mailimap_msg_att_body_section* body = value.att_data.att_body_section;
                body != nullptr && body->sec_body_part != nullptr &&
                (body->sec_section == nullptr || body->sec_section->sec_spec == nullptr)) {
                message.bytes.assign(body->sec_body_part, body->sec_length);
                whole = true;
            }
            break;
        default:
            break;
        }
    });
    // An answer with a body but no UID cannot be matched to what was asked, so it is dropped as
    // well.
    if (!whole || message.uid == 0) {
        return std::nullopt;
    }
    return message;
}

// The UID and RFC822.SIZE a FETCH answer carries, when it carries both.
std::optional<std::pair<std::uint32_t, std::uint64_t>>
UidAndSize(const mailimap_msg_att& attributes)
{
    std::uint32_t uid = 0;
    // Optional rather than 0, so that a message of size zero still counts as given.
    std::optional<std::uint64_t> size;
    ForEachStatic(attributes, [&](const mailimap_msg_att_static& value) {
        if (value.att_type == MAILIMAP_MSG_ATT_UID) {
            uid = value.att_data.att_uid;
        } else if (value.att_type == MAILIMAP_MSG_ATT_RFC822_SIZE) {
            size = value.att_data.att_rfc822_size;
        }
    });
    if (uid == 0 || !size) {
        return std::nullopt;
    }
    return std::pair(uid, *size);
}

// The UIDs as ranges: a run of consecutive UIDs costs the command a few bytes.
mailimap_set* SetOf(const std::vector<std::uint32_t>& uids)
{
    // Runs are found only among neighbours that rise by one, so ascending UIDs give the fewest
    // ranges: {3, 4, 5, 9} gives 3:5 and 9:9. The caller frees the set with mailimap_set_free.
    mailimap_set* set = mailimap_set_new_empty();
    for (std::size_t first = 0; first < uids.size();) {
        std::size_t last = first;
        while (last + 1 < uids.size() && uids[last + 1] == uids[last] + 1) {
            ++last;
        }
        mailimap_set_add_interval(set, uids[first], uids[last]);
        first = last + 1;
    }
    return set;
}

// Marks each UID asked for once: the first answer for it counts, a later one does not.
class Asked
{
public:
    // Keeps a reference to `uids`, which must stay alive and ascending while the Asked lives;
    // given_ has one flag per UID, all false at first.
    explicit Asked(const std::vector<std::uint32_t>& uids) : uids_(uids), given_(uids.size()) {}

    // Whether `uid` was asked for and not given yet; it counts as given from now on.
    bool Take(std::uint32_t uid)
    {
        // A binary search, which is why the UIDs must be ascending; a UID the server sends that
        // was not asked for is not found.
        const auto place = std::lower_bound(uids_.begin(), uids_.end(), uid);
        if (place == uids_.end() || *place != uid) {
            return false;
        }
        const auto index = static_cast<std::size_t>(place - uids_.begin());
        if (given_[index]) {
            return false;
        }
        given_[index] = true;
        return true;
    }

private:
    const std::vector<std::uint32_t>& uids_;
    std::vector<bool> given_;
};

// The lines of what the server answered to the last command, as libetpan keeps them (a
// literal's bytes are not among them).
std::string_view Answer(const mailimap& imap)
{
    // With no buffer yet the view is empty, which TaggedWords and ByeWords read as no line at all.
    const MMAPString* buffer = imap.imap_stream_buffer;
    return buffer != nullptr ? std::string_view(buffer->str, buffer->len) : std::string_view();
}

// A line of `answer` without its CRLF.
std::string LineAt(std::string_view answer, std::size_t start)
{
    // With no '\n' after `start`, the line runs to the end of the answer.
    const std::size_t end = std::min(answer.find('\n', start), answer.size());
    std::string_view line = answer.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return std::string(line);
}

// The last line of the answer, the tagged one, without its tag: "OK Fetch completed.", "NO ...".
std::string TaggedWords(std::string_view answer)
{
    // Trailing line ends go first so that the last '\n' found is the one before the last line: "a1
    // OK done\r\n" becomes "OK done".
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.remove_suffix(1);
    }
    // A one-line answer has no '\n' and starts at 0; a line with no space is returned whole.
    const std::size_t start =
        answer.rfind('\n') == std::string_view::npos ? 0 : answer.rfind('\n') + 1;
    const std::string line = LineAt(answer, start);
    const std::size_t space = line.find(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

// The server's last BYE of the answer, when it said one: "BYE ...".
std::optional<std::string> ByeWords(std::string_view answer)
{
    std::optional<std::string> words;
    for (std::size_t start = 0; start < answer.size();) {
        // Only untagged BYE lines count, and each later one replaces the earlier, so the last one
        // wins.
        if (answer.substr(start).starts_with("* BYE")) {
            // The + 2 skips "* ", leaving "BYE ...".
            words = LineAt(answer, start + 2);
        }
        const std::size_t end = answer.find('\n', start);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return words;
}

// Hands each FETCH answer to `each` as libetpan has parsed it, and frees it right after: none is
// kept until the command ends. libetpan calls it from C, where no exception may pass: the first
// is kept and thrown once the command has ended.
struct AnswerHandler
{
    std::function<void(const mailimap_msg_att&)> each;
    std::exception_ptr failure;

    // Once one call has failed, later answers are ignored, so `failure` keeps the first exception
    // and `each` does not run again after it threw.
    static void Handle(mailimap_msg_att* attributes, void* self)
    {
        auto* handler = static_cast<AnswerHandler*>(self);
        if (handler->failure) {
            return;
        }
        try {
            handler->each(*attributes);
        } catch (...) {
            handler->failure = std::current_exception();
        }
    }

    // libetpan hands answers over one by one only while a progress callback is set.
    static void Progressed(std::size_t, std::size_t, void*) {}
};

// Copies each DER certificate of the TLS stream into a string, in libetpan's order, then frees
// libetpan's array; with no chain the vector is empty.
std::vector<std::string> DerChain(mailstream* stream)
{
    std::vector<std::string> chain;
    carray* certificates = mailstream_get_certificate_chain(stream);
    if (certificates == nullptr) {
        return chain;
    }
    for (unsigned i = 0; i < carray_count(certificates); ++i) {
        const auto* der = static_cast<const MMAPString*>(carray_get(certificates, i));
        chain.emplace_back(der->str, der->len);
    }
    mailstream_certificate_chain_free(certificates);
    return chain;
}

// Keeps standard error shut while it lives: libetpan writes GnuTLS's own words there when a
// handshake fails, and the reader says what went wrong in its own.
class QuietErrors
{
public:
    // saved_ keeps a duplicate of the real standard error for the destructor; /dev/null is laid
    // over descriptor 2, and its own descriptor is closed at once because the copy on 2 keeps it
    // open.
    QuietErrors() : saved_(dup(STDERR_FILENO))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietErrors()
    {
        // Puts the saved descriptor back over 2 and closes the duplicate, so standard error
        // returns when the object ends, also when a throw unwinds it.
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_;
};

} // namespace

// The session's mutable part behind ImapSession's unique_ptr; imap stays null until the
// ImapSession constructor creates it, and the methods below use it without checking.
struct ImapSession::State
{
    ImapConnection connection;
    mailimap* imap = nullptr;
    FolderState folder;
    // Heard resets it before each command and on every byte received.
    Clock::time_point lastHeard = Clock::now();
    bool closed = false; // the server said BYE and closed the connection

    // Frees the session also when the constructor of ImapSession throws.
    ~State()
    {
        if (imap != nullptr) {
            mailimap_free(imap);
        }
    }

    // "host:port", as every message names the server; an IPv6 host appears without brackets.
    std::string Server() const
    {
        return connection.url.host + ":" + std::to_string(connection.url.port);
    }

    // A failed call: a server silent for the whole time-out did not answer; one that closed the
    // connection or answered with what is not IMAP is `otherwise`.
    [[noreturn]] void Fail(int code, ImapFault otherwise) const
    {
        // Only stream, refused and SSL codes can mean silence. The slack lets a wait that libetpan
        // ended a little early still count: with 60 s, 59.8 s of silence is enough.
        const auto silent = Clock::now() - lastHeard;
        if ((code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_CONNECTION_REFUSED ||
             code == MAILIMAP_ERROR_SSL) &&
            silent >= std::chrono::seconds(connection.timeoutSeconds) - kTimerSlack) {
            const std::string seconds = std::to_string(connection.timeoutSeconds);
            throw ImapError(ImapFault::NoAnswer,
                            "the IMAP server " + Server() + " did not answer within " + seconds +
                                " s ([Inbox] TimeoutSeconds)",
                            "IMAP-сервер " + Server() + " не ответил за " + seconds +
                                " с ([Inbox] TimeoutSeconds)");
        }
        // When the caller passes CutShort, any other failure is reported as a closed connection,
        // whatever the code.
        if (otherwise == ImapFault::CutShort) {
            throw ImapError(ImapFault::CutShort,
                            "the IMAP server " + Server() + " closed the connection",
                            "IMAP-сервер " + Server() + " закрыл соединение");
        }
        // Otherwise a refused connection is told apart from a server that answers, but not in
        // IMAP; both are Unreachable.
        if (code == MAILIMAP_ERROR_CONNECTION_REFUSED) {
            throw ImapError(ImapFault::Unreachable, "cannot connect to the IMAP server " + Server(),
                            "не удаётся подключиться к IMAP-серверу " + Server());
        }
        throw ImapError(ImapFault::Unreachable,
                        "the IMAP server " + Server() +
                            " does not answer as an IMAP server should (libetpan error " +
                            std::to_string(code) + ")",
                        "IMAP-сервер " + Server() +
                            " отвечает не по протоколу IMAP (ошибка libetpan " +
                            std::to_string(code) + ")");
    }

    void Heard() { lastHeard = Clock::now(); }

    void Connect()
    {
        const ImapUrl& url = connection.url;
        // Stamped before connecting, so a connect that waits out the time-out is reported as
        // NoAnswer.
        Heard();
        // Standard error stays shut until Connect returns or throws, which covers StartTls and
        // CheckCertificate as well.
        const QuietErrors quiet;
        const int code = url.implicitTls
                             ? mailimap_ssl_connect_with_callback(
                                   imap, url.host.c_str(), static_cast<std::uint16_t>(url.port),
                                   NameServer, this)
                             : mailimap_socket_connect(imap, url.host.c_str(),
                                                       static_cast<std::uint16_t>(url.port));
        // Either greeting, with or without PREAUTH, counts as connected.
        if (code != MAILIMAP_NO_ERROR_NON_AUTHENTICATED &&
            code != MAILIMAP_NO_ERROR_AUTHENTICATED) {
            Fail(code, ImapFault::Unreachable);
        }
        Listen();
        if (!url.implicitTls) {
            StartTls();
        }
        CheckCertificate();
    }

    void StartTls()
    {
        Heard();
        const QuietErrors quiet;
        const int code = mailimap_socket_starttls_with_callback(imap, NameServer, this);
        // These codes mean the server has no STARTTLS or refused it; the session stops instead of
        // going on in the clear.
        if (code == MAILIMAP_ERROR_STARTTLS || code == MAILIMAP_ERROR_PROTOCOL) {
            throw ImapError(
                ImapFault::Unreachable,
                "the IMAP server " + Server() +
                    " offers no STARTTLS; the password is never sent in the clear (use imaps://)",
                "IMAP-сервер " + Server() +
                    " не предлагает STARTTLS; пароль не передаётся открытым текстом (используйте "
                    "imaps://)");
        }
        if (code != MAILIMAP_NO_ERROR) {
            Fail(code, ImapFault::Unreachable);
        }
        Listen();
    }

    // The server's name for TLS (SNI), where it is a name.
    static void NameServer(mailstream_ssl_context* context, void* self)
    {
        const std::string& host = static_cast<State*>(self)->connection.url.host;
        // A host holding ':' is IPv6 and one of only digits and dots is IPv4; neither is sent as
        // the TLS server name.
        if (std::none_of(host.begin(), host.end(), [](char c) { return c == ':'; }) &&
            !std::all_of(host.begin(), host.end(),
                         [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
            mailstream_ssl_set_server_name(context, const_cast<char*>(host.c_str()));
        }
    }

    // Times every answer, for Fail to tell a silent server from a closed connection.
    void Listen() { mailimap_set_logger(imap, Logged, this); }

    // Only received data counts; bytes sent are no sign that the server is there.
    static void Logged(mailimap*, int type, const char*, size_t, void* self)
    {
        if (type == MAILSTREAM_LOG_TYPE_DATA_RECEIVED) {
            static_cast<State*>(self)->Heard();
        }
    }

    void CheckCertificate()
    {
        const std::string& host = connection.url.host;
        // The chain the TLS stream presented is judged against the host and caFile; a host
        // mismatch and any other problem both throw UntrustedServer, with different words.
        const auto problem = CheckServerChain(DerChain(imap->imap_stream), host, connection.caFile);
        if (!problem) {
            return;
        }
        if (problem->otherHost) {
            throw ImapError(ImapFault::UntrustedServer,
                            "the certificate of the IMAP server " + Server() +
                                " names another host",
                            "сертификат IMAP-сервера " + Server() + " выдан другому серверу");
        }
        std::string english = "the certificate of the IMAP server " + Server() +
                              " does not verify: " + problem->detail;
        std::string russian =
            "сертификат IMAP-сервера " + Server() + " не проходит проверку: " + problem->detail;
#ifdef _WIN32
        // Windows adds a root to its store once it has met it, so the one it would trust can
        // be missing yet.
        if (problem->systemLacksRoot) {
            english += "; Windows may not hold the root certificate that vouches for the server "
                       "yet: [Inbox] CaFile can name it";
            russian += "; возможно, в Windows ещё нет корневого сертификата, которым заверен "
                       "сервер: его можно указать в [Inbox] CaFile";
        }
#endif
        throw ImapError(ImapFault::UntrustedServer, english, russian);
    }

    void Login()
    {
        Heard();
        // The password goes out through LOGIN only here, after Connect has put TLS in place and
        // checked the certificate.
        const int code = mailimap_login(imap, connection.user.c_str(), connection.password.c_str());
        if (code == MAILIMAP_ERROR_LOGIN) {
            throw ImapError(ImapFault::LoginRefused,
                            "the IMAP server " + Server() + " refused the login of " +
                                connection.user + ": wrong user or password",
                            "IMAP-сервер " + Server() + " отклонил вход " + connection.user +
                                ": неверное имя пользователя или пароль");
        }
        if (code != MAILIMAP_NO_ERROR) {
            Fail(code, ImapFault::Unreachable);
        }
    }

    std::vector<std::string> FolderNames()
    {
        std::vector<std::string> names;
        clist* list = nullptr;
        // A failed LIST gives no names rather than an error, since this list only feeds the
        // message of a failed EXAMINE; "" and "*" ask for every folder at every level.
        if (mailimap_list(imap, "", "*", &list) != MAILIMAP_NO_ERROR) {
            return names;
        }
        for (clistiter* item = clist_begin(list); item != nullptr; item = clist_next(item)) {
            const auto* mailbox = static_cast<const mailimap_mailbox_list*>(clist_content(item));
            // Names arrive in the server's folder encoding and are turned into the reader's form,
            // so they compare with url.folder.
            names.push_back(FromImapFolderName(mailbox->mb_name));
        }
        mailimap_list_result_free(list);
        // Sorted so the list in the error message reads in order.
        std::sort(names.begin(), names.end());
        return names;
    }

    void Examine()
    {
        Heard();
        const std::string& name = connection.url.folder;
        // EXAMINE opens the folder read-only; the name is turned into the server's folder encoding
        // first.
        const int code = mailimap_examine(imap, ToImapFolderName(name).c_str());
        if (code == MAILIMAP_ERROR_EXAMINE) {
            // The server's answer text is copied before FolderNames sends another command.
            const std::string answer = imap->imap_response != nullptr ? imap->imap_response : "";
            const std::vector<std::string> names = FolderNames();
            // A folder that the list shows but EXAMINE refused gets the server's own words. A
            // folder the list lacks gets the list of folders, which is empty when LIST failed.
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                throw ImapError(ImapFault::NoSuchFolder,
                                "the IMAP server " + Server() + " cannot open the folder " + name +
                                    ": " + answer,
                                "IMAP-сервер " + Server() + " не может открыть папку " + name +
                                    ": " + answer);
            }
            const std::string there = Joined(names);
            throw ImapError(ImapFault::NoSuchFolder,
                            "the IMAP server " + Server() + " has no folder " + name +
                                "; its folders: " + there,
                            "на IMAP-сервере " + Server() + " нет папки " + name +
                                "; есть папки: " + there);
        }
        if (code != MAILIMAP_NO_ERROR) {
            Fail(code, ImapFault::Unreachable);
        }
        // UIDVALIDITY and EXISTS as the server reported them in answer to EXAMINE.
        folder = {imap->imap_selection_info->sel_uidvalidity,
                  imap->imap_selection_info->sel_exists};
    }

    // One UID FETCH of `what` for `uids`, each answer handed to `each` as it arrives.
    FetchAnswer UidFetch(const std::vector<std::uint32_t>& uids, mailimap_fetch_type* what,
                         const std::function<void(const mailimap_msg_att&)>& each)
    {
        // The set and `what` are taken over here and freed whatever the result, so callers must
        // not free `what` themselves.
        mailimap_set* set = SetOf(uids);
        // The handler lives on this stack frame; it is registered for this command only and
        // unregistered right after, so libetpan holds no pointer to it once the call returns.
        AnswerHandler handler{each, nullptr};
        mailimap_set_msg_att_handler(imap, AnswerHandler::Handle, &handler);
        mailimap_set_progress_callback(imap, AnswerHandler::Progressed, nullptr, nullptr);
        clist* kept = nullptr;
        Heard();
        const int code = mailimap_uid_fetch(imap, set, what, &kept);
        // The cleanup comes before any rethrow or Fail, so an exception from `each` still leaves
        // the handle without callbacks and frees what the command allocated.
        mailimap_set_msg_att_handler(imap, nullptr, nullptr);
        mailimap_set_progress_callback(imap, nullptr, nullptr, nullptr);
        mailimap_fetch_type_free(what);
        mailimap_set_free(set);
        if (code == MAILIMAP_NO_ERROR && kept != nullptr) {
            mailimap_fetch_list_free(kept);
        }
        if (handler.failure) {
            std::rethrow_exception(handler.failure);
        }
        const std::string_view answer = Answer(*imap);
        // A tagged OK or NO ends the command normally with the tagged line's words; any other code
        // is a failure of the connection.
        switch (code) {
        case MAILIMAP_NO_ERROR:
            return {FetchEnd::Done, TaggedWords(answer)};
        case MAILIMAP_ERROR_UID_FETCH:
            return {FetchEnd::Refused, TaggedWords(answer)};
        default:
            break;
        }
        // A BYE in the answer means the server ended the session: it is reported as Closed, and
        // `closed` keeps Close from sending LOGOUT.
        if (std::optional<std::string> bye = ByeWords(answer)) {
            closed = true;
            return {FetchEnd::Closed, std::move(*bye)};
        }
        // Without a BYE, the break counts as CutShort unless the server was silent for the whole
        // time-out.
        Fail(code, ImapFault::CutShort);
    }
};

// State is made first so that its destructor frees the libetpan handle if any step below throws.
ImapSession::ImapSession(const ImapConnection& connection) : state_(std::make_unique<State>())
{
    state_->connection = connection;
    state_->imap = mailimap_new(0, nullptr);
    // Set before Connect, so the limit is in force from the first wait.
    mailimap_set_timeout(state_->imap, connection.timeoutSeconds);
    // The order matters: TLS and the certificate check before the password, and the login before
    // the folder is opened.
    state_->Connect();
    state_->Login();
    state_->Examine();
}

ImapSession::~ImapSession() = default;

const FolderState& ImapSession::folder() const
{
    return state_->folder;
}

std::vector<std::uint32_t> ImapSession::Uids()
{
    std::vector<std::uint32_t> uids;
    // An empty folder needs no search: the call returns an empty list without a round trip.
    if (state_->folder.exists == 0) {
        return uids;
    }
    clist* result = nullptr;
    state_->Heard();
    mailimap_search_key* all = mailimap_search_key_new_all();
    // A null charset sends the search without CHARSET, since ALL needs none.
    const int code = mailimap_uid_search(state_->imap, nullptr, all, &result);
    mailimap_search_key_free(all);
    if (code != MAILIMAP_NO_ERROR) {
        state_->Fail(code, ImapFault::Unreachable);
    }
    for (clistiter* item = clist_begin(result); item != nullptr; item = clist_next(item)) {
        uids.push_back(*static_cast<const std::uint32_t*>(clist_content(item)));
    }
    mailimap_search_result_free(result);
    // Sorted here because the server may list UIDs in any order, and Sizes, Fetch and Asked need
    // them ascending.
    std::sort(uids.begin(), uids.end());
    return uids;
}

FetchAnswer ImapSession::Sizes(const std::vector<std::uint32_t>& uids,
                               const std::function<void(std::uint32_t, std::uint64_t)>& each)
{
    // No UIDs sends no command and returns Done with no words.
    if (uids.empty()) {
        return {};
    }
    mailimap_fetch_type* what = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_rfc822_size());
    // Asked keeps a second size for the same UID, or a size for a UID not asked for, from reaching
    // `each`.
    Asked asked(uids);
    return state_->UidFetch(uids, what, [&](const mailimap_msg_att& attributes) {
        if (const auto size = UidAndSize(attributes); size && asked.Take(size->first)) {
            each(size->first, size->second);
        }
    });
}

FetchAnswer ImapSession::Fetch(const std::vector<std::uint32_t>& uids,
                               const std::function<void(ServerMessage&&)>& each)
{
    if (uids.empty()) {
        return {};
    }
    mailimap_fetch_type* what = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(what, mailimap_fetch_att_new_internaldate());
    // A section with no spec makes BODY.PEEK[], the whole message without setting \Seen;
    // WholeMessage recognises the answer by that empty section.
    mailimap_fetch_type_new_fetch_att_list_add(
        what, mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
    Asked asked(uids);
    return state_->UidFetch(uids, what, [&](const mailimap_msg_att& attributes) {
        if (std::optional<ServerMessage> message = WholeMessage(attributes);
            message && asked.Take(message->uid)) {
            each(std::move(*message));
        }
    });
}

void ImapSession::Close()
{
    // After the server's BYE the connection is gone, so LOGOUT is skipped; its result is not
    // checked, so a server already gone does not throw.
    if (!state_->closed) {
        mailimap_logout(state_->imap);
    }
}

} // namespace tarvelin
