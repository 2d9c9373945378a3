/*
 * Parses a ban list, one entry per line: a kind (HWID, MAC or PID in any letter case), its value,
 * and an optional reason. It then matches applications' identities against it. Parse skips a UTF-8
 * byte-order mark, blank lines and lines starting with '#', and it throws FileError naming the
 * file and line of the first bad entry. Entries are kept in file order and indexed by kind and
 * comparable value. Matches looks up each identity key the application carries and returns the
 * matched entries in list order. Load reads the file with a size bound and hands it to Parse.
 */
#include "reader/checks/banlist.h"

#include "application/asciitext.h"
#include "reader/sources/regularfile.h"
#include "reader/text/filenames.h"
#include "reader/text/safetext.h"

#include <algorithm>
#include <optional>

namespace tarvelin {

namespace {

// 16 << 20 bytes, that is 16 MiB, is the most ReadRegularFile will read.
constexpr std::size_t kMaxListSize = 16 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kHwidDigits = 32;
constexpr std::size_t kMacPairs = 6;

// The first blank-separated word of `text`, which loses it and the blanks after it.
std::string_view TakeWord(std::string_view& text)
{
    // With no blank, find gives npos and min turns it into the size, so the whole text is the word
    // and text becomes empty. Example: "MAC 00-1A reason" gives "MAC" and leaves "00-1A reason".
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    const std::string_view word = text.substr(0, end);
    text = TrimBlanks(text.substr(end));
    return word;
}

std::optional<std::string> HwidValue(std::string_view text)
{
    // Exactly 32 hexadecimal digits of either case, then put into the form ComparableHwid
    // compares.
    if (text.size() != kHwidDigits || !std::all_of(text.begin(), text.end(), IsAsciiHexDigit)) {
        return std::nullopt;
    }
    return ComparableHwid(text);
}

// "00-1A-2B-3C-4D-5E" from six hex pairs joined by '-' or by ':'.
std::optional<std::string> MacValue(std::string_view text)
{
    // Six pairs and five separators make 17 characters. The character at index 2 sets the
    // separator, and indexes 5, 8, 11 and 14 must repeat it, so "00:1A-…" fails at index 5.
    if (text.size() != kMacPairs * 3 - 1) {
        return std::nullopt;
    }
    const char separator = text[2];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool ok = i % 3 == 2 ? text[i] == separator && (separator == '-' || separator == ':')
                                   : IsAsciiHexDigit(text[i]);
        if (!ok) {
            return std::nullopt;
        }
    }
    return ComparableMac(text);
}

std::optional<std::string> PidValue(std::string_view text)
{
    // Kept exactly as written, leading zeros included.
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsAsciiDigit)) {
        return std::nullopt;
    }
    return std::string(text);
}

// One kind of entry: its upper-case name, the function that checks and normalises its value, and
// the wording used in errors.
struct Kind
{
    const char* name;
    std::optional<std::string> (*value)(std::string_view);
    const char* form; // what a value must look like
};

constexpr Kind kKinds[] = {
    {"HWID", HwidValue, "32 hexadecimal digits"},
    {"MAC", MacValue, "six pairs of hexadecimal digits joined by - or :"},
    {"PID", PidValue, "digits only"},
};

// Case-insensitive: "mac" and "Mac" both find MAC. Any other word gives nullptr.
const Kind* KindNamed(std::string_view word)
{
    const std::string upper = AsciiUpper(word);
    for (const Kind& kind : kKinds) {
        if (upper == kind.name) {
            return &kind;
        }
    }
    return nullptr;
}

// What an entry and an application are matched by: the kind and the value as the kind compares
// it (IdentityKey).
std::string Key(const IdentityKey& key, std::string_view value)
{
    return std::string(key.name) + ' ' + key.comparable(value);
}

