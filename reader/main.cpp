// tarvelin-read: deciphers application files with the configured key, checks them, lists them as
// CSV, and computes machine fingerprints.
#include "application/settings.h"
#include "reader/applications/applicationfile.h"
#include "reader/checks/findings.h"
#include "reader/checks/verdict.h"
#include "reader/output/duplicatelist.h"
#include "reader/output/listing.h"
#include "reader/output/report/report.h"
#include "reader/reading/commandline.h"
#include "reader/reading/reading.h"
#include "reader/sources/arrival.h"
#include "reader/sources/imap/fault.h"
#include "reader/sources/imap/keychain.h"
#include "reader/sources/imap/mailbox.h"
#include "reader/sources/imap/url.h"
#include "reader/text/filenames.h"
#include "reader/text/safetext.h"
#include "reader/text/terminal.h"
#include "sysinfo/fingerprint.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <iostream>

using namespace tarvelin;

namespace {

// Exit statuses for every outcome except an IMAP failure, which exits with the ImapError's fault
// code instead.
constexpr int kExitOk = 0;
// A file, message or mailbox has a finding or problem, or a printed FILE is incomplete or banned.
constexpr int kExitProblem = 1;
// Bad arguments, settings or ban list, an unreadable FILE or a report that cannot be written.
constexpr int kExitUnusable = 2;
// QString::size counts UTF-16 code units, so this bounds the text as the usage says.
constexpr qsizetype kMaxFingerprintText = 63;

// Usage puts these pieces together with the IMAP batch numbers and the wrapped texts between them,
// so the figures printed always follow kImapBatch and kImapBatchBytes.
constexpr const char* kUsageStart =
    R"(Usage:
  tarvelin-read [OPTIONS] FILE
  tarvelin-read [OPTIONS] --check FILE...
  tarvelin-read [OPTIONS] --csv FILE...
  tarvelin-read [OPTIONS] [--check | --csv] --mbox MBOX...
  tarvelin-read [OPTIONS] [--check | --csv] --maildir DIR...
  tarvelin-read [OPTIONS] [--check | --csv] [--no-cache] --imap URL...
  tarvelin-read [OPTIONS] --duplicates [--csv] [--mbox | --maildir | --imap] FILE...
  tarvelin-read [OPTIONS] --html REPORT [--mbox | --maildir | --imap] FILE...
  tarvelin-read --fingerprint TEXT
  tarvelin-read --help

Reads Tarvelin application files (.bf2). OPTIONS are --key "k0 ... k7" and --banned LIST.

  FILE                prints the plain INI text as UTF-8, with "\n" line ends for a terminal
                      (the file itself stores CR LF). Exit 1 when the text is incomplete (no
                      final TarvelinCryKey line); what there is is printed all the same.
  --check FILE...     one line per file: "FILE: OK" or every finding, each starting with its
                      name: a file that cannot be read or deciphered, an incomplete text, an
                      HWID that does not match HDDSN, an EncryptionKey other than the key used,
                      a duplicate section or key, a line, section or key outside the format, a
                      missing key, NumOfQ other than 20, ExamPassScore other than 150, a
                      UserScore outside 150-200 or not a multiple of 10, a TestTime outside
                      0-3600, AgeYears or GameOnceYears that disagree with their date and
                      RegDate (or dates that cannot be read, said so), a License other than
                      "I Agree".
  --csv FILE...       CSV (RFC 4180, UTF-8, CR LF line ends): a header, then one row per file
                      with the file name, the General, Gamer, Personal, System and Examine
                      values and the findings of --check. A cell that a spreadsheet would take
                      for a formula starts with an apostrophe. Problems also go to standard
                      error.
  --mbox MBOX...      takes every .bf2 attachment of every message in the mbox files (read
                      only, streamed) and prints each text under a "==> ... <==" line, or
                      checks or lists them with --check or --csv. Each is named by its message,
                      as MBOX#n (Date; From; Message-ID), and its attachment's name; the CSV
                      gains the columns Message, Date, From and Message-ID. Attachments of
                      messages forwarded as attachments count too, up to 5 messages deep. A
                      message without a .bf2 attachment, with a broken MIME structure or an
                      attachment that does not decode, an attachment beyond 4 MiB or beyond
                      8 MiB with the message's others (encoded), a mailbox that is no regular
                      file or whose read fails are reported as problems; the run goes on.
                      A Date more than a day from the message's arrival (below), or without
                      one more than a day ahead, is a finding.
  --maildir DIR...    the same for the messages in each Maildir's cur/ and new/; nothing in
                      the Maildir is moved, renamed or flagged. A cur/ or new/ that cannot be
                      listed is reported.
  --imap URL...       the same for the folder each IMAP URL names, imaps://USER@HOST/FOLDER
                      (imap:// only with STARTTLS), read-only: the folder is opened with
                      EXAMINE and bodies are fetched with BODY.PEEK, so no flag changes and
                      unread mail stays unread. The server's certificate is checked against
                      [Inbox] CaFile, else the system's trusted ones, and its host. The password
                      never comes from the command line: [Inbox] Password when [Inbox] Url names
                      the same server and user, else ~/.netrc, else it is asked on the terminal
                      without echo. A settings file or ~/.netrc that others may read is
                      refused (exit 9); on Windows a settings file with a password must lie
                      under %USERPROFILE%. No message shows a password. The sizes of the new
                      messages come first (RFC822.SIZE), then their bodies in batches of )";

// Printed after the batch's message count.
constexpr const char* kUsageBatchBytes = R"(
                      messages and at most )";

