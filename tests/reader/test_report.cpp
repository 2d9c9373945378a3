// Writes the HTML report of a few application files with tarvelin-read --html and opens it in the
// browser engine, as an administrator's browser would: the rows, sorting and filtering through
// the page's own script, hostile text staying text, the policy that admits only the page's own
// script, the charts, the record and mail of an application, and the links between duplicates
// and bans. Also that the report is written whole or not at all.
#include "application/cipher.h"
#include "application/initext.h"
#include "filledrecord.h"
#include "sysinfo/fingerprint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace tarvelin;

namespace {

// How long the report may take to load, and how long each script call, or the wait for the page's
// script to finish, may take before the test gives up.
constexpr int kLoadTimeoutMs = 60000;
constexpr int kScriptTimeoutMs = 10000;

// The one key that enciphers every application file in FileOf and is also written into the
// reader's settings in initTestCase, so the reader deciphers with the same key; the garbage file
// was never enciphered with it and so cannot be read.
const FileKey kKey{0x11111111u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu,
                   0x01020304u, 0xA5A5A5A5u, 0x00000000u, 0xCAFEBABEu};

// Markup that would make an image, run a script or raise an alert if the report put it in as HTML;
// hostileTextStaysText expects it back as plain text, with no alert.
const QString kHostileNick = QStringLiteral("<img src=x onerror=alert(1)>");
const QString kHostileClan = QStringLiteral("</script><script>alert(2)</script>");

// The applications, in the order they are read; the report names them by that index.
struct Applicant
{
    // A null nick gives the application kHostileNick as its nick and kHostileClan as its clan.
    const char16_t* nick;
    const char16_t* pid;
    const char16_t* serial;
    std::int64_t score;
    // The day also picks two cases in FileOf: day 1 gets the banned MAC, day 4 gets a forged HWID.
    int day; // of March 2026, the file's modification time
};

// The position here is the row index in the report. Sniper and Alpha share serial 0000ABCD and so
// get the same fingerprint, which makes them the one duplicate group; the garbage file comes after
// these four as index 4.
const Applicant kApplicants[] = {
    {u"Sniper", u"43215", u"0000ABCD", 160, 1}, // banned by MAC
    {nullptr, u"50505", u"5050AAAA", 190, 2},   // the hostile nick and clan
    {u"Alpha", u"61616", u"0000ABCD", 150, 3},  // Sniper's machine
    {u"Bravo", u"72727", u"7272BBBB", 200, 4},  // its HWID forged
};
// Index of the garbage file, which initTestCase appends after the four applicants.
constexpr int kUnreadable = 4; // a file that is no application, dated 28 February

// Starts from FilledRecord, which supplies every field not set here (city, age, clan, test time),
// then encodes the record with its score under kKey and enciphers the text.
QByteArray FileOf(const Applicant& applicant)
{
    ApplicationRecord record = FilledRecord();
    record.Nick = applicant.nick ? applicant.nick : kHostileNick.toStdU16String();
    if (!applicant.nick) {
        record.Clan = kHostileClan.toStdU16String();
    }
    record.PID = applicant.pid;
    record.HDDSN = applicant.serial;
    // The HWID is computed from the serial, so HWID and HDDSN agree; the reader reports a mismatch
    // only for row 3, whose HWID is replaced below.
    const std::string hwid = ComputeFingerprint(applicant.serial);
    // Widens the string one char at a time, which keeps its characters only while they are ASCII,
    // as the hex fingerprint in the group listing is.
    record.HWID = std::u16string(hwid.begin(), hwid.end());
    if (applicant.day == 4) {
        record.HWID = u"0123456789abcdef0123456789abcdef";
    }
    // Only Sniper gets the MAC on the ban list; the others carry "Unknown", so exactly one row is
    // banned.
    record.MAC = applicant.day == 1 ? u"00-0A-FF-10-20-3C" : u"Unknown";
    return QByteArray::fromStdString(
        EncipherApplicationText(EncodeApplicationText(record, applicant.score, kKey), kKey));
}

// Ends the whole test run on failure, since nothing after it can pass without the file.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// The report's date column and its day chart read this modification time, so each application
// lands on its own day.
void WriteDated(const QString& path, const QByteArray& bytes, const QDateTime& time)
{
    WriteAll(path, bytes);
    // setFileTime needs an open file, so the file is opened again after WriteAll has closed it.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime)) {
        qFatal("cannot date %s", qPrintable(path));
    }
}

