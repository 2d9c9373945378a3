/*
 * Checks the source the window shows, turns it into a reader command, derives the keychain key for
 * its password, and stores it in QSettings under the group Source and loads it back. SourceProblem
 * runs before a reading and returns the first unfilled field or unreadable path as a Russian
 * message, or nothing. CommandFor and PasswordKey both build on ServerUrl, so the reader and the
 * keychain get the same trimmed, percent-encoded address. The kind is stored by its name from
 * kKindNames.
 */
#include "desk/source.h"

#include "reader/sources/imap/keychain.h"
#include "reader/sources/imap/url.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <array>

namespace tarvelin {

namespace {

// The kinds as the settings file names them.
constexpr std::array<std::pair<SourceKind, const char*>, 4> kKindNames{{
    {SourceKind::Server, "server"},
    {SourceKind::Maildir, "maildir"},
    {SourceKind::Mbox, "mbox"},
    {SourceKind::Files, "files"},
}};

// Searches the four pairs in order; an empty name comes back only for a kind not in the table.
QString KindName(SourceKind kind)
{
    for (const auto& [each, name] : kKindNames) {
        if (each == kind) {
            return QLatin1String(name);
        }
    }
    return {};
}

// Any unknown name, including an empty one or one differing only in case, falls back to Server, so
// a damaged or older settings file still loads.
SourceKind KindNamed(const QString& text)
{
    for (const auto& [kind, name] : kKindNames) {
        if (text == QLatin1String(name)) {
            return kind;
        }
    }
    return SourceKind::Server;
}

// A path that exists but is a folder counts as unreadable, because it is not a file.
std::optional<QString> UnreadableFile(const QString& path, const QString& what)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("%1 «%2» не существует.").arg(what, path);
    }
    if (!info.isFile() || !info.isReadable()) {
        return QStringLiteral("%1 «%2» не читается.").arg(what, path);
    }
    return std::nullopt;
}

std::optional<QString> Unfilled(const QString& value, const QString& caption)
{
    // A value of only spaces counts as empty, which matches ServerUrl trimming each field.
    if (value.trimmed().isEmpty()) {
        return QStringLiteral("Заполните поле «%1».").arg(caption);
    }
    return std::nullopt;
}

