#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace tarvelin {

enum class ReaderMode { Print, Check, Csv, Fingerprint, Help, Duplicates, DuplicatesCsv, Report };

// What the arguments name: application files, mbox files, Maildir directories or IMAP URLs.
enum class ReaderInput { Files, Mbox, Maildir, Imap };

struct ReaderCommand
{
    ReaderMode mode = ReaderMode::Print;
    QStringList files;              // the files, or the mailboxes `input` names
    std::optional<QString> keyText; // given with --key; otherwise the configured key is used
    QString fingerprintText;
    ReaderInput input = ReaderInput::Files;
    std::optional<QString> banList; // given with --banned
    QString reportFile;             // the HTML report --html writes
    bool useCache = true;           // false with --no-cache: IMAP messages are all fetched afresh
};

// Arguments that make no valid call; the message says what is wrong.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Throws UsageError.
ReaderCommand ParseReaderCommand(const QStringList& arguments);

} // namespace tarvelin
