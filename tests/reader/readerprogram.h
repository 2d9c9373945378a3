#pragma once

#include "tests/desktop/wineprefix.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace tarvelin {

// The reader a test runs: the Linux build's tarvelin-read, or the Windows build's
// tarvelin-read.exe under Wine (scripts/wine.sh) in a prefix of the test's own. A Unix path given
// to it stands for itself there (Wine's drive Z: is the Unix root), and the reader names it back as
// given.
class ReaderProgram
{
public:
    // The Windows reader at `windowsReader`; the Linux one where it is empty.
    explicit ReaderProgram(QString windowsReader);

    // Whether the test runs the Windows reader.
    bool underWine() const { return !windowsReader_.isEmpty(); }
    // The program file, which the test checks is there.
    QString file() const;
    // Makes the Wine prefix (a copy of the booted one) in `scratch`, where the Windows reader
    // runs; nothing to do for the Linux one.
    bool prepare(const QString& scratch);
    // The Windows user's own folder in the prefix, as Linux names it and as Windows does.
    QString profileFolder() const;
    static QString profileFolderOnWindows();
    // Starts the reader with `arguments` in `process`, whose environment the test has set.
    void start(QProcess& process, const QStringList& arguments) const;

private:
    QString windowsReader_;
    QString prefixPath_;
    std::unique_ptr<WinePrefix> prefix_;
};

} // namespace tarvelin
