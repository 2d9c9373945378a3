/*
 * Builds mail folders for tests and runs the programs in the folder named by TARVELIN_BIN_DIR. An
 * mbox from the generator can be split into Maildir files, and the reader's --check lines are
 * tallied. The folder helpers return an empty string on success, otherwise the reason they failed.
 */
#include "mailboxes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>

namespace {

QString Program(const char* name)
{
    return qEnvironmentVariable("TARVELIN_BIN_DIR") + u'/' + QLatin1String(name);
}

} // namespace

QString GenerateMbox(const QString& file, int count)
{
    QProcess generator;
    generator.start(Program("bench-mboxgen"), {file, QString::number(count)});
    if (!generator.waitForFinished(120000) || generator.exitCode() != 0) {
        return "bench-mboxgen: " + generator.readAllStandardError();
    }
    return {};
}

QString MboxToMaildir(const QString& mbox, const QString& folder)
{
    QFile in(mbox);
    if (!in.open(QIODevice::ReadOnly)) {
        return "cannot read " + mbox;
    }
    for (const char* sub : {"cur", "new", "tmp"}) {
        QDir().mkpath(folder + u'/' + QLatin1String(sub));
    }
    QList<QByteArray> messages;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        // A line starting with "From " opens a new message and is itself dropped, and lines before
        // the first such line are ignored.
        if (line.startsWith("From ")) {
            messages.append(QByteArray());
        } else if (!messages.isEmpty()) {
            messages.last() += line;
        }
    }
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QFile out(
            QStringLiteral("%1/cur/%2.M%3P1.test:2,S").arg(folder).arg(1700000000 + i).arg(i));
        if (!out.open(QIODevice::WriteOnly) || out.write(messages[i]) != messages[i].size()) {
            return "cannot write " + out.fileName();
        }
    }
    return {};
}

QByteArray ReaderOutput(const QStringList& arguments)
{
    QProcess reader;
    reader.start(Program("tarvelin-read"), arguments);
    // Whatever output arrived within two minutes is returned.
    reader.waitForFinished(120000);
    return reader.readAllStandardOutput();
}

CheckedCounts ReaderCheckCounts(const QStringList& arguments)
{
    const QList<QByteArray> lines =
        ReaderOutput(arguments + QStringList{"--check"}).trimmed().split('\n');
    const auto count = [&](const QByteArray& part) {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const QByteArray& line) { return line.contains(part); }));
    };
    // Each output line counts as one application, so lines without ": OK" count as problems. An
    // empty output still splits into one empty line, which gives one application and one problem.
    const int applications = static_cast<int>(lines.size());
    return {applications, applications - count(": OK"), count("banned: ")};
}