// The default exit code of -1 is what RunReader returns when the reader times out or crashes, so
// any check of the exit code fails.
struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A page that keeps what its scripts say to the user and to the console.
class WatchedPage : public QWebEnginePage
{
public:
    // Every alert a script raised; empty unless text from the data ran as script.
    QStringList alerts;
    // Every console message, which policyAdmitsOnlyTheReportsOwnScript searches for refusals.
    QStringList console;

protected:
    // Records the alert instead of handling it the default way, so a script that should not have
    // run leaves a trace here.
    void javaScriptAlert(const QUrl&, const QString& message) override { alerts << message; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        console << message;
    }
};

} // namespace

// page_ is declared before view_, so the view that shows it is destroyed first.
class ReportTest : public QObject
{
    Q_OBJECT

private:
    // Holds the settings, the application files, the ban list and every report the tests write.
    QTemporaryDir dir_;
    // Settings file naming kKey, passed to the reader through TARVELIN_CONFIG.
    QString config_;
    // The four applicants' files in kApplicants order, then the garbage file, so an index here is
    // a row index in the report.
    QStringList files_;
    QString bans_;
    // What the reader said when it wrote the report that every later slot reads.
    Outcome written_;
    WatchedPage page_;
    QWebEngineView view_;

    // Uses waitForFinished's default wait; a timeout or a crash yields a default Outcome with exit
    // code -1.
    Outcome RunReader(const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_CONFIG"), config_);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("TARVELIN_BIN_DIR") + "/tarvelin-read", arguments);
        if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit) {
            return {};
        }
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Runs a script in the application's own world, which sees the page's DOM but not its
    // script's variables, and waits for its result.
    QVariant Evaluate(const QString& script, quint32 world = QWebEngineScript::ApplicationWorld)
    {
        // Queries the shared report page; the static overload below serves other pages too.
        return Evaluate(page_, script, world);
    }

    // runJavaScript answers asynchronously, so qWaitFor spins the event loop until the callback
    // has run; on timeout the string "<no answer>" comes back, so the comparison fails and shows
    // why.
    static QVariant Evaluate(QWebEnginePage& page, const QString& script,
                             quint32 world = QWebEngineScript::ApplicationWorld)
    {
        QVariant result;
        bool done = false;
        page.runJavaScript(script, world, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, kScriptTimeoutMs)
                   ? result
                   : QStringLiteral("<no answer>");
    }

    // The indices of the rows the table shows, top to bottom, once the page has put them all in.
    QString ShownRows()
    {
        // The page fills its table from its own script after loading and marks the root element
        // "done" when it has finished; reading earlier could see only part of the rows.
        if (!QTest::qWaitFor(
                [&] { return Evaluate("document.documentElement.dataset.state") == "done"; },
                kScriptTimeoutMs)) {
            return QStringLiteral("<still rendering>");
        }
        // Each row carries its application's index in data-index; for example the first order
        // gives "3 2 1 0 4".
        return Evaluate("Array.from(document.querySelectorAll('#applications tbody tr'), "
                        "row => row.dataset.index).join(' ')")
            .toString();
    }

