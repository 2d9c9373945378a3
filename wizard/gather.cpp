/*
 * Collects everything the application record holds: machine facts from the system queries, the
 * test clock, the fixed program name, version and type, and the questionnaire's answers, each
 * turned into the record's UTF-16 strings. Dates are written in the current locale's short format,
 * and ages as whole years between a date and today. The formatter for the installation date is
 * built from the locale here, with the time-zone field of the long time format removed.
 */
#include "wizard/gather.h"

#include "application/codepage.h"
#include "sysinfo/fingerprint.h"
#include "sysinfo/machineinfo.h"
#include "wizard/agerule.h"
#include "wizard/questionnairepage.h"
#include "wizard/wizardstate.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace tarvelin {

namespace {

std::u16string ShortDate(QDate date)
{
    // A default-constructed QLocale follows the user's locale, so the date's layout depends on the
    // machine.
    return QLocale().toString(date, QLocale::ShortFormat).toStdU16String();
}

std::u16string YearsText(QDate date, QDate today)
{
    return QString::number(WholeYearsSince(date, today)).toStdU16String();
}

} // namespace

QString WithoutTimeZone(const QString& timeFormat)
{
    // Compiled once. It removes a whole word made of t letters together with the whitespace before
    // it, so "HH:mm:ss t" becomes "HH:mm:ss", and "t HH:mm" leaves " HH:mm", which trimmed() turns
    // into "HH:mm".
    static const QRegularExpression zoneField(QStringLiteral("\\s*\\bt+\\b"));
    return QString(timeFormat).remove(zoneField).trimmed();
}

InstallDateFormat UserInstallDateFormat()
{
    InstallDateFormat format;
    // Each lambda builds its QLocale when it is called, so it uses the locale in force at that
    // moment.
    format.shortDate = [](int year, int month, int day) {
        return QLocale().toString(QDate(year, month, day), QLocale::ShortFormat).toStdString();
    };
    format.longTime = [](int hour, int minute, int second) {
        const QLocale locale;
        const QString timeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
        return locale.toString(QTime(hour, minute, second), timeFormat).toStdString();
    };
    return format;
}

void GatherApplicationRecord(WizardState& state, const QuestionnairePage& page)
{
    ApplicationRecord& record = state.record;

    record.DetectOSDate = FromUtf8(GetOSInstallDate(UserInstallDateFormat()));
    record.DetectOSName = FromUtf8(GetOSProductName());
    record.DetectOSVer = FromUtf8(GetOSServicePack());
    record.DetectOSBuild = FromUtf8(GetOSBuildNumber());
    record.HDDSN = FromUtf8(GetVolumeSerialText());
    record.MAC = FromUtf8(GetAdapterAddress());
    // The fingerprint is derived from the volume serial stored just above, so HDDSN must be filled
    // first.
    record.HWID = FromUtf8(ComputeFingerprint(record.HDDSN));
    record.TestTime = state.testClock;
    record.AppName = u"Tarvelin";
    record.AppVer = u"1.01";
    // today is read once, so RegDate and both ages use the same day even if midnight passes during
    // gathering.
    const QDate today = QDate::currentDate();
    record.RegDate = ShortDate(today);
    record.RegType = u"Personal";

    const QuestionnaireValues values = page.Values();
    record.Prefix = values.prefix.toStdU16String();
    record.Nick = values.nick.toStdU16String();
    record.Clan = values.clan.toStdU16String();
    record.PID = values.pid.toStdU16String();
    record.ForumNick = values.forumNick.toStdU16String();
    record.vAlias = values.alias.toStdU16String();
    // Cleared first so that gathering again replaces the comment lines instead of appending to
    // them.
    record.Comment.clear();
    for (const QString& line : values.commentLines) {
        record.Comment.push_back(line.toStdU16String());
    }
    record.Name = values.name.toStdU16String();
    record.AgeDate = ShortDate(values.birthDate);
    record.AgeYears = YearsText(values.birthDate, today);
    record.City = values.city.toStdU16String();
    record.Email = values.email.toStdU16String();
    record.ICQ = values.icq.toStdU16String();
    record.OSName = values.osName.toStdU16String();
    record.OSVer = values.osVer.toStdU16String();
    record.GameOnceDate = ShortDate(values.playingSince);
    record.GameOnceYears = YearsText(values.playingSince, today);
    record.GamerLevel = values.gamerLevel.toStdU16String();
}

} // namespace tarvelin
