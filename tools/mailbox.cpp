/*
 * Reads mail stores through GMime and hands each message, with its .bf2 attachments, to a visitor.
 * ReadMbox streams an mbox file through one parser, while ReadMaildir opens every file in cur/ and
 * new/ with a parser of its own. Both initialise GMime once and collect the parser's structural
 * warnings into the message's problems, through a callback set on the parser options.
 * DescribeMessage fills in the headers and walks the MIME tree; TakeAttachment keeps the parts
 * whose file name ends in .bf2, and ReadAttachment checks their size and base64 before decoding
 * them. The unique_ptr aliases release GObjects, parser options and g_malloc'd text.
 */
#include "mailbox.h"

#include "filenames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <memory>

namespace tarvelin {

namespace {

// A .bf2 file holds a few kilobytes; an attachment far larger is not read into memory.
constexpr gint64 kMaxEncodedAttachment = 4 << 20;
// Stored in lower case; IsAttachmentName lowers only the name's side before comparing.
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

// A function-local static runs g_mime_init once, on the first call, even when several threads make
// that call together.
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
std::optional<std::string> StructureProblem(GMimeParserWarning warning)
{
    // Any warning not listed here yields nothing and is dropped.
    switch (warning) {
    case GMIME_WARN_MALFORMED_MULTIPART:
        return "a multipart without its closing boundary or without parts";
    case GMIME_WARN_TRUNCATED_MESSAGE:
        return "the message is cut short";
    case GMIME_WARN_MALFORMED_MESSAGE:
        return "the message is malformed";
    case GMIME_CRIT_INVALID_HEADER_NAME:
        return "an invalid header name";
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
        return "a multipart without a boundary";
    case GMIME_CRIT_NESTING_OVERFLOW:
        return "parts nested too deep";
    case GMIME_WARN_PART_WITHOUT_CONTENT:
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        return "a part without content";
    default:
        return std::nullopt;
    }
}

// `problems` is the vector given to CollectingOptions. Each text is added once, so many broken
// parts of the same kind give a single line.
void CollectWarning(gint64 /*offset*/, GMimeParserWarning warning, const gchar* /*item*/,
                    gpointer problems)
{
    auto& list = *static_cast<std::vector<std::string>*>(problems);
    if (const auto problem = StructureProblem(warning)) {
        const std::string text = "broken MIME structure: " + *problem;
        if (std::find(list.begin(), list.end(), text) == list.end()) {
            list.push_back(text);
        }
    }
}

bool IsAttachmentName(std::string_view name)
{
    // Example: "APP.BF2" matches, "a.bf2x" does not, and ".bf2" alone matches because equal
    // lengths pass this test.
    if (name.size() < kAttachmentSuffix.size()) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kAttachmentSuffix.size());
    return std::equal(suffix.begin(), suffix.end(), kAttachmentSuffix.begin(),
                      [](char a, char b) { return g_ascii_tolower(a) == b; });
}

std::string ReadStream(GMimeStream* stream)
{
    std::string bytes;
    char buffer[4096];
    // The stream is rewound first so that the whole content is read from its start. Reading stops
    // at end of stream or at the first failed read.
    g_mime_stream_reset(stream);
    for (gssize count; (count = g_mime_stream_read(stream, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

bool IsBase64Letter(char c)
{
    return g_ascii_isalnum(c) || c == '+' || c == '/';
}

// GMime's decoder skips what it cannot use; a cut or altered attachment would pass unseen.
std::optional<std::string> Base64Problem(std::string_view text)
{
    // Letters count only before the first '='; a letter after padding is a stray character, while
    // whitespace anywhere is skipped.
    std::size_t letters = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
        } else if (IsBase64Letter(c) && padding == 0) {
            ++letters;
        } else if (!g_ascii_isspace(c)) {
            return "the attachment's base64 holds stray characters";
        }
    }
    // Example: "QUJD" has 4 letters and passes; "QUI=" has 3 letters and 1 pad, makes 4, and
    // passes; "QUI" has 3 and fails; "Q===" has 3 pads and fails.
    if ((letters + padding) % 4 != 0 || padding > 2) {
        return "the attachment's base64 is cut short";
    }
    return std::nullopt;
}

std::string Decoded(std::string_view encoded, GMimeContentEncoding encoding)
{
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    // g_mime_encoding_outlen sizes the buffer for the longest possible output; flush decodes
    // everything in one pass and returns the bytes written, to which the string is cut.
    std::string out(g_mime_encoding_outlen(&state, encoded.size()), '\0');
    out.resize(g_mime_encoding_flush(&state, encoded.data(), encoded.size(), out.data()));
    return out;
}

bool NeedsDecoding(GMimeContentEncoding encoding)
{
    // Any other encoding, such as 7bit, 8bit or binary, keeps the bytes as stored.
    return encoding == GMIME_CONTENT_ENCODING_BASE64 ||
           encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
           encoding == GMIME_CONTENT_ENCODING_UUENCODE;
}

MailAttachment ReadAttachment(GMimePart* part, std::string name)
{
    MailAttachment attachment{std::move(name), {}, {}};
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) {
        attachment.problem = "the attachment has no content";
        return attachment;
    }
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    // The encoded stream's length is checked before reading, so an oversized part is never loaded
    // into memory.
    if (g_mime_stream_length(raw) > kMaxEncodedAttachment) {
        attachment.problem = "the attachment is far too large for an application file";
        return attachment;
    }
    const std::string encoded = ReadStream(raw);
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    // Only base64 is checked for damage; quoted-printable and uuencoded content is decoded as it
    // is.
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        if (auto problem = Base64Problem(encoded)) {
            attachment.problem = std::move(*problem);
            return attachment;
        }
    }
    attachment.bytes = NeedsDecoding(encoding) ? Decoded(encoded, encoding) : encoded;
    return attachment;
}

void TakeAttachment(GMimeObject* /*parent*/, GMimeObject* object, gpointer message)
{
    // Containers such as multiparts give no file, so only leaf parts are considered.
    if (!GMIME_IS_PART(object)) {
        return;
    }
    GMimePart* part = GMIME_PART(object);
    const char* name = g_mime_part_get_filename(part);
    if (name != nullptr && IsAttachmentName(name)) {
        static_cast<MailMessage*>(message)->attachments.push_back(ReadAttachment(part, name));
    }
}

std::string Text(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

void DescribeMessage(GMimeMessage* message, MailMessage& out)
{
    // The raw Date text is kept as written; `time` is set only when GMime can read the date, and
    // otherwise stays 0.
    out.date = Text(g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
    if (GDateTime* date = g_mime_message_get_date(message)) {
        out.time = g_date_time_to_unix(date);
    }
    if (InternetAddressList* from = g_mime_message_get_from(message)) {
        // GText frees the string that internet_address_list_to_string allocates.
        out.from = Text(GText(internet_address_list_to_string(from, nullptr, FALSE)).get());
    }
    if (const char* id = g_mime_message_get_message_id(message)) {
        // Wrapped in angle brackets to give the "<id>" form MailMessage uses.
        out.messageId = "<" + std::string(id) + ">";
    }
    g_mime_message_foreach(message, TakeAttachment, &out);
}

Object<GMimeStream> OpenReadOnly(const std::filesystem::path& path, std::string& why)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Any status error other than not_found falls through to open, whose errno supplies the
    // reason.
    if (status.type() == std::filesystem::file_type::not_found) {
        why = "cannot be read: no such file";
        return nullptr;
    }
    if (std::filesystem::is_directory(status)) {
        why = "cannot be read: it is a directory";
        return nullptr;
    }
    // O_CLOEXEC keeps the descriptor from leaking into child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return nullptr;
    }
    return Object<GMimeStream>(g_mime_stream_fs_new(fd));
}

// The next message of `parser`; null when none could be made.
Object<GMimeMessage> NextMessage(GMimeParser* parser, GMimeParserOptions* options)
{
    return Object<GMimeMessage>(g_mime_parser_construct_message(parser, options));
}

// The options keep a pointer to `problems`, so that vector must outlive every parse made with
// them.
Options CollectingOptions(std::vector<std::string>& problems)
{
    Options options(g_mime_parser_options_new());
    g_mime_parser_options_set_warning_callback(options.get(), CollectWarning, &problems);
    return options;
}

std::optional<std::string> ReadMaildirFile(const std::filesystem::path& path, MailMessage& out)
{
    std::string why;
    const Object<GMimeStream> stream = OpenReadOnly(path, why);
    if (!stream) {
        return why;
    }
    const Object<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    // MESSAGE format: a Maildir file holds exactly one message and has no "From " line.
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    const Options options = CollectingOptions(out.problems);
    const Object<GMimeMessage> message = NextMessage(parser.get(), options.get());
    if (!message) {
        return "broken MIME structure: no message could be read";
    }
    DescribeMessage(message.get(), out);
    return std::nullopt;
}

bool IsMaildirPart(const std::filesystem::path& path)
{
    std::error_code error;
    // A failed check counts as absent, and a plain file named cur or new also counts as present.
    return std::filesystem::exists(path, error);
}

// The messages in cur/ and new/: regular files, hidden ones left out as mail clients do.
std::vector<std::filesystem::path> MaildirFiles(const std::filesystem::path& maildir)
{
    std::vector<std::filesystem::path> paths;
    for (const char* sub : {"cur", "new"}) {
        std::error_code error;
        // With the error_code overload, a missing subdirectory gives an empty range instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(maildir / sub, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with('.') && entry.is_regular_file(error)) {
                paths.push_back(entry.path());
            }
        }
    }
    // Maildir names begin with the delivery time, so the names give the order of arrival.
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return paths;
}

} // namespace

