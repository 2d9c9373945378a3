/*
 * Turns the exception left by a failed reading into the Russian text and detail the window shows.
 * It rethrows the stored exception and catches it by type, so each known error type gets its own
 * wording. IMAP faults get a headline for each fault. File, settings and usage errors get a fixed
 * prefix. Anything else derived from std::exception gets a general one.
 */
#include "desk/failure.h"

#include "application/settings.h"
#include "reader/reading/commandline.h"
#include "reader/sources/imap/fault.h"
#include "reader/sources/regularfile.h"

namespace tarvelin {

namespace {

// Each ImapFault enumerator has a case; the empty string is returned only for a value outside
// them.
QString Headline(ImapFault fault)
{
    switch (fault) {
    case ImapFault::LoginRefused:
        return QStringLiteral("Сервер не принял вход: неверный пользователь или пароль.");
    case ImapFault::UntrustedServer:
        return QStringLiteral("Сертификат сервера не подтверждён: за него никто не ручается.");
    case ImapFault::NoSuchFolder:
        return QStringLiteral("Такой папки на сервере нет.");
    case ImapFault::CutShort:
        return QStringLiteral("Соединение с сервером оборвалось.");
    case ImapFault::NoAnswer:
        return QStringLiteral("Сервер не ответил вовремя.");
    case ImapFault::Unreachable:
        return QStringLiteral("Нет соединения с сервером.");
    case ImapFault::NoCredentials:
        return QStringLiteral("Нет пароля: введите его в поле «Пароль».");
    case ImapFault::CacheUnusable:
        return QStringLiteral("Не удаётся сохранить полученные письма.");
    }
    return {};
}

// For example, the headline "Файл не читается:" with what() "x" gives the headline, a blank line,
// then "x".
QString Said(const QString& headline, const std::exception& error)
{
    return headline + QStringLiteral("\n\n") + QString::fromUtf8(error.what());
}

} // namespace

FailureText DescribeFailure(const std::exception_ptr& failure)
{
    try {
        // An exception not derived from std::exception matches no clause below and leaves this
        // function unhandled.
        std::rethrow_exception(failure);
    } catch (const ImapError& error) {
        // The reader's own Russian words give the reason; a missing password is the window's
        // field to fill, which the reader cannot know.
        const QString reason =
            error.fault() == ImapFault::NoCredentials
                ? QString()
                : QStringLiteral("\n\n") + QString::fromStdString(error.russian());
        // IMAP and settings errors keep what() as the detail. File, usage and other errors put
        // what() into the text and leave the detail empty.
        return {Headline(error.fault()) + reason, QString::fromUtf8(error.what())};
    } catch (const FileError& error) {
        return {Said(QStringLiteral("Файл не читается:"), error), {}};
    } catch (const SettingsError& error) {
        return {QStringLiteral("Файл настроек не подходит:\n\n") +
                    QString::fromStdString(DescribeInRussian(error.problem())),
                QString::fromUtf8(error.what())};
    } catch (const UsageError& error) {
        return {Said(QStringLiteral("Адрес почтового ящика не подходит:"), error), {}};
    } catch (const std::exception& error) {
        return {Said(QStringLiteral("Чтение не удалось:"), error), {}};
    }
}

} // namespace tarvelin
