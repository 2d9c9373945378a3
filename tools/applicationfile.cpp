/*
 * Reads an enciphered application file from disk or from memory, and lists what is wrong with it.
 * ReadApplicationFile rejects missing, non-regular or oversized paths before reading, then passes
 * the bytes to ReadApplicationBytes. That function deciphers them with the given key and keeps the
 * result only if it begins like the General header. The recovered text goes into an
 * ApplicationFile whose error is empty. FileProblems then reports either the read error alone, or
 * an incomplete text, a HWID that disagrees with HDDSN and an EncryptionKey that differs from the
 * key used, looking values up through FindValue.
 */
#include "applicationfile.h"

#include "application/codepage.h"
#include "sysinfo/fingerprint.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace tarvelin {

namespace {

// An application file holds a few kilobytes; anything far larger is some other file.
constexpr qint64 kMaxFileSize = 1 << 20;
// The header is 11 bytes including the CRLF, and a deciphered text must match it byte for byte as
// far as the text reaches.
constexpr std::string_view kFirstLine = "[General]\r\n";

// A result with the error set and a default text; FileProblems returns such an error alone and
// skips every other check.
ApplicationFile Failed(std::string why)
{
    return {std::move(why), {}};
}

// Every application text starts with the General header; a cut text only has to agree as far as
// it goes. Garbage, or a file enciphered with another key, fails here.
bool StartsLikeApplicationText(std::string_view deciphered)
{
    // Example: a 5-byte text "[Gene" is compared over 5 bytes and passes; a 30-byte text is
    // compared over all 11 header bytes; an empty text compares nothing and passes.
    const std::size_t length = std::min(deciphered.size(), kFirstLine.size());
    return deciphered.substr(0, length) == kFirstLine.substr(0, length);
}

std::optional<std::string> SizeProblem(qint64 size)
{
    // Only an upper bound: 1048576 bytes passes, one more fails, and a zero size passes.
    if (size > kMaxFileSize) {
        return "not an application file: " + std::to_string(size) + " bytes is far too large";
    }
    return std::nullopt;
}

// Existence is tested first so a missing path is not reported as "not a regular file"; directories
// get their own wording, and size is checked last, only for regular files.
std::optional<std::string> UnreadableReason(const QFileInfo& info)
{
    if (!info.exists()) {
        return "cannot be read: no such file";
    }
    if (info.isDir()) {
        return "cannot be read: it is a directory";
    }
    if (!info.isFile()) {
        return "cannot be read: not a regular file";
    }
    return SizeProblem(info.size());
}

// Called only for an incomplete text; an empty text tells an empty file apart from one that was
// cut short.
std::string IncompleteProblem(const RecoveredText& text)
{
    return text.text.empty() ? "incomplete text: the file is empty"
                             : "incomplete text: the final TarvelinCryKey line is missing";
}

// HDDSN is decoded from windows-1251 before fingerprinting, and the result is compared exactly
// with HWID, so even a difference in letter case counts as a mismatch.
std::optional<std::string> FingerprintProblem(const std::vector<IniEntry>& entries)
{
    const auto serial = FindValue(entries, "System", "HDDSN");
    const auto fingerprint = FindValue(entries, "System", "HWID");
    if (!serial || !fingerprint) {
        return "HDDSN or HWID is missing";
    }
    if (*fingerprint != ComputeFingerprint(DecodeWindows1251(*serial))) {
        return "HWID does not match HDDSN";
    }
    return std::nullopt;
}

// The key named in the EndOfFile section must equal the formatted key that deciphered the file, so
// a file naming another key is reported even though it deciphered.
std::optional<std::string> KeyProblem(const std::vector<IniEntry>& entries, const FileKey& key)
{
    const auto written = FindValue(entries, "EndOfFile", "EncryptionKey");
    if (!written) {
        return "EncryptionKey is missing";
    }
    if (*written != FormatFileKey(key)) {
        return "EncryptionKey differs from the key used";
    }
    return std::nullopt;
}

} // namespace

ApplicationFile ReadApplicationFile(const QString& fileName, const FileKey& key)
{
    // These checks give plain reasons for the common failures before Qt is asked to open the file.
    if (const auto reason = UnreadableReason(QFileInfo(fileName))) {
        return Failed(*reason);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failed("cannot be read: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is reported instead of deciphering whatever was read.
    if (file.error() != QFileDevice::NoError) {
        return Failed("cannot be read: " + file.errorString().toStdString());
    }
    // The view points into `bytes`, which stays alive until this call returns.
    return ReadApplicationBytes(std::string_view(bytes.constData(), bytes.size()), key);
}

ApplicationFile ReadApplicationBytes(std::string_view bytes, const FileKey& key)
{
    // Repeated here because bytes may come straight from a caller, for example a mail attachment,
    // without passing through ReadApplicationFile.
    if (const auto tooLarge = SizeProblem(static_cast<qint64>(bytes.size()))) {
        return Failed(*tooLarge);
    }
    std::string deciphered;
    try {
        // Only std::invalid_argument becomes an error result; any other exception leaves this
        // function.
        deciphered = DecipherApplicationFile(bytes, key);
    } catch (const std::invalid_argument& error) {
        return Failed(std::string("not an application file: ") + error.what());
    }
    if (!StartsLikeApplicationText(deciphered)) {
        return Failed("not an application file, or enciphered with another key: it does not "
                      "begin with [General]");
    }
    // RecoverPlainText decides whether the text is complete; FileProblems reads that flag.
    return {{}, RecoverPlainText(deciphered)};
}

std::vector<std::string> FileProblems(const ApplicationFile& file, const FileKey& key)
{
    if (!file.error.empty()) {
        return {file.error};
    }
    std::vector<std::string> problems;
    // An incomplete text is still parsed below, so a cut file can report both its incompleteness
    // and the values it lost.
    if (!file.text.complete) {
        problems.push_back(IncompleteProblem(file.text));
    }
    const std::vector<IniEntry> entries = ParseIni(file.text.text);
    // Problems come out in a fixed order: incompleteness, then fingerprint, then key.
    for (const auto& problem : {FingerprintProblem(entries), KeyProblem(entries, key)}) {
        if (problem) {
            problems.push_back(*problem);
        }
    }
    return problems;
}

std::optional<std::string> FindValue(const std::vector<IniEntry>& entries, std::string_view section,
                                     std::string_view key)
{
    // With duplicate section and key pairs the first entry wins.
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const IniEntry& entry) {
        return entry.section == section && entry.key == key;
    });
    if (found == entries.end()) {
        return std::nullopt;
    }
    return found->value;
}

} // namespace tarvelin