// Why a placeholder cannot stand in the list, or nothing for a real value.
std::optional<std::string> PlaceholderProblem(std::string_view kind, std::string_view text)
{
    // Lower-cased so that "UNKNOWN" or "Unknown" is caught just like "unknown".
    const std::string value = AsciiLower(text);
    if (kind == "MAC" && value == "unknown") {
        return "MAC Unknown is what the wizard writes when it finds no adapter";
    }
    if (kind == "HWID" && value == UnreadSerialFingerprint()) {
        return "HWID " + value + " is that of every volume serial that could not be read";
    }
    return std::nullopt;
}

[[noreturn]] void Fail(const std::string& where, const std::string& problem)
{
    throw FileError(where + ": " + problem);
}

// The entry of a line that is neither blank nor a comment. Throws FileError naming `where`.
BanEntry ParseEntry(std::string_view line, const std::string& where)
{
    // The order of checks is kind, value present, placeholder, then form. Whatever text remains
    // becomes the reason.
    const std::string_view word = TakeWord(line);
    const Kind* kind = KindNamed(word);
    if (kind == nullptr) {
        Fail(where, "\"" + OneLineUtf8(word) +
                        "\" is no entry: a line is HWID, MAC or PID, its value, then a reason");
    }
    const std::string_view text = TakeWord(line);
    if (text.empty()) {
        Fail(where, std::string(kind->name) + " needs a value");
    }
    if (const auto placeholder = PlaceholderProblem(kind->name, text)) {
        Fail(where, *placeholder + ": it would match every such machine");
    }
    const std::optional<std::string> value = kind->value(text);
    if (!value) {
        Fail(where,
             std::string(kind->name) + " \"" + OneLineUtf8(text) + "\" is not " + kind->form);
    }
    // A reason may be introduced by '#': "PID 42 # cheat" gets the reason "cheat".
    if (line.starts_with('#')) {
        line = TrimBlanks(line.substr(1));
    }
    return {kind->name, *value, OneLineUtf8(line)};
}

} // namespace

// Example: "PID 42 (cheat)"; with no reason, just "PID 42".
std::string BanText(const BanEntry& entry)
{
    return entry.kind + " " + entry.value + (entry.reason.empty() ? "" : " (" + entry.reason + ")");
}

BanList BanList::Parse(std::string_view text, const std::string& fileName)
{
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    BanList list;
    // Blank and comment lines are counted as well, so the number in a FileError is the file's own
    // line number.
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // min keeps a last line with no newline from reaching past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = TrimBlanks(line);
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        BanEntry entry = ParseEntry(line, fileName + ":" + std::to_string(number));
        // The stored value is the position the entry takes once pushed, not a pointer, so growing
        // entries_ leaves the index valid. The value was already normalised by its kind and is
        // passed through IdentityKeyNamed's comparison, as Matches does for the identity.
        list.index_.emplace(Key(IdentityKeyNamed(entry.kind), entry.value), list.entries_.size());
        list.entries_.push_back(std::move(entry));
    }
    return list;
}

BanList BanList::Load(const std::filesystem::path& path)
{
    // The shown name is made one-line and is used both for load errors and as the prefix of every
    // parse error.
    const std::string shownName = OneLineUtf8(PathBytes(path));
    const FileBytes file = ReadRegularFile(path, kMaxListSize);
    if (file.problem) {
        throw FileError(shownName + ": " + English(*file.problem));
    }
    return Parse(file.bytes, shownName);
}

std::vector<const BanEntry*> BanList::Matches(const Identity& identity) const
{
    std::vector<std::size_t> found;
    // Keys the identity lacks are skipped. key.value is a pointer to member and selects the
    // identity's field.
    for (const IdentityKey& key : IdentityKeys()) {
        if (!key.identifies(identity)) {
            continue;
        }
        const auto [first, last] = index_.equal_range(Key(key, identity.*key.value));
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
        }
    }
    // Sorting the positions returns matches in the list's order. The pointers point into entries_
    // and live as long as the list.
    std::sort(found.begin(), found.end());
    std::vector<const BanEntry*> matches;
    matches.reserve(found.size());
    for (const std::size_t i : found) {
        matches.push_back(&entries_[i]);
    }
    return matches;
}

} // namespace tarvelin
