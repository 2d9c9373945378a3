/*
 * Turns the command's inputs into Application values and hands each to a visitor as soon as it is
 * made, in the order of the command's files. A plain file yields one application. A mailbox yields
 * one per attachment of each message, plus one for a message without attachments and one for each
 * problem reading the mailbox. What could not be read carries its findings, with the first as the
 * file's error; what was read also gets FileProblems and its ban matches.
 */
#include "reader/reading/reading.h"

#include "reader/checks/findings.h"
#include "reader/checks/verdict.h"
#include "reader/sources/imap/cache.h"
#include "reader/sources/mailbox.h"
#include "reader/sources/regularfile.h"
#include "reader/text/filenames.h"
#include "reader/text/safetext.h"
#include "reader/text/terminal.h"

#include <filesystem>
#include <iostream>
#include <utility>

namespace tarvelin {

namespace {

ApplicationFile NoText(Finding why)
{
    return {std::move(why), {}, {}};
}

// An application without text: its first finding stands as the file's error.
Application Unread(Origin origin, std::vector<Finding> findings)
{
    // findings.front() needs a non-empty list; every caller passes at least one.
    ApplicationFile file = NoText(findings.front());
    return {std::move(origin), std::move(file), std::move(findings), {}};
}

Origin MessageOrigin(const MailMessage& message)
{
    // The file name is left empty here; FromAttachment sets it per attachment.
    return {message.place, true, message.date, message.from, message.messageId, {}, message.time};
}

// The application with the ban list's entries it matches.
Application Judged(Application application, const std::optional<BanList>& bans)
{
    // Ban matches are looked up only for applications with text; Unread ones keep an empty list.
    application.banned = BannedAs(application.file, bans);
    return application;
}

Application FromAttachment(const MailMessage& message, const MailAttachment& attachment,
                           const Reading& reading)
{
    Origin origin = MessageOrigin(message);
    origin.file = attachment.name;
    // Problems of the message as a whole are repeated in each of its applications.
    std::vector<Finding> findings = message.problems;
    if (attachment.problem) {
        findings.push_back(*attachment.problem);
        return Unread(std::move(origin), std::move(findings));
    }
    ApplicationFile file = ReadApplicationBytes(attachment.bytes, reading.key);
    for (Finding& problem : FileProblems(file, reading.key)) {
        findings.push_back(std::move(problem));
    }
    return Judged({std::move(origin), std::move(file), std::move(findings), {}}, reading.bans);
}

void VisitMessage(const MailMessage& message, const Reading& reading,
                  const ApplicationVisitor& visit)
{
    // A message with no attachment still yields one application, so it shows up among the results.
    if (message.attachments.empty()) {
        std::vector<Finding> findings = message.problems;
        findings.push_back({&findingwords::kNoAttachment, {}});
        visit(Unread(MessageOrigin(message), std::move(findings)));
    }
    for (const MailAttachment& attachment : message.attachments) {
        visit(FromAttachment(message, attachment, reading));
    }
}

// The folder an --imap URL names, with the messages fetched before kept in the cache, or with
// --no-cache in a private cache of this run's own.
void ReadImap(const QString& text, const ReaderCommand& command, const Reading& reading,
              const MessageVisitor& onMessage, const ProblemVisitor& onProblem)
{
    const std::optional<ImapUrl> url = ParseImapUrl(text.toStdString());
    if (!url) {
        // A URL that does not parse is thrown as a UsageError rather than becoming a finding.
        throw UsageError(
            "--imap takes an IMAP URL such as imaps://registration@mail.example.org/INBOX, "
            "without a password: " +
            WithoutUserInfo(text.toStdString()));
    }
    const ImapConnection connection =
        ConnectionFor(*url, reading.inbox, NetrcPath(), reading.kept, reading.prompt);
    const bool onTerminal = ErrorIsTerminal();
    if (command.useCache) {
        ReadImapFolder(connection, ImapCacheRoot(), onTerminal, onMessage, onProblem,
                       reading.fetched);
        return;
    }
    // Without the cache, the messages go to a cache object made for this call, used through its
    // root() and destroyed when the function returns.
    const ImapRunCache fresh;
    ReadImapFolder(connection, fresh.root(), onTerminal, onMessage, onProblem, reading.fetched);
}

void ReadMailbox(const QString& mailbox, const ReaderCommand& command, const Reading& reading,
                 const ApplicationVisitor& visit)
{
    const auto onMessage = [&](const MailMessage& message) {
        VisitMessage(message, reading, visit);
    };
    const auto onProblem = [&](const std::string& place, const Finding& why) {
        // A problem with the mailbox itself becomes an unread application, named by its place, not
        // marked as mail, and with time 0.
        visit(Unread({place, false, {}, {}, {}, {}, 0}, {why}));
    };
    if (command.input == ReaderInput::Imap) {
        ReadImap(mailbox, command, reading, onMessage, onProblem);
        return;
    }
    // Imap returned above, and this function is reached only for mailbox inputs, so the reader
    // chosen next is mbox or Maildir.
    const std::filesystem::path path = FilePath(mailbox);
    (command.input == ReaderInput::Mbox ? ReadMbox : ReadMaildir)(path, onMessage, onProblem);
}

void ReadFile(const QString& fileName, const Reading& reading, const ApplicationVisitor& visit)
{
    const std::filesystem::path path = FilePath(fileName);
    ApplicationFile file = ReadApplicationFile(path, reading.key);
    std::vector<Finding> findings = FileProblems(file, reading.key);
    // A plain file's origin is not a message; it takes its path bytes as the file and its
    // modification time as the time.
    visit(Judged({{{}, false, {}, {}, {}, PathBytes(path), ModificationTime(path)},
                  std::move(file),
                  std::move(findings),
                  {}},
                 reading.bans));
}

} // namespace

bool EveryApplication(const ReaderCommand& command, const Reading& reading,
                      const ApplicationVisitor& each)
{
    bool sound = true;
    ReadApplications(command, reading, [&](const Application& application) {
        each(application);
        // Once an application is unsound, `sound` stays false and IsSound is no longer called.
        // Every application still reaches `each` before its soundness is weighed.
        sound = sound && IsSound(application);
    });
    return sound;
}

void ReadApplications(const ReaderCommand& command, const Reading& reading,
                      const ApplicationVisitor& visit)
{
    // Names are read in the order given, which is the reading order the report's indices follow.
    for (const QString& name : command.files) {
        if (command.input == ReaderInput::Files) {
            ReadFile(name, reading, visit);
        } else {
            ReadMailbox(name, command, reading, visit);
        }
    }
}

void ReportProblems(const Application& application)
{
    // Writes one line on standard error per application, naming its origin and listing all its
    // findings in English.
    std::cerr << "tarvelin-read: " << Describe(application.origin) << ": "
              << OneLineUtf8(JoinFindings(English(AllFindings(application)))) << '\n';
}

} // namespace tarvelin