    QString CellText(int index, const QString& column)
    {
        // Each row has the id app-N for index N, and each cell a class naming its column.
        return Evaluate(QString("document.querySelector('#app-%1 td.%2').textContent")
                            .arg(index)
                            .arg(column))
            .toString();
    }

private slots:
    // QtTest runs these slots in the order declared; all but the last two read the report written
    // in initTestCase, and the sorting and filtering slots put the table back to newest first
    // before they end.
    void initTestCase();
    void rowsAreAllThereNewestFirst();
    void pageSpeaksRussian_data();
    void pageSpeaksRussian();
    void sortsByAnyColumn_data();
    void sortsByAnyColumn();
    void filtersByTypedText_data();
    void filtersByTypedText();
    void hostileTextStaysText();
    void pictureIsDrawn();
    void applicationOpensToItsRecordAndFile();
    void duplicatesAndBansLinkToEachOther();
    void policyAdmitsOnlyTheReportsOwnScript();
    void failedRunLeavesNoReport();
    void clientKeptMailboxShowsTheDaysOfArrival();
};

void ReportTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    config_ = dir_.filePath(QStringLiteral("tarvelin.ini"));
    // The same key FileOf enciphers with, in the form the reader's settings take.
    WriteAll(config_,
             "[ApplicationFile]\nKey=" + QByteArray::fromStdString(FormatFileKey(kKey)) + "\n");
    for (const Applicant& applicant : kApplicants) {
        // Each file is named by its PID.
        files_ << dir_.filePath(
            QStringLiteral("%1.bf2").arg(QString::fromStdU16String(applicant.pid)));
        WriteDated(files_.last(), FileOf(applicant),
                   QDateTime(QDate(2026, 3, applicant.day), QTime(9, 30), Qt::UTC));
    }
    // Sixty-four bytes that are no application, dated before every applicant, so in newest-first
    // order it comes last.
    files_ << dir_.filePath(QStringLiteral("garbage.bf2"));
    WriteDated(files_.last(), QByteArray(64, 'x'),
               QDateTime(QDate(2026, 2, 28), QTime(9, 30), Qt::UTC));
    bans_ = dir_.filePath(QStringLiteral("bans.txt"));
    // The ban's comment holds markup, which the banned cell and the detail must show as text.
    WriteAll(bans_, "MAC 00-0A-FF-10-20-3C second account <b>of a cheat</b>\n");

    const QString report = dir_.filePath(QStringLiteral("report.html"));
    // One run writes the report shared by all later slots, with the ban list and all five files.
    written_ = RunReader(QStringList{"--banned", bans_, "--html", report} + files_);
    QCOMPARE(written_.exitCode, 1); // the banned, forged and unreadable files
    QCOMPARE(written_.out, QByteArray());
    QCOMPARE(written_.err.count('\n'), 3);

    // Gives the page a window of fixed size to lay out in before it loads.
    view_.setPage(&page_);
    view_.resize(1280, 900);
    view_.show();
    bool loaded = false;
    // Connected before load, so the finish signal cannot be missed.
    connect(&page_, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = ok; });
    page_.load(QUrl::fromLocalFile(report));
    QVERIFY(QTest::qWaitFor([&] { return loaded; }, kLoadTimeoutMs));
}

void ReportTest::rowsAreAllThereNewestFirst()
{
    // Newest first: Bravo (day 4), the hostile one (day 3), Alpha (day 2), Sniper (day 1), then
    // the garbage file, dated earliest.
    QCOMPARE(ShownRows(), QStringLiteral("3 2 1 0 4"));
    QCOMPARE(CellText(3, "date"), QStringLiteral("2026-03-04 09:30"));
    QCOMPARE(CellText(0, "nick"), QStringLiteral("Sniper"));
    QCOMPARE(CellText(0, "score"), QStringLiteral("160"));
    // FilledRecord's test time of 75 seconds, shown as minutes and seconds; the detail shows the
    // raw TestTime 75.
    QCOMPARE(CellText(0, "time"), QStringLiteral("1:15")); // 75 seconds
    // Age and clan are not set in FileOf, so these come from FilledRecord.
    QCOMPARE(CellText(0, "age"), QStringLiteral("36"));
    QCOMPARE(CellText(0, "clan"), QStringLiteral("VLM"));
    QCOMPARE(CellText(3, "findings"), QStringLiteral("HWID не соответствует HDDSN"));
    // The ban's rule, then its comment in parentheses, with the markup kept as text.
    QCOMPARE(CellText(0, "banned"),
             QStringLiteral("MAC 00-0A-FF-10-20-3C (second account <b>of a cheat</b>)"));
    // The garbage file's row names why it could not be read.
    QCOMPARE(
        CellText(4, "findings"),
        QStringLiteral("не файл заявки или зашифрован другим ключом: не начинается с [General]"));
    // The count includes the unreadable file.
    QCOMPARE(Evaluate("document.getElementById('shown').textContent").toString(),
             QStringLiteral("заявок: 5"));
}

