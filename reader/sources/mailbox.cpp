#include "reader/sources/mailbox.h"

#include "reader/sources/arrival.h"
#include "reader/sources/regularfile.h"
#include "reader/text/filenames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gmime/gmime.h>
#include <memory>
#include <optional>

namespace tarvelin {

namespace {

// A .bf2 file holds a few kilobytes; an attachment far larger is not read into memory, and
// neither are a message's attachments beyond twice that together.
constexpr gint64 kMaxEncodedAttachment = 4 << 20;
constexpr gint64 kMaxEncodedAttachments = 8 << 20;
// A forwarded application is a message attached to a message; forwarding it on nests it again.
constexpr int kMaxAttachedMessageDepth = 5;
constexpr std::string_view kAttachmentSuffix = ".bf2";

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct OptionsFree
{
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};
template <typename T> using Object = std::unique_ptr<T, ObjectUnref>;
using Options = std::unique_ptr<GMimeParserOptions, OptionsFree>;
using GText = std::unique_ptr<char, GFree>;

void InitGMime()
{
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}

// The parser's findings that mean the message is not laid out as MIME requires; header
// niceties (duplicated or unencoded headers) are left out.
const FindingWords* StructureProblem(GMimeParserWarning warning)
{
    switch (warning) {
    case GMIME_WARN_MALFORMED_MULTIPART:
        return &findingwords::kMimeUnclosedMultipart;
    case GMIME_WARN_TRUNCATED_MESSAGE:
        return &findingwords::kMimeCutShort;
    case GMIME_WARN_MALFORMED_MESSAGE:
        return &findingwords::kMimeMalformed;
    case GMIME_CRIT_INVALID_HEADER_NAME:
        return &findingwords::kMimeInvalidHeaderName;
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
        return &findingwords::kMimeMultipartWithoutBoundary;
    case GMIME_CRIT_NESTING_OVERFLOW:
        return &findingwords::kMimeNestedTooDeep;
    case GMIME_WARN_PART_WITHOUT_CONTENT:
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        return &findingwords::kMimePartWithoutContent;
    default:
        return nullptr;
    }
}

void AddOnce(std::vector<Finding>& problems, Finding problem)
{
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) {
        problems.push_back(std::move(problem));
    }
}

void CollectWarning(gint64 /*offset*/, GMimeParserWarning warning, const gchar* /*item*/,
                    gpointer problems)
{
    if (const FindingWords* problem = StructureProblem(warning)) {
        AddOnce(*static_cast<std::vector<Finding>*>(problems), {problem, {}});
    }
}

bool IsAttachmentName(std::string_view name)
{
    if (name.size() < kAttachmentSuffix.size()) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kAttachmentSuffix.size());
    return std::equal(suffix.begin(), suffix.end(), kAttachmentSuffix.begin(),
                      [](char a, char b) { return g_ascii_tolower(a) == b; });
}

// The stream's bytes; nothing when a read fails (errno says why).
std::optional<std::string> ReadStream(GMimeStream* stream)
{
    std::string bytes;
    char buffer[4096];
    g_mime_stream_reset(stream);
    // A bounded stream fails a read at its end instead of reading nothing.
    while (!g_mime_stream_eos(stream)) {
        const gssize count = g_mime_stream_read(stream, buffer, sizeof buffer);
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// Why the stream cannot be read where it stands; nothing when it can. The parser takes a failed
// read for the end of its input: this tells the two apart. It moves the stream on by a byte.
std::optional<std::string> ReadFailure(GMimeStream* stream)
{
    char byte = 0;
    if (g_mime_stream_eos(stream) || g_mime_stream_read(stream, &byte, 1) >= 0) {
        return std::nullopt;
    }
    return std::strerror(errno);
}

bool IsBase64Letter(char c)
{
    return g_ascii_isalnum(c) || c == '+' || c == '/';
}

// GMime's decoder skips what it cannot use; a cut or altered attachment would pass unseen.
std::optional<Finding> Base64Problem(std::string_view text)
{
    std::size_t letters = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
        } else if (IsBase64Letter(c) && padding == 0) {
            ++letters;
        } else if (!g_ascii_isspace(c)) {
            return Finding{&findingwords::kBase64StrayCharacters, {}};
        }
    }
    if ((letters + padding) % 4 != 0 || padding > 2) {
        return Finding{&findingwords::kBase64CutShort, {}};
    }
    return std::nullopt;
}

