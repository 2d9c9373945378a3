#pragma once

#include <QString>
#include <functional>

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

} // namespace tarvelin