// Printed after the batch size in MiB; the wrapped arrival rule follows it.
constexpr const char* kUsageAfterBatch =
    R"( MiB, each kept as soon as it has come. A message
                      the server does not deliver (unreadable there, deleted meanwhile,
                      refused with NO) is a problem, with its UID and the server's words; the
                      others are read, and the next run asks for it again. Messages are kept
                      in $XDG_CACHE_HOME/tarvelin/imap/ (private), so a
                      later run fetches only new ones; a changed UIDVALIDITY drops them, and
                      messages deleted on the server leave the results. One run at a time
                      reads a folder as one user into the cache: another waits until it ends,
                      saying so. A kept message found cut, empty or unreadable is fetched
                      again. A message is named by its URL (URL;UIDVALIDITY=V/;UID=N). On a
                      terminal, standard error shows how many new messages have been fetched.
  --no-cache          with --imap: fetches every message afresh into a private folder of the
                      run's own under $XDG_CACHE_HOME/tarvelin/imap/, removed when the run
                      ends, also on an error, Ctrl+C or SIGTERM.
  --duplicates        groups the applications that share an HWID, a MAC or a PID (the PID
                      as a number: 043215 is 43215), and lists each group with its files or
                      messages, newest first (by when the message came in, or the file's
                      modification time); as CSV with --csv. Problems go to standard error,
                      as --csv finds them.
                      A MAC "Unknown" (no adapter found) and the HDDSN 00000000 of a volume
                      serial that could not be read, with its HWID, identify no machine.
  --html REPORT       writes one self-contained HTML page of the applications to REPORT, for
                      any browser, offline: newest first, sortable and filterable, each
                      application's record and mail, the duplicate groups and ban matches, the
                      scores and the applications per day they came in. It is written to a
                      temporary file and renamed. On Linux it is readable by its owner only;
                      on Windows it takes the permissions its folder gives new files. Problems
                      go to standard error, as --csv finds them; exit 2 when REPORT cannot be
                      written.
  --banned LIST       checks every application against the ban list LIST (UTF-8 text): one
                      entry a line, "HWID <32 hex digits>", "MAC <address>" (six hex pairs
                      joined by - or :) or "PID <digits>", then an optional reason; blank
                      lines and lines starting with # are left out. A match is a finding,
                      as in banned: PID 43215 (reason); a Banned column with --csv, a line
                      with --duplicates. Letter case and the MAC's separators do not matter,
                      nor a PID's leading zeros (PID 43215 bans 043215 too). A MAC "Unknown"
                      and the HWID of an unread volume serial match nothing. A malformed line
                      stops the run (exit 2), naming the line.
  --fingerprint TEXT  prints the machine fingerprint of TEXT (at most 63 UTF-16 code units).
  --key "k0 ... k7"   deciphers with these eight 32-bit words instead of the configured key.
  --                  every argument after it is a file, even one that starts with "-".

)";

// Printed after the wrapped arrival rule; the wrapped IMAP exit statuses follow it.
constexpr const char* kUsageEnd = R"(

Control characters in a file's text, in file and mailbox names, in a message's Date, From and
Message-ID and in messages are shown as U+FFFD, so neither a file nor its name nor a mail can
steer the terminal. File names need not be UTF-8.

The configured key is [ApplicationFile] Key, and the mailbox on its server [Inbox] (Url, User,
Password, CaFile, TimeoutSeconds, 60 unless set), in the first settings file found: the one
TARVELIN_CONFIG names, tarvelin.ini beside this program, /etc/tarvelin/tarvelin.ini; without
any, the built-in key.

