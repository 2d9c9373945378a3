#include "reader/reading/reading.h"

#include "reader/text/filenames.h"
#include "reader/sources/imap/cache.h"
#include "reader/sources/imap/login.h"
#include "reader/sources/imap/mailbox.h"
#include "reader/sources/mailbox.h"
#include "reader/sources/regularfile.h"
#include "reader/text/safetext.h"

#include <QTemporaryDir>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <utility>

namespace tarvelin {

namespace {

constexpr std::string_view kNoAttachment = "no .bf2 attachment";

ApplicationFile NoText(std::string why)
{
    return {std::move(why), {}, {}};
}

// An application without text: its first finding stands as the file's error.
Application Unread(Origin origin, std::vector<std::string> findings)
{
    ApplicationFile file = NoText(findings.front());
    return {std::move(origin), std::move(file), std::move(findings), {}};
}

Origin MessageOrigin(const MailMessage& message)
{
    return {message.place, true, message.date, message.from, message.messageId, {}, message.time};
}

// The application with the ban list's entries it matches.
Application Judged(Application application, const std::optional<BanList>& bans)
{
    application.banned = BannedAs(application.file, bans);
    return application;
}

Application FromAttachment(const MailMessage& message, const MailAttachment& attachment,
                           const Reading& reading)
{
    Origin origin = MessageOrigin(message);
    origin.file = attachment.name;
    std::vector<std::string> findings = message.problems;
    if (!attachment.problem.empty()) {
        findings.push_back(attachment.problem);
        return Unread(std::move(origin), std::move(findings));
    }
    ApplicationFile file = ReadApplicationBytes(attachment.bytes, reading.key);
    for (std::string& problem : FileProblems(file, reading.key)) {
        findings.push_back(std::move(problem));
    }
    return Judged({std::move(origin), std::move(file), std::move(findings), {}}, reading.bans);
}

void VisitMessage(const MailMessage& message, const Reading& reading,
                  const ApplicationVisitor& visit)
{
    if (message.attachments.empty()) {
        std::vector<std::string> findings = message.problems;
        findings.emplace_back(kNoAttachment);
        visit(Unread(MessageOrigin(message), std::move(findings)));
    }
    for (const MailAttachment& attachment : message.attachments) {
        visit(FromAttachment(message, attachment, reading));
    }
}

// The folder an --imap URL names, with the messages fetched before kept in the cache, or with
// --no-cache in a cache of this run's own.
void ReadImap(const QString& text, const ReaderCommand& command, const Reading& reading,
              const MessageVisitor& onMessage)
{
    const std::optional<ImapUrl> url = ParseImapUrl(text.toStdString());
    if (!url) {
        throw UsageError(
            "--imap takes an IMAP URL such as imaps://registration@mail.example.org/INBOX, "
            "without a password: " +
            text.toStdString());
    }
    const ImapConnection connection =
        ConnectionFor(*url, reading.inbox, NetrcPath(), AskOnTerminal);
    const bool onTerminal = isatty(STDERR_FILENO) != 0;
    if (command.useCache) {
        ReadImapFolder(connection, ImapCacheRoot(), onTerminal, onMessage);
        return;
    }
    const QTemporaryDir fresh;
    if (!fresh.isValid()) {
        throw ImapError(
            ImapFault::CacheUnusable,
            "no temporary folder for the fetched messages: " + fresh.errorString().toStdString(),
            "не удаётся создать временную папку для писем: " + fresh.errorString().toStdString());
    }
    ReadImapFolder(connection, FilePath(fresh.path()) / "imap", onTerminal, onMessage);
}

void ReadMailbox(const QString& mailbox, const ReaderCommand& command, const Reading& reading,
                 const ApplicationVisitor& visit)
{
    const auto onMessage = [&](const MailMessage& message) {
        VisitMessage(message, reading, visit);
    };
    if (command.input == ReaderInput::Imap) {
        ReadImap(mailbox, command, reading, onMessage);
        return;
    }
    const auto onProblem = [&](const std::string& place, const std::string& why) {
        visit(Unread({place, false, {}, {}, {}, {}, 0}, {why}));
    };
    const std::filesystem::path path = FilePath(mailbox);
    (command.input == ReaderInput::Mbox ? ReadMbox : ReadMaildir)(path, onMessage, onProblem);
}

void ReadFile(const QString& fileName, const Reading& reading, const ApplicationVisitor& visit)
{
    const std::filesystem::path path = FilePath(fileName);
    ApplicationFile file = ReadApplicationFile(path, reading.key);
    std::vector<std::string> findings = FileProblems(file, reading.key);
    visit(Judged({{{}, false, {}, {}, {}, PathBytes(path), ModificationTime(path)},
                  std::move(file),
                  std::move(findings),
                  {}},
                 reading.bans));
}

std::string OrNone(std::string_view text, std::string_view none)
{
    return text.empty() ? std::string(none) : OneLineUtf8(text);
}

} // namespace

std::vector<std::string> BannedAs(const ApplicationFile& file, const std::optional<BanList>& bans)
{
    std::vector<std::string> banned;
    if (bans && file.error.empty()) {
        for (const BanEntry* entry : bans->Matches(IdentityOf(file.entries))) {
            banned.push_back(BanText(*entry));
        }
    }
    return banned;
}

std::string BanFinding(const std::string& entry)
{
    return "banned: " + entry;
}

std::vector<std::string> ProblemsOf(const Application& application)
{
    std::vector<std::string> problems = application.findings;
    for (const std::string& entry : application.banned) {
        problems.push_back(BanFinding(entry));
    }
    return problems;
}

bool IsSound(const Application& application)
{
    return application.findings.empty() && application.banned.empty();
}

bool EveryApplication(const ReaderCommand& command, const Reading& reading,
                      const ApplicationVisitor& each)
{
    bool sound = true;
    ReadApplications(command, reading, [&](const Application& application) {
        each(application);
        sound = sound && IsSound(application);
    });
    return sound;
}

void ReadApplications(const ReaderCommand& command, const Reading& reading,
                      const ApplicationVisitor& visit)
{
    for (const QString& name : command.files) {
        if (command.input == ReaderInput::Files) {
            ReadFile(name, reading, visit);
        } else {
            ReadMailbox(name, command, reading, visit);
        }
    }
}

std::string Describe(const Origin& origin)
{
    std::string text = OneLineUtf8(origin.place);
    if (origin.isMessage) {
        text += " (" + OrNone(origin.date, "no Date") + "; " + OrNone(origin.from, "no From") +
                "; " + OrNone(origin.messageId, "no Message-ID") + ")";
    }
    if (!origin.file.empty()) {
        text += (text.empty() ? "" : " ") + OneLineUtf8(origin.file);
    }
    return text;
}

void ReportProblems(const Application& application)
{
    std::cerr << "tarvelin-read: " << Describe(application.origin) << ": "
              << OneLineUtf8(JoinFindings(ProblemsOf(application))) << '\n';
}

std::vector<std::string> Concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<std::string> MessageCsvHeader()
{
    return {"Message", "Date", "From", "Message-ID"};
}

std::vector<std::string> MessageCsvFields(const Origin& origin)
{
    return {OneLineUtf8(origin.place), OneLineUtf8(origin.date), OneLineUtf8(origin.from),
            OneLineUtf8(origin.messageId)};
}

bool PrintMailboxes(const ReaderCommand& command, const Reading& reading)
{
    return EveryApplication(command, reading, [](const Application& application) {
        if (application.file.error.empty()) {
            std::cout << "==> " << Describe(application.origin) << " <==\n"
                      << ReadableUtf8(application.file.text.text) << '\n';
        }
        if (!IsSound(application)) {
            std::cout << std::flush;
            ReportProblems(application);
        }
    });
}

bool CheckApplications(const ReaderCommand& command, const Reading& reading)
{
    return EveryApplication(command, reading, [](const Application& application) {
        std::cout << Describe(application.origin) << ": "
                  << (IsSound(application) ? "OK"
                                           : OneLineUtf8(JoinFindings(ProblemsOf(application))))
                  << '\n';
    });
}

bool CsvApplications(const ReaderCommand& command, const Reading& reading)
{
    const bool fromMail = command.input != ReaderInput::Files;
    const bool withBans = reading.bans.has_value();
    std::vector<std::string> header = CsvHeader();
    if (fromMail) {
        header = Concatenated(MessageCsvHeader(), header);
    }
    if (withBans) {
        header.emplace_back("Banned");
    }
    // The header comes with the first row, so that a read that fails before any (a server's
    // fault) leaves no table behind that looks whole.
    bool headed = false;
    const auto head = [&] {
        if (!std::exchange(headed, true)) {
            std::cout << CsvRecord(header);
        }
    };
    const bool sound = EveryApplication(command, reading, [&](const Application& application) {
        head();
        if (application.file.error.empty()) {
            std::vector<std::string> row =
                CsvRow(OneLineUtf8(application.origin.file), application.file.entries,
                       ProblemsOf(application));
            if (fromMail) {
                row = Concatenated(MessageCsvFields(application.origin), row);
            }
            if (withBans) {
                row.push_back(JoinFindings(application.banned));
            }
            std::cout << CsvRecord(row);
        }
        if (!IsSound(application)) {
            ReportProblems(application);
        }
    });
    head();
    return sound;
}

} // namespace tarvelin