std::string Decoded(std::string_view encoded, GMimeContentEncoding encoding)
{
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    std::string out(g_mime_encoding_outlen(&state, encoded.size()), '\0');
    out.resize(g_mime_encoding_flush(&state, encoded.data(), encoded.size(), out.data()));
    return out;
}

bool NeedsDecoding(GMimeContentEncoding encoding)
{
    return encoding == GMIME_CONTENT_ENCODING_BASE64 ||
           encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
           encoding == GMIME_CONTENT_ENCODING_UUENCODE;
}

// `budget` is what the message's attachments may still take, encoded.
MailAttachment ReadAttachment(GMimePart* part, std::string name, gint64& budget)
{
    MailAttachment attachment{std::move(name), {}, {}};
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) {
        attachment.problem = Finding{&findingwords::kAttachmentEmpty, {}};
        return attachment;
    }
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    const gint64 length = g_mime_stream_length(raw);
    if (length > kMaxEncodedAttachment) {
        attachment.problem = Finding{&findingwords::kAttachmentTooLarge, {}};
        return attachment;
    }
    if (length > budget) {
        attachment.problem = Finding{&findingwords::kAttachmentsTooLarge, {}};
        return attachment;
    }
    budget -= length;
    const std::optional<std::string> read = ReadStream(raw);
    if (!read) {
        attachment.problem = Finding{&findingwords::kAttachmentUnreadable, {std::strerror(errno)}};
        return attachment;
    }
    const std::string& encoded = *read;
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        if (auto problem = Base64Problem(encoded)) {
            attachment.problem = std::move(problem);
            return attachment;
        }
    }
    attachment.bytes = NeedsDecoding(encoding) ? Decoded(encoded, encoding) : encoded;
    return attachment;
}

// What the attachments of a message, and of the messages attached to it, are gathered into.
struct Collector
{
    MailMessage& out;
    gint64 budget = kMaxEncodedAttachments; // see ReadAttachment
    int depth = 0;                          // attached messages around the current part
};

void TakeAttachment(GMimeObject* parent, GMimeObject* object, gpointer collector);

void TakeAttachedMessage(GMimeMessagePart* part, Collector& collector)
{
    GMimeMessage* message = g_mime_message_part_get_message(part);
    if (message == nullptr) {
        return;
    }
    if (collector.depth == kMaxAttachedMessageDepth) {
        AddOnce(collector.out.problems,
                {&findingwords::kAttachedTooDeep, {std::to_string(kMaxAttachedMessageDepth)}});
        return;
    }
    ++collector.depth;
    g_mime_message_foreach(message, TakeAttachment, &collector);
    --collector.depth;
}

void TakeAttachment(GMimeObject* /*parent*/, GMimeObject* object, gpointer collector)
{
    auto& into = *static_cast<Collector*>(collector);
    if (GMIME_IS_MESSAGE_PART(object)) {
        TakeAttachedMessage(GMIME_MESSAGE_PART(object), into);
        return;
    }
    if (!GMIME_IS_PART(object)) {
        return;
    }
    GMimePart* part = GMIME_PART(object);
    const char* name = g_mime_part_get_filename(part);
    if (name != nullptr && IsAttachmentName(name)) {
        into.out.attachments.push_back(ReadAttachment(part, name, into.budget));
    }
}