// Each row: what of the page a script reads, and its exact words.
void ReportTest::pageSpeaksRussian_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");
    // Joins the trimmed text of every element the selector finds with " | ", so one string covers
    // a whole list.
    const auto texts = [](const QString& selector) {
        return QString("Array.from(document.querySelectorAll('%1'), e => e.textContent.trim())"
                       ".join(' | ')")
            .arg(selector);
    };
    QTest::newRow("language") << "document.documentElement.lang"
                              << "ru";
    QTest::newRow("title") << "document.title"
                           << "Заявки Tarvelin";
    QTest::newRow("heading") << texts("h1") << "Заявки Tarvelin";
    // The list's last item is left out of the comparison. The two duplicates are Sniper and Alpha,
    // forming one group.
    QTest::newRow("summary") << texts(".summary li:not(:last-child)")
                             << "Заявок: 5 | С замечаниями: 2 | В бан-листе: 1 | "
                                "Дубликатов: 2 (групп: 1)";
    QTest::newRow("chart captions") << texts("figcaption") << "Баллы | Заявки по дням";
    QTest::newRow("chart titles") << texts("svg.chart > title")
                                  << "Заявки по баллам | Заявки по дням";
    // Buckets of ten from 150 to 200, with one below 150 and one for anything else: eight bars in
    // all.
    QTest::newRow("score labels") << texts("#score-chart text.label")
                                  << "<150 | 150 | 160 | 170 | 180 | 190 | 200 | прочие";
    QTest::newRow("listings") << texts(".listing h2") << "Баны (заявок: 1) | Дубликаты (групп: 1)";
    QTest::newRow("filter box") << "document.getElementById('filter').placeholder"
                                << "Фильтр: ник, PID, клан, замечания, письмо, любое значение";
    QTest::newRow("filters") << texts(".controls label")
                             << "только с замечаниями | только из бан-листа | только дубликаты";
    QTest::newRow("column captions")
        << texts("#applications th")
        << "Дата (UTC) | Ник | PID | Клан | Возраст | Баллы | Время теста | Замечания | "
           "Бан-лист | Группа";
    QTest::newRow("group cell") << texts("#app-0 td.group") << "Г1";
    // The hex is the fingerprint of the serial Sniper and Alpha share.
    QTest::newRow("group listing") << texts("#group-1 .shared, #group-1 .banned-mark")
                                   << "Группа 1, совпадают HWID "
                                      "4e9de919e01ba54b63c610214da05425: | в бан-листе";
}

void ReportTest::pageSpeaksRussian()
{
    QFETCH(QString, script);
    QFETCH(QString, words);
    // Each data row runs on its own, so each waits for the page's script to have finished.
    QVERIFY(QTest::qWaitFor(
        [&] { return Evaluate("document.documentElement.dataset.state") == "done"; },
        kScriptTimeoutMs));
    QCOMPARE(Evaluate(script).toString(), words);
}