// Checks fields in a fixed order and stops at the first problem, so the user sees one message at a
// time; for a server, the password is not checked.
std::optional<QString> SourceOnlyProblem(const DeskSource& source)
{
    switch (source.kind) {
    case SourceKind::Server:
        if (auto unfilled = Unfilled(source.server, QStringLiteral("Сервер"))) {
            return unfilled;
        }
        if (auto unfilled = Unfilled(source.folder, QStringLiteral("Папка"))) {
            return unfilled;
        }
        return Unfilled(source.user, QStringLiteral("Пользователь"));
    case SourceKind::Maildir: {
        if (auto unfilled = Unfilled(source.maildir, QStringLiteral("Папка Maildir"))) {
            return unfilled;
        }
        const QFileInfo info(source.maildir);
        // isDir() is false both for a missing path and for a plain file, so both are reported as a
        // folder that does not exist.
        if (!info.isDir()) {
            return QStringLiteral("Папка «%1» не существует.").arg(source.maildir);
        }
        if (!info.isReadable()) {
            return QStringLiteral("Папка «%1» не читается.").arg(source.maildir);
        }
        return std::nullopt;
    }
    case SourceKind::Mbox:
        if (auto unfilled = Unfilled(source.mbox, QStringLiteral("Файл mbox"))) {
            return unfilled;
        }
        return UnreadableFile(source.mbox, QStringLiteral("Файл"));
    case SourceKind::Files:
        // Each listed file is checked, and the first one that cannot be read stops the check.
        if (source.files.isEmpty()) {
            return QStringLiteral("Выберите файлы .bf2 или перетащите их в окно.");
        }
        for (const QString& file : source.files) {
            if (auto problem = UnreadableFile(file, QStringLiteral("Файл"))) {
                return problem;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString ServerUrl(const DeskSource& source)
{
    return QStringLiteral("imaps://") +
           QString::fromLatin1(QUrl::toPercentEncoding(source.user.trimmed())) + '@' +
           source.server.trimmed() + '/' +
           QString::fromLatin1(QUrl::toPercentEncoding(source.folder.trimmed(), "/"));
}

ReaderCommand CommandFor(const DeskSource& source)
{
    ReaderCommand command;
    // Every source is read in Report mode; only the input kind and its paths differ.
    command.mode = ReaderMode::Report;
    switch (source.kind) {
    case SourceKind::Server:
        command.input = ReaderInput::Imap;
        command.files = {ServerUrl(source)};
        break;
    case SourceKind::Maildir:
        command.input = ReaderInput::Maildir;
        command.files = {source.maildir};
        break;
    case SourceKind::Mbox:
        command.input = ReaderInput::Mbox;
        command.files = {source.mbox};
        break;
    case SourceKind::Files:
        command.input = ReaderInput::Files;
        command.files = source.files;
        break;
    }
    // An empty ban list leaves command.banList at its default rather than setting an empty path.
    if (!source.banList.isEmpty()) {
        command.banList = source.banList;
    }
    return command;
}

std::optional<QString> SourceProblem(const DeskSource& source)
{
    if (auto problem = SourceOnlyProblem(source)) {
        return problem;
    }
    if (!source.banList.isEmpty()) {
        // The ban list is checked only after the source itself passes, and only when a path is
        // given.
        return UnreadableFile(source.banList, QStringLiteral("Список банов"));
    }
    return std::nullopt;
}

QString PasswordKey(const DeskSource& source)
{
    // Parses the same address CommandFor hands the reader, so the key matches what the reader
    // looks up; if the address does not parse, the key is an empty string.
    const std::optional<ImapUrl> url = ParseImapUrl(ServerUrl(source).toStdString());
    return url ? PasswordKey(url->user, *url) : QString();
}

void SaveSource(QSettings& settings, const DeskSource& source)
{
    settings.beginGroup(QStringLiteral("Source"));
    settings.setValue(QStringLiteral("Kind"), KindName(source.kind));
    settings.setValue(QStringLiteral("Server"), source.server);
    settings.setValue(QStringLiteral("Folder"), source.folder);
    settings.setValue(QStringLiteral("User"), source.user);
    settings.setValue(QStringLiteral("Maildir"), source.maildir);
    settings.setValue(QStringLiteral("Mbox"), source.mbox);
    settings.setValue(QStringLiteral("Files"), source.files);
    settings.setValue(QStringLiteral("BanList"), source.banList);
    settings.setValue(QStringLiteral("RememberPassword"), source.rememberPassword);
    // Closing the group keeps later settings calls from being placed under Source.
    settings.endGroup();
}

DeskSource LoadSource(QSettings& settings)
{
    // A default-constructed DeskSource gives the fallback for each text key missing from the file;
    // Files falls back to an empty list and RememberPassword to false.
    const DeskSource defaults;
    settings.beginGroup(QStringLiteral("Source"));
    const auto text = [&](const char* key, const QString& fallback) {
        return settings.value(QLatin1String(key), fallback).toString();
    };
    // Braced initialization fills members in declaration order, so this list must follow
    // DeskSource's member order.
    DeskSource source{KindNamed(text("Kind", KindName(defaults.kind))),
                      text("Server", defaults.server),
                      text("Folder", defaults.folder),
                      text("User", defaults.user),
                      text("Maildir", defaults.maildir),
                      text("Mbox", defaults.mbox),
                      settings.value(QStringLiteral("Files")).toStringList(),
                      text("BanList", defaults.banList),
                      settings.value(QStringLiteral("RememberPassword"), false).toBool()};
    settings.endGroup();
    return source;
}

} // namespace tarvelin