Exit status: 0 all is well; 1 a file is incomplete or banned (FILE), or a file, message or
mailbox has a finding or problem (--check, --csv, --mbox, --maildir, --duplicates, --html); 2 bad
arguments, an unusable settings file or ban list, a FILE that cannot be read, or a report that
cannot be written.
)";

// The exit statuses of --imap, wrapped as the text above.
constexpr std::string_view kImapStatusesLead = "With --imap, each said in English and in Russian: ";
// The width of the wrapped paragraphs, to match the indented columns of the text above.
constexpr std::size_t kUsageWidth = 96;

// The words of `text` in lines of at most `width` characters (a longer word stands alone).
std::string Wrapped(const std::string& text, std::size_t width)
{
    std::string wrapped;
    std::size_t lineLength = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // A word runs to the next space or to the end; with no space left, find gives npos, which
        // is capped at the text's size.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::size_t wordLength = end - start;
        // Example with width 5 and "a bb ccc": "a bb" is 4 long, and adding " ccc" would make 8,
        // so "ccc" starts a new line. The first word of a line is always appended, so a word
        // longer than width stands alone.
        if (lineLength > 0 && lineLength + 1 + wordLength > width) {
            wrapped += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped.append(text, start, wordLength);
        lineLength += wordLength;
        // Steps over the one space after the word; two spaces in a row give an empty word.
        start = end + 1;
    }
    return wrapped;
}

std::string Usage()
{
    // The integer division gives whole MiB, so a batch size that is not a whole number of MiB is
    // shown rounded down.
    return kUsageStart + std::to_string(kImapBatch) + kUsageBatchBytes +
           std::to_string(kImapBatchBytes / (1024 * 1024)) + kUsageAfterBatch +
           Wrapped(std::string(kArrivalRule), kUsageWidth) + kUsageEnd +
           Wrapped(std::string(kImapStatusesLead) + ImapFaultStatuses() + ".", kUsageWidth) + "\n";
}

// A name or message as the terminal may show it.
std::string Shown(const QString& text)
{
    // Goes through UTF-16, so names need not be UTF-8; control characters come out replaced.
    return SafeUtf8(text.toStdU16String());
}

void Complain(const QString& fileName, const std::string& what)
{
    // Every complaint starts with the program's name and the shown file name, on standard error.
    std::cerr << "tarvelin-read: " << Shown(fileName) << ": " << OneLineUtf8(what) << '\n';
}

// The settings; with --imap, [Inbox] Password only from a file its user alone may read.
Settings ProgramSettings(const ReaderCommand& command)
{
    // Needs the QCoreApplication made in main; settings are looked for relative to the
    // executable's folder.
    const std::filesystem::path exeDir(QCoreApplication::applicationDirPath().toStdU16String());
    const std::filesystem::path file = SettingsPath(exeDir);
    // An empty path means no settings file was found; the notice goes to standard error so that
    // standard output holds only the results.
    if (file.empty()) {
        std::cerr << "tarvelin-read: " << BuiltInSettingsNotice(exeDir) << '\n';
    }
    Settings settings = LoadProgramSettings(exeDir);
    // Checked whenever settings are loaded, not only with --imap.
    CheckInboxUrl(settings.inbox);
    if (command.input == ReaderInput::Imap) {
        // Only --imap uses the password, and judging who may read the file needs its path.
        CheckInboxPassword(settings.inbox, file);
    }
    return settings;
}

int Print(const QString& fileName, const Reading& reading)
{
    // Deciphered with the key from --key or from the settings.
    const ApplicationFile file = ReadApplicationFile(fileName, reading.key);
    if (file.error) {
        Complain(fileName, English(*file.error));
        // A FILE that cannot be read or deciphered exits 2, where --check only reports it and
        // exits 1.
        return kExitUnusable;
    }
    // The text is printed before any complaint, even when it is incomplete; the flush puts it out
    // ahead of the lines on standard error.
    std::cout << ReadableUtf8(file.text.text) << std::flush;
    std::vector<Finding> problems;
    if (!file.text.complete) {
        // An incomplete text is always the first problem found.
        problems.push_back(FileProblems(file, reading.key).front());
    }
    // Ban matches follow the incomplete-text problem; the other findings of --check are not
    // reported in this mode.
    for (const std::string& entry : BannedAs(file, reading.bans)) {
        problems.push_back(BanFinding(entry));
    }
    // All problems go out joined on one line, and the exit status is 1.
    if (!problems.empty()) {
        Complain(fileName, JoinFindings(English(problems)));
        return kExitProblem;
    }
    return kExitOk;
}