// Each row: the column clicked, and the rows shown after one click and after a second.
void ReportTest::sortsByAnyColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("once");
    QTest::addColumn<QString>("twice");
    // Numbers sort as numbers; rows without a value stay last either way.
    QTest::newRow("score") << "score"
                           << "2 0 1 3 4"
                           << "3 1 0 2 4";
    // The garbage row sorts first by nick, and the hostile nick, starting with "<", sorts before
    // the letters; the second click reverses the whole order.
    QTest::newRow("nick") << "nick"
                          << "4 1 2 3 0"
                          << "0 3 2 1 4";
    QTest::newRow("PID") << "pid"
                         << "4 0 1 2 3"
                         << "3 2 1 0 4";
    QTest::newRow("findings") << "findings"
                              << "0 1 2 3 4"
                              << "4 3 2 1 0";
    QTest::newRow("banned") << "banned"
                            << "1 2 3 4 0"
                            << "0 4 3 2 1";
    // The table starts sorted by date, newest first: a click turns it.
    QTest::newRow("date") << "date"
                          << "4 0 1 2 3"
                          << "3 2 1 0 4";
}

void ReportTest::sortsByAnyColumn()
{
    QFETCH(QString, column);
    QFETCH(QString, once);
    QFETCH(QString, twice);
    // Clicking a column's header is what a person does to sort by it.
    const QString click = QString("document.querySelector('th[data-key=%1]').click()").arg(column);
    Evaluate(click);
    QCOMPARE(ShownRows(), once);
    Evaluate(click);
    QCOMPARE(ShownRows(), twice);
    // After two clicks every column reports descending, date included.
    QCOMPARE(Evaluate(QString("document.querySelector('th[data-key=%1]').getAttribute('aria-sort')")
                          .arg(column))
                 .toString(),
             QStringLiteral("descending"));
    // Back to the first order: the date's first click sorts newest first.
    Evaluate(QStringLiteral("document.querySelector('th[data-key=nick]').click();"
                            "document.querySelector('th[data-key=date]').click()"));
    // Here date's click comes after nick's, so the table was not sorted by date and the click
    // gives newest first, unlike the date row above.
    QCOMPARE(ShownRows(), QStringLiteral("3 2 1 0 4"));
}

// Each row: the text typed and the box ticked, and the rows left, newest first.
void ReportTest::filtersByTypedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("rows");
    // Case is ignored: SNIP finds Sniper.
    QTest::newRow("nick, any case") << "SNIP"
                                    << ""
                                    << "0";
    QTest::newRow("PID") << "61616"
                         << ""
                         << "2";
    QTest::newRow("hostile text") << "onerror"
                                  << ""
                                  << "1";
    // Matches the city FilledRecord gives all four applications, but not the garbage file, which
    // has no record.
    QTest::newRow("a value of the record") << "москва"
                                           << ""
                                           << "3 2 1 0";
    QTest::newRow("a finding") << "не соответствует"
                               << ""
                               << "3";
    QTest::newRow("the file name") << "garbage"
                                   << ""
                                   << "4";
    QTest::newRow("nothing") << "zzz"
                             << ""
                             << "";
    // Only Sniper matches the ban list.
    QTest::newRow("banned only") << ""
                                 << "only-banned"
                                 << "0";
    // The two rows of the duplicate group, newest first.
    QTest::newRow("applied more than once") << ""
                                            << "only-twice"
                                            << "2 0";
    // Text and box together: only Bravo both matches "bravo" and has a finding.
    QTest::newRow("with findings, and text") << "bravo"
                                             << "only-findings"
                                             << "3";
}

void ReportTest::filtersByTypedText()
{
    QFETCH(QString, text);
    QFETCH(QString, box);
    QFETCH(QString, rows);
    // Typed as a person types, through the input event the page listens to.
    const auto filter = [&](const QString& typed, bool ticked) {
        // The text and the box's id are pasted into the script between single quotes, so they must
        // hold no quote or backslash. Each of the three boxes is ticked only when its id matches
        // the given one, so an empty box leaves all three unticked.
        Evaluate(QString("{ const box = document.getElementById('filter'); box.value = '%1';"
                         "box.dispatchEvent(new Event('input'));"
                         "for (const id of ['only-banned', 'only-twice', 'only-findings']) {"
                         "  const tick = document.getElementById(id);"
                         "  tick.checked = %2 && id === '%3';"
                         "  tick.dispatchEvent(new Event('change')); } }")
                     .arg(typed, ticked ? "true" : "false", box));
    };
    // Passing true ticks nothing when the row names no box.
    filter(text, true);
    QCOMPARE(ShownRows(), rows);
    // Clears the text and unticks every box, so the next row and the next slots start from the
    // full table.
    filter({}, false);
    QCOMPARE(ShownRows(), QStringLiteral("3 2 1 0 4"));
}

