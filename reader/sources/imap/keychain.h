#pragma once

#include "reader/sources/imap/url.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QObject;

namespace tarvelin {

// How the system's keychain answered.
enum class KeychainAnswer {
    Done,
    NotFound,   // it runs, but holds no such entry
    Unavailable // none runs (a Linux desktop without a Secret Service), or it refused
};

// The mailboxes' passwords in the system's keychain through QtKeychain: the Secret Service on
// Linux, the Credential Manager on Windows; never in a file. Each call answers `done` later,
// from the event loop, unless `context` is gone by then.
void ReadPassword(const QString& key, QObject* context,
                  std::function<void(KeychainAnswer, const QString& password)> done);
void WritePassword(const QString& key, const QString& password, QObject* context,
                   std::function<void(KeychainAnswer)> done);
void DeletePassword(const QString& key, QObject* context, std::function<void(KeychainAnswer)> done);

// ReadPassword, waited for.
std::pair<KeychainAnswer, QString> ReadPasswordNow(const QString& key);

// The entry of `user`'s password on the server of `url`, naming whose it is:
// "Tarvelin Desk/user@host", with ":port" where the port is not IMAP over TLS's own.
QString PasswordKey(const std::string& user, const ImapUrl& url);

// The password kept for `user` on the server of `url`; nothing when none is kept or no keychain
// answers.
std::optional<std::string> KeptPassword(const ImapUrl& url, const std::string& user);

} // namespace tarvelin