int Fingerprint(const QString& text)
{
    // Throws UsageError, so main adds the hint to --help and exits 2.
    if (text.size() > kMaxFingerprintText) {
        throw UsageError("the text for --fingerprint has " + std::to_string(text.size()) +
                         " UTF-16 code units; at most 63 are allowed");
    }
    std::cout << ComputeFingerprint(text.toStdU16String()) << '\n';
    return kExitOk;
}

Reading ReadingFor(const ReaderCommand& command)
{
    // --key stands in for the settings' key; --imap needs their [Inbox] all the same.
    const bool needsSettings = !command.keyText || command.input == ReaderInput::Imap;
    // With --key and without --imap no settings file is read, so a broken one does not stop the
    // run.
    const Settings settings = needsSettings ? ProgramSettings(command) : Settings{};
    Reading reading;
    reading.key =
        command.keyText ? ParseFileKey(command.keyText->toStdString(), "--key") : settings.fileKey;
    reading.inbox = settings.inbox;
    // A password the desk kept for the server serves the command line too.
    reading.kept = KeptPassword;
    if (command.banList) {
        // A missing or malformed list throws FileError here, before any file is read, and main
        // exits 2.
        reading.bans = BanList::Load(FilePath(*command.banList));
    }
    return reading;
}

int Verdict(bool sound)
{
    // Every mode's outcome maps onto exit 0 or 1.
    return sound ? kExitOk : kExitProblem;
}

int Run(const ReaderCommand& command)
{
    // Help and Fingerprint return before ReadingFor, so they need no settings, key or ban list.
    if (command.mode == ReaderMode::Help) {
        std::cout << Usage();
        return kExitOk;
    }
    if (command.mode == ReaderMode::Fingerprint) {
        return Fingerprint(command.fingerprintText);
    }
    const Reading reading = ReadingFor(command);
    switch (command.mode) {
    case ReaderMode::Print:
        // With plain files, only the first FILE is printed; mailbox input prints every attachment
        // found.
        return command.input == ReaderInput::Files ? Print(command.files.front(), reading)
                                                   : Verdict(PrintMailboxes(command, reading));
    case ReaderMode::Check:
        return Verdict(CheckApplications(command, reading));
    case ReaderMode::Csv:
        return Verdict(CsvApplications(command, reading));
    case ReaderMode::Duplicates:
    case ReaderMode::DuplicatesCsv:
        // Both duplicate modes share one lister; the flag chooses CSV.
        return Verdict(ListDuplicates(command, reading, command.mode == ReaderMode::DuplicatesCsv));
    case ReaderMode::Report:
        return Verdict(WriteHtmlReport(command, reading));
    // Both are handled above; they are listed so that the switch names every mode.
    case ReaderMode::Help:
    case ReaderMode::Fingerprint:
        break;
    }
    // Reached only for a mode value outside the enumeration.
    return kExitUnusable;
}

} // namespace

int main(int argc, char* argv[])
{
    // Made first, as ProgramSettings asks it for the program's folder.
    const QCoreApplication application(argc, argv);
#ifdef _WIN32
    // Called only on Windows, before anything is written.
    WriteUtf8Output();
#endif
    try {
        // Any exception caught below ends the run with exit 2, except an ImapError, which returns
        // its own status.
        return Run(ParseReaderCommand(ProgramArguments(argc, argv)));
    } catch (const UsageError& error) {
        // A usage error also points to --help.
        std::cerr << "tarvelin-read: " << OneLineUtf8(error.what())
                  << "\nTry tarvelin-read --help.\n";
    } catch (const SettingsError& error) {
        std::cerr << "tarvelin-read: " << OneLineUtf8(error.what()) << '\n';
    } catch (const FileError& error) {
        std::cerr << "tarvelin-read: " << OneLineUtf8(error.what()) << '\n';
    } catch (const ImapError& error) {
        // Flushes what has already been printed to standard output, so that it comes before the
        // error.
        std::cout << std::flush;
        // The IMAP error is given twice, in English and then in Russian, each on one line.
        std::cerr << "tarvelin-read: " << OneLineUtf8(error.what())
                  << "\ntarvelin-read: " << OneLineUtf8(error.russian()) << '\n';
        // The fault's value becomes the exit status, as the usage's list of IMAP statuses gives
        // it.
        return static_cast<int>(error.fault());
    }
    // Reached after a usage, settings or file error.
    return kExitUnusable;
}
