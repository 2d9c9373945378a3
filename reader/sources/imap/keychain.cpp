/*
 * Stores, reads and deletes IMAP passwords in the system keychain through QtKeychain jobs, all
 * under one service name, and maps each job's error to a KeychainAnswer. Start sets up a job,
 * connects its finished signal to the caller's callback with `context` as receiver, and starts it.
 * ReadPasswordNow waits on a local event loop until the read answers. PasswordKey names the entry
 * by user, host and any non-default port, and KeptPassword joins the two into one blocking lookup.
 */
#include "reader/sources/imap/keychain.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace tarvelin {

namespace {

// The service the entries stand under; each entry's key names whose password it is, since
// Windows' Credential Manager names an entry by its key alone.
const QString kService = QStringLiteral("Tarvelin Desk");

// Any error other than a missing entry, a refused access among them, counts as Unavailable.
KeychainAnswer AnswerOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return KeychainAnswer::Done;
    case QKeychain::EntryNotFound:
        return KeychainAnswer::NotFound;
    default:
        return KeychainAnswer::Unavailable;
    }
}

// Starts `job` for `key`; `finished` gets it once it has ended.
template <typename Job>
void Start(Job* job, const QString& key, QObject* context, std::function<void(Job&)> finished)
{
    // Where no keychain runs, QtKeychain could fall back to a plain file: never.
    job->setInsecureFallback(false);
    // With auto-delete the job deletes itself after it has finished, so no caller frees it.
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [job, finished = std::move(finished)] { finished(*job); });
    job->start();
}

} // namespace

void ReadPassword(const QString& key, QObject* context,
                  std::function<void(KeychainAnswer, const QString& password)> done)
{
    Start<QKeychain::ReadPasswordJob>(new QKeychain::ReadPasswordJob(kService), key, context,
                                      [done = std::move(done)](QKeychain::ReadPasswordJob& job) {
                                          done(AnswerOf(job), job.textData());
                                      });
}

void WritePassword(const QString& key, const QString& password, QObject* context,
                   std::function<void(KeychainAnswer)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setTextData(password);
    Start<QKeychain::WritePasswordJob>(
        job, key, context,
        [done = std::move(done)](QKeychain::WritePasswordJob& job) { done(AnswerOf(job)); });
}

void DeletePassword(const QString& key, QObject* context, std::function<void(KeychainAnswer)> done)
{
    Start<QKeychain::DeletePasswordJob>(
        new QKeychain::DeletePasswordJob(kService), key, context,
        [done = std::move(done)](QKeychain::DeletePasswordJob& job) { done(AnswerOf(job)); });
}

std::pair<KeychainAnswer, QString> ReadPasswordNow(const QString& key)
{
    QEventLoop loop;
    std::pair<KeychainAnswer, QString> kept{KeychainAnswer::Unavailable, {}};
    ReadPassword(key, &loop, [&](KeychainAnswer answer, const QString& password) {
        kept = {answer, password};
        loop.quit();
    });
    // Blocks here until the callback quits the loop. Other events are still handled meanwhile. The
    // loop is the callback's context, so the connection ends with it.
    loop.exec();
    return kept;
}

QString PasswordKey(const std::string& user, const ImapUrl& url)
{
    constexpr int kImapsPort = 993;
    QString server = QString::fromStdString(url.host);
    // For example, user "u" on host "h" at port 143 gives "Tarvelin Desk/u@h:143", while port 993
    // leaves the port out.
    if (url.port != kImapsPort) {
        server += ':' + QString::number(url.port);
    }
    return kService + '/' + QString::fromStdString(user) + '@' + server;
}

std::optional<std::string> KeptPassword(const ImapUrl& url, const std::string& user)
{
    const auto [answer, password] = ReadPasswordNow(PasswordKey(user, url));
    // NotFound and Unavailable both give nothing, so the caller moves on to its next source of a
    // password.
    if (answer != KeychainAnswer::Done) {
        return std::nullopt;
    }
    return password.toStdString();
}

} // namespace tarvelin
