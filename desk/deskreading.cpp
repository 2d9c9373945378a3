/*
 * Runs a reading for the desk window and tracks its progress. DeskProgress holds atomic counters
 * that the reading thread updates through Found and Fetched and the window polls through figures.
 * A cancel flag makes those updates throw ReadingCancelled. ReadSource loads settings, checks the
 * inbox URL, builds a Reading with DeskReadingFor and hands it to ReadForDesk. ReadForDesk
 * collects each application into the report contents and the CSV text, saves the report, then
 * counts it.
 */
#include "desk/deskreading.h"

#include "reader/output/listing.h"
#include "reader/sources/imap/url.h"
#include "reader/text/filenames.h"

#include <QByteArray>
#include <QDateTime>

namespace tarvelin {

void DeskProgress::StopWhenCancelled() const
{
    if (cancelled_) {
        throw ReadingCancelled();
    }
}

void DeskProgress::Found()
{
    // Checking first means a cancelled reading stops before the next application is counted or
    // added.
    StopWhenCancelled();
    ++applications_;
}

void DeskProgress::Fetched(std::size_t fetched, std::size_t total)
{
    fetched_ = fetched;
    toFetch_ = total;
    // The figures are stored before the check, so the window still shows how far fetching got when
    // a cancel ends it here.
    StopWhenCancelled();
}

DeskProgress::Figures DeskProgress::figures() const
{
    return {applications_, fetched_, toFetch_};
}

QString DeskProgress::Text(const Figures& figures)
{
    // For example, 12 of 40 shows the fetch line; at 40 of 40, or with no total known, it shows
    // the application count.
    if (figures.toFetch > 0 && figures.fetched < figures.toFetch) {
        return QStringLiteral("Получено писем: %1 из %2").arg(figures.fetched).arg(figures.toFetch);
    }
    return QStringLiteral("Найдено заявок: %1").arg(figures.applications);
}

DeskResult ReadForDesk(const ReaderCommand& command, Reading reading, DeskProgress& progress,
                       const QString& reportFile)
{
    // Captures progress by reference, so the callback is only valid while this call runs.
    reading.fetched = [&progress](std::size_t fetched, std::size_t total) {
        progress.Fetched(fetched, total);
    };
    const bool withBans = reading.bans.has_value();
    const CsvTable table(command.input != ReaderInput::Files, withBans);
    ReportContents contents;
    DeskResult result;
    result.csv = table.Header();
    ReadApplications(command, reading, [&](const Application& application) {
        progress.Found();
        contents.Add(application);
        result.csv += table.Row(application);
    });
    // Reached only when reading completes: a cancel or reader error throws past it and no report
    // is saved.
    SaveReport(reportFile, contents, withBans, QDateTime::currentSecsSinceEpoch());
    result.counts = CountReport(contents.entries, GroupDuplicates(contents.listings));
    return result;
}

Reading DeskReadingFor(const ReaderCommand& command, const Settings& settings,
                       const QString& password)
{
    Reading reading;
    reading.key = settings.fileKey;
    reading.inbox = settings.inbox;
    if (command.banList) {
        reading.bans = BanList::Load(FilePath(*command.banList));
    }
    // The prompt ignores what it is asked about and returns the same typed password each time. An
    // empty password returns nullopt.
    reading.prompt = [typed = password.toStdString()](const std::string&) {
        return typed.empty() ? std::nullopt : std::optional(typed);
    };
    return reading;
}

DeskResult ReadSource(const ReaderCommand& command, const QString& password,
                      const std::filesystem::path& programDir, DeskProgress& progress,
                      const QString& reportFile)
{
    const Settings settings = LoadProgramSettings(programDir);
    CheckInboxUrl(settings.inbox);
    return ReadForDesk(command, DeskReadingFor(command, settings, password), progress, reportFile);
}

QByteArray CsvFileBytes(const std::string& csv)
{
    return QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(csv);
}

} // namespace tarvelin