std::optional<std::string> ReadMbox(const std::filesystem::path& path, const MessageVisitor& visit)
{
    InitGMime();
    std::string why;
    const Object<GMimeStream> stream = OpenReadOnly(path, why);
    if (!stream) {
        return why;
    }
    // An empty file is an empty mailbox, not a failure.
    if (g_mime_stream_length(stream.get()) == 0) {
        return std::nullopt; // an empty mailbox
    }
    const Object<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MBOX);
    std::vector<std::string> problems;
    const Options options = CollectingOptions(problems);
    const std::string prefix = PathBytes(path) + "#";
    // Messages are numbered from 1; problems are cleared for each message, so every MailMessage
    // gets only the warnings of its own parse.
    for (int number = 1; !g_mime_parser_eos(parser.get()); ++number) {
        problems.clear();
        const Object<GMimeMessage> message = NextMessage(parser.get(), options.get());
        if (!message) {
            // A failure on the first message means the file never began like an mbox; a later
            // failure stops the read, and the messages before it have already been visited.
            return number == 1 ? "not an mbox file: it does not begin with a \"From \" line"
                               : "message " + std::to_string(number) +
                                     " cannot be read; the rest of the file is skipped";
        }
        // `problems` is copied in here, so clearing it for the next message leaves this one
        // unchanged.
        MailMessage out{prefix + std::to_string(number), {}, {}, {}, 0, problems, {}};
        DescribeMessage(message.get(), out);
        visit(out);
    }
    return std::nullopt;
}

std::optional<std::string> ReadMaildir(const std::filesystem::path& path,
                                       const MessageVisitor& visit)
{
    InitGMime();
    // One of the two subdirectories is enough to accept the path.
    if (!IsMaildirPart(path / "cur") && !IsMaildirPart(path / "new")) {
        return "not a Maildir: it has neither cur/ nor new/";
    }
    for (const std::filesystem::path& file : MaildirFiles(path)) {
        MailMessage out;
        out.place = PathBytes(file);
        // A file that cannot be read is still visited, with its reason in `problems`, so every
        // file appears once.
        if (auto problem = ReadMaildirFile(file, out)) {
            out.problems.push_back(std::move(*problem));
        }
        visit(out);
    }
    return std::nullopt;
}

} // namespace tarvelin