void ReportTest::hostileTextStaysText()
{
    QCOMPARE(CellText(1, "nick"), kHostileNick);
    QCOMPARE(CellText(1, "clan"), kHostileClan);
    // Going to the row's anchor opens its detail, whose title must also show the nick as text.
    Evaluate("location.hash = 'app-1'");
    QVERIFY(QTest::qWaitFor(
        [&] {
            return Evaluate("document.getElementById('detail-title').textContent") == kHostileNick;
        },
        kScriptTimeoutMs));
    // No element came from the data: no picture, no script but the page's own and its data's.
    QCOMPARE(Evaluate("document.images.length").toInt(), 0);
    // Scripts holding data are of type application/json; exactly one other script, the page's own,
    // may exist.
    QCOMPARE(Evaluate("Array.from(document.scripts).filter(s => s.type !== 'application/json')"
                      ".length")
                 .toInt(),
             1);
    // Only the summary and the ban marks use <b>; one more would mean the ban comment's <b> was
    // parsed.
    QCOMPARE(Evaluate("document.querySelectorAll('b').length - "
                      "document.querySelectorAll('.summary b, b.banned-mark').length")
                 .toInt(),
             0);
    QCOMPARE(page_.alerts, QStringList());
}

void ReportTest::pictureIsDrawn()
{
    // Scores: <150, 150 ... 200, other; the four applications with a text.
    QCOMPARE(Evaluate("Array.from(document.querySelectorAll('#score-chart rect.bar'), "
                      "bar => bar.dataset.count).join(' ')")
                 .toString(),
             QStringLiteral("0 1 1 0 0 1 1 0"));
    // Checks the drawn heights as well as the counts: more than 20 pixels for a bar of one, less
    // for an empty bar.
    QCOMPARE(Evaluate("Array.from(document.querySelectorAll('#score-chart rect.bar'), "
                      "bar => bar.getBoundingClientRect().height > 20 ? 'drawn' : 'flat')"
                      ".join(' ')")
                 .toString(),
             QStringLiteral("flat drawn drawn flat flat drawn drawn flat"));
    // A bar for each day from 28 February to 4 March 2026.
    QCOMPARE(Evaluate("Array.from(document.querySelectorAll('#day-chart rect.bar'), "
                      "bar => bar.dataset.count).join(' ')")
                 .toString(),
             QStringLiteral("1 1 1 1 1"));
    // The first label is the earliest day, that of the garbage file.
    QCOMPARE(Evaluate("document.querySelector('#day-chart text.label').textContent").toString(),
             QStringLiteral("2026-02-28"));
}

void ReportTest::applicationOpensToItsRecordAndFile()
{
    // Clicking a row's nick opens that application's detail.
    Evaluate("document.querySelector('#app-0 td.nick').click()");
    QVERIFY(QTest::qWaitFor(
        [&] { return Evaluate("document.getElementById('detail-title').textContent") == "Sniper"; },
        kScriptTimeoutMs));
    QCOMPARE(Evaluate("document.getElementById('detail').hidden").toBool(), false);
    // innerText rather than textContent, so the laid-out line breaks and tabs the expected strings
    // contain are there.
    const QString detail = Evaluate("document.getElementById('detail-body').innerText").toString();
    // The ban, the other member of the group with its own findings, the file's path and modified
    // time, and values of the record from FilledRecord.
    for (const QString& shown :
         {QStringLiteral("В бан-листе\nMAC 00-0A-FF-10-20-3C (second account <b>of a cheat</b>)"),
          QStringLiteral("Дубликаты: группа 1, совпадают HWID "
                         "4e9de919e01ba54b63c610214da05425\n2026-03-03 09:30 \u2014 Alpha (PID "
                         "61616)\nЗамечаний нет\n"),
          QStringLiteral("Файл\nФайл\n") + files_[0] + "\nИзменён\n2026-03-01 09:30 UTC",
          QStringLiteral("[Personal]"), QStringLiteral("City\tМосква"),
          QStringLiteral("[Comment]\n0\tПривет"), QStringLiteral("TestTime\t75")}) {
        QVERIFY2(detail.contains(shown), qPrintable(shown + " not in " + detail));
    }
}