std::string Text(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// When a message came in: the topmost Received header, added by the server that took the
// message in, else when its mailbox `stored` it.
std::optional<Arrival> MailboxArrival(GMimeMessage* message, const std::optional<Arrival>& stored)
{
    if (const auto received =
            ReceivedTime(Text(g_mime_object_get_header(GMIME_OBJECT(message), "Received")))) {
        return Arrival{*received, ArrivalSource::Server};
    }
    return stored;
}

// Dates the message by its arrival; its Date only stands in.
void DateByArrival(GMimeMessage* message, const std::optional<Arrival>& arrival, MailMessage& out)
{
    std::optional<std::int64_t> date;
    if (GDateTime* header = g_mime_message_get_date(message)) {
        date = g_date_time_to_unix(header);
    }
    const std::int64_t now = Now();
    out.time = ArrivalTime(date, arrival, now);
    if (auto finding = DateFinding(date, arrival, now)) {
        out.problems.push_back(std::move(*finding));
    }
}

void DescribeMessage(GMimeMessage* message, const std::optional<Arrival>& arrival, MailMessage& out)
{
    out.date = Text(g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
    DateByArrival(message, arrival, out);
    if (InternetAddressList* from = g_mime_message_get_from(message)) {
        out.from = Text(GText(internet_address_list_to_string(from, nullptr, FALSE)).get());
    }
    if (const char* id = g_mime_message_get_message_id(message)) {
        out.messageId = "<" + std::string(id) + ">";
    }
    Collector collector{out};
    g_mime_message_foreach(message, TakeAttachment, &collector);
}

Object<GMimeStream> OpenReadOnly(const std::filesystem::path& path, std::optional<Finding>& why)
{
    OpenedFile file = OpenRegularFile(path);
    if (file.descriptor < 0) {
        why = std::move(file.problem);
        return nullptr;
    }
    return Object<GMimeStream>(g_mime_stream_fs_new(file.descriptor));
}

// The next message of `parser`; null when none could be made.
Object<GMimeMessage> NextMessage(GMimeParser* parser, GMimeParserOptions* options)
{
    return Object<GMimeMessage>(g_mime_parser_construct_message(parser, options));
}

Options CollectingOptions(std::vector<Finding>& problems)
{
    Options options(g_mime_parser_options_new());
    g_mime_parser_options_set_warning_callback(options.get(), CollectWarning, &problems);
    return options;
}

// When a Maildir message was stored: the time its file's name begins with, else the file's.
std::optional<Arrival> MaildirStorage(const std::filesystem::path& path)
{
    if (const std::optional<std::int64_t> named = MaildirNameTime(PathBytes(path.filename()))) {
        return Arrival{*named, ArrivalSource::Storage};
    }
    const std::int64_t written = ModificationTime(path);
    return written != 0 ? std::optional(Arrival{written, ArrivalSource::Storage}) : std::nullopt;
}

// Reads the message of a Maildir file into `out`; a message that cannot be made is one of its
// problems. Returns why the file cannot be read.
std::optional<Finding> ReadMaildirFile(const std::filesystem::path& path, MailMessage& out)
{
    std::optional<Finding> why;
    const Object<GMimeStream> stream = OpenReadOnly(path, why);
    if (!stream) {
        return why;
    }
    const Object<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    const Options options = CollectingOptions(out.problems);
    const Object<GMimeMessage> message = NextMessage(parser.get(), options.get());
    if (const auto failure = ReadFailure(stream.get())) {
        return Finding{&findingwords::kUnreadable, {*failure}};
    }
    if (!message) {
        out.problems.push_back({&findingwords::kMimeNoMessage, {}});
        return std::nullopt;
    }
    DescribeMessage(message.get(), MailboxArrival(message.get(), MaildirStorage(path)), out);
    return std::nullopt;
}

bool IsMaildirPart(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The messages in cur/ and new/: regular files, hidden ones left out as mail clients do. A
// folder that cannot be listed goes to `problem`.
std::vector<std::filesystem::path> MaildirFiles(const std::filesystem::path& maildir,
                                                const ProblemVisitor& problem)
{
    std::vector<std::filesystem::path> paths;
    for (const char* sub : {"cur", "new"}) {
        const std::filesystem::path folder = maildir / sub;
        if (!IsMaildirPart(folder)) {
            continue;
        }
        std::error_code error;
        std::filesystem::directory_iterator entry(folder, error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const std::string name = PathBytes(entry->path().filename());
            std::error_code kindError;
            if (!name.starts_with('.') && entry->is_regular_file(kindError)) {
                paths.push_back(entry->path());
            }
        }
        if (error) {
            problem(PathBytes(folder), {&findingwords::kUnlisted, {error.message()}});
        }
    }
    // Maildir names begin with the delivery time, so the names give the order of arrival.
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return paths;
}

} // namespace

void ReadMbox(const std::filesystem::path& path, const MessageVisitor& visit,
              const ProblemVisitor& problem)
{
    InitGMime();
    const std::string place = PathBytes(path);
    std::optional<Finding> why;
    const Object<GMimeStream> stream = OpenReadOnly(path, why);
    if (!stream) {
        problem(place, *why);
        return;
    }
    char first = 0;
    if (const gssize count = g_mime_stream_read(stream.get(), &first, 1); count <= 0) {
        if (count < 0) {
            problem(place, {&findingwords::kUnreadable, {std::strerror(errno)}});
        }
        return; // else an empty mailbox
    }
    g_mime_stream_reset(stream.get());
    const Object<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MBOX);
    std::vector<Finding> problems;
    const Options options = CollectingOptions(problems);
    for (int number = 1; !g_mime_parser_eos(parser.get()); ++number) {
        problems.clear();
        const Object<GMimeMessage> message = NextMessage(parser.get(), options.get());
        if (!message) {
            // The parser goes on from where its stream stands: it is read from only once it stops.
            if (const auto failure = ReadFailure(stream.get())) {
                problem(place, number > 1 ? Finding{&findingwords::kUnreadableAfterMessage,
                                                    {std::to_string(number - 1), *failure}}
                                          : Finding{&findingwords::kUnreadable, {*failure}});
                return;
            }
            problem(place, number > 1 ? Finding{&findingwords::kMboxMessageUnreadable,
                                                {std::to_string(number)}}
                                      : Finding{&findingwords::kNotMbox, {}});
            return;
        }
        MailMessage out{place + "#" + std::to_string(number), {}, {}, {}, 0, problems, {}};
        const GText fromLine(g_mime_parser_get_mbox_marker(parser.get()));
        std::optional<Arrival> stored;
        if (const auto time = fromLine ? MboxLineTime(fromLine.get()) : std::nullopt) {
            stored = Arrival{*time, ArrivalSource::ZonelessStorage};
        }
        DescribeMessage(message.get(), MailboxArrival(message.get(), stored), out);
        visit(out);
    }
}

void ReadMaildir(const std::filesystem::path& path, const MessageVisitor& visit,
                 const ProblemVisitor& problem)
{
    InitGMime();
    if (!IsMaildirPart(path / "cur") && !IsMaildirPart(path / "new")) {
        problem(PathBytes(path), {&findingwords::kNotMaildir, {}});
        return;
    }
    for (const std::filesystem::path& file : MaildirFiles(path, problem)) {
        MailMessage out;
        out.place = PathBytes(file);
        if (const auto unreadable = ReadMaildirFile(file, out)) {
            problem(out.place, *unreadable);
        } else {
            visit(out);
        }
    }
}

MailMessage ReadServerMessage(std::string_view bytes, std::string place, std::int64_t arrival)
{
    InitGMime();
    MailMessage out;
    out.place = std::move(place);
    const Object<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    const Object<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    const Options options = CollectingOptions(out.problems);
    const Object<GMimeMessage> message = NextMessage(parser.get(), options.get());
    if (!message) {
        out.problems.push_back({&findingwords::kMimeNoMessage, {}});
        return out;
    }
    const std::optional<Arrival> stored =
        arrival != 0 ? std::optional(Arrival{arrival, ArrivalSource::Storage}) : std::nullopt;
    DescribeMessage(message.get(), MailboxArrival(message.get(), stored), out);
    return out;
}

} // namespace tarvelin
