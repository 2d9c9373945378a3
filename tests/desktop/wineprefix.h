#pragma once

#include "program.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tarvelin {

// A Wine prefix of a test's own, made without a display so that Wine shows no window; its Wine
// processes end with it. Each test that runs Windows programs has its own, so that tests run side
// by side.
class WinePrefix
{
public:
    explicit WinePrefix(QString path);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Makes the prefix: a copy of the one the test run booted (TARVELIN_WINE_BOOTED), else booted
    // here.
    bool create();
    // Runs a program of the prefix without a display, and waits until every process of the
    // prefix has ended (an uninstaller goes on in a copy of itself): a program started while
    // those still run would join their desktop, which has no display either. Whether it ended
    // with status 0.
    bool wine(const QStringList& arguments, QString* output = nullptr);
    // What status() waits for: every process of the prefix, or, while a program of the prefix
    // is meant to run on, the one it starts.
    enum class Wait { ForThePrefix, ForTheProgram };
    // The same for a program whose exit status counts; -1 when it did not end by itself.
    int status(const QStringList& arguments, Wait wait = Wait::ForThePrefix);
    // The program started on the test's display as the player starts it, with the probe on.
    std::unique_ptr<Program> start(const QString& executable, const QString& workingDir,
                                   const QStringList& environment);

    // A path below C: and below the player's own profile folder (C:\users\<player>).
    QString driveC(const QString& path) const;
    QString profile(const QString& path) const;
    // The value `name` of the registry key `key` ("HKCU\..."; `view` 32 or 64), or a null
    // string when the key or the value is missing.
    QString registryValue(const QString& key, const QString& name, int view = 64);

private:
    QStringList environment() const;

    QString path_;
};

// The files below `folder`, by their paths from it, sorted: what an installed folder or an
// unpacked zip holds.
QStringList FilesBelow(const QString& folder);

} // namespace tarvelin