void ReportTest::duplicatesAndBansLinkToEachOther()
{
    // Sniper and Alpha share a machine: the row links to its group, the group to both rows.
    QCOMPARE(
        Evaluate("document.querySelector('#app-0 td.group a').getAttribute('href')").toString(),
        QStringLiteral("#group-1"));
    // The group lists its members newest first: Alpha, then Sniper.
    QCOMPARE(Evaluate("Array.from(document.querySelectorAll('#group-1 a'), "
                      "a => a.getAttribute('href')).join(' ')")
                 .toString(),
             QStringLiteral("#app-2 #app-0"));
    QCOMPARE(Evaluate("Array.from(document.querySelectorAll('#banned a'), "
                      "a => a.getAttribute('href')).join(' ')")
                 .toString(),
             QStringLiteral("#app-0"));
    // Sniper's row is marked banned and a duplicate, and not unreadable.
    QCOMPARE(Evaluate("['banned', 'twice', 'unread'].filter(c => "
                      "document.querySelector('#app-0').classList.contains(c)).join(' ')")
                 .toString(),
             QStringLiteral("banned twice"));
    // Following the group's link to Alpha opens Alpha.
    Evaluate("document.querySelector('#group-1 a').click()");
    QVERIFY(QTest::qWaitFor(
        [&] { return Evaluate("document.getElementById('detail-title').textContent") == "Alpha"; },
        kScriptTimeoutMs));
}

void ReportTest::policyAdmitsOnlyTheReportsOwnScript()
{
    const QString policy =
        Evaluate("document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
            .toString();
    // Nothing is allowed by default; script and style are allowed only by one hash each. A SHA-256
    // digest is 32 bytes, which base64 writes as 44 characters.
    QVERIFY2(QRegularExpression("^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/=]{44}'; "
                                "style-src 'sha256-[A-Za-z0-9+/=]{44}'; base-uri 'none'; "
                                "form-action 'none'$")
                 .match(policy)
                 .hasMatch(),
             qPrintable(policy));
    // The page's own script and style passed the policy: nothing was refused.
    QCOMPARE(page_.console.filter(QStringLiteral("Refused")), QStringList());
    // Every link stays inside the page.
    QCOMPARE(Evaluate("Array.from(document.querySelectorAll('[href], [src]')).filter(e => "
                      "!(e.getAttribute('href') || '').startsWith('#')).length")
                 .toInt(),
             0);
    // A script that finds its way into the page does not run.
    QCOMPARE(Evaluate("{ const s = document.createElement('script');"
                      "s.textContent = 'document.body.dataset.ran = 1';"
                      "document.body.appendChild(s); } document.body.dataset.ran || 'refused'",
                      QWebEngineScript::MainWorld)
                 .toString(),
             QStringLiteral("refused"));
}

// Each failed run leaves no report, nor any part of one.
void ReportTest::failedRunLeavesNoReport()
{
    const QString folder = dir_.filePath(QStringLiteral("reports"));
    // A folder named like the report, so writing the report there must fail; the other target's
    // parent folder does not exist.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/taken.html")));
    for (const QString& report : {folder + QStringLiteral("/missing/report.html"),
                                  folder + QStringLiteral("/taken.html")}) {
        // One file only, and no ban list, so a run that can write its report exits 0.
        const Outcome outcome = RunReader(QStringList{"--html", report} + files_.mid(0, 1));
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.err.startsWith("tarvelin-read: " + report.toUtf8() +
                                        ": the report cannot be written: "),
                 outcome.err);
        // After each failure the folder holds only the folder made above: no temporary or partial
        // file, hidden ones included.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("taken.html")});
    }
    // A run that succeeds leaves the report alone beside nothing else, private to its owner.
    const Outcome outcome =
        RunReader(QStringList{"--html", folder + QStringLiteral("/ok.html")} + files_.mid(0, 1));
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("ok.html"), QStringLiteral("taken.html")}));
    QFile report(folder + QStringLiteral("/ok.html"));
    // Neither the group nor others may read the report.
    QCOMPARE(report.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    // The file holds a whole page, from the doctype to the closing tag.
    QVERIFY(bytes.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(bytes.endsWith("</html>\n"));
}

// The four applications as a mail client keeps them: the server took them in on 1, 3, 5 and
// 8 March (the topmost Received), the client stored them all on 9 March (its "From - " lines).
void ReportTest::clientKeptMailboxShowsTheDaysOfArrival()
{
    QByteArray mbox;
    const int days[] = {1, 3, 5, 8};
    for (int i = 0; i < 4; ++i) {
        // The day the server took the message in; the Received header is 3 seconds after Date.
        const QDateTime sent(QDate(2026, 3, days[i]), QTime(9, 30), Qt::UTC);
        // The attachment is the same enciphered application file as in initTestCase, in base64.
        const QByteArray encoded = FileOf(kApplicants[i]).toBase64();
        mbox += "From - Mon Mar  9 18:00:00 2026\nReceived: from mx.velmora.example by "
                "mail.velmora.example; " +
                sent.addSecs(3).toString(Qt::RFC2822Date).toLatin1() +
                "\nDate: " + sent.toString(Qt::RFC2822Date).toLatin1() +
                "\nFrom: Tarvelin <tarvelin@velmora.example>\nMessage-ID: <" +
                QByteArray::number(i) +
                "@velmora.example>\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
                "boundary=\"b\"\n\n--b\nContent-Type: application/octet-stream\n"
                "Content-Disposition: attachment; filename=\"" +
                QByteArray::number(i) + ".bf2\"\nContent-Transfer-Encoding: base64\n\n";
        // Base64 in lines of 76 characters, the longest MIME allows.
        for (qsizetype at = 0; at < encoded.size(); at += 76) {
            mbox += encoded.mid(at, 76) + "\n";
        }
        // The closing boundary ends the message's only part.
        mbox += "--b--\n\n";
    }
    const QString mailbox = dir_.filePath(QStringLiteral("client.mbox"));
    WriteAll(mailbox, mbox);
    const QString report = dir_.filePath(QStringLiteral("client.html"));
    QCOMPARE(RunReader({"--html", report, "--mbox", mailbox}).exitCode, 1); // Bravo's forged HWID

    // A page of its own, so the shared report stays loaded in page_.
    QWebEnginePage page;
    bool loaded = false;
    connect(&page, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = ok; });
    page.load(QUrl::fromLocalFile(report));
    QVERIFY(QTest::qWaitFor([&] { return loaded; }, kLoadTimeoutMs));
    // A bar for each day from 1 to 8 March.
    QCOMPARE(Evaluate(page, "Array.from(document.querySelectorAll('#day-chart rect.bar'), "
                            "bar => bar.dataset.count).join(' ')")
                 .toString(),
             QStringLiteral("1 0 1 0 1 0 0 1"));
    // The chart starts at the first day of arrival.
    QCOMPARE(
        Evaluate(page, "document.querySelector('#day-chart text.label').textContent").toString(),
        QStringLiteral("2026-03-01"));
}

int main(int argc, char** argv)
{
    // Chromium's sandbox cannot start as root, which is how the test machines run.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        // Only when unset, so a value the caller chose is kept.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // QWebEngineView is a widget, so a QApplication is needed rather than a GUI-less one.
    QApplication app(argc, argv);
    ReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_report.moc"
