/*
 * Checks that GatherApplicationRecord copies the questionnaire page's widgets, fixed application
 * values, derived dates and machine readings into the wizard state's record. init gives each test
 * a fresh panel, state, fake flow and page. The test fills widgets found by object name, gathers,
 * then reads state->record. The default locale stays Russian for the whole run, which fixes the
 * date format the expected strings use. The install-date rows switch it only around a single call.
 */
#include "fakeflow.h"
#include "sysinfo/fingerprint.h"
#include "sysinfo/machineinfo.h"
#include "wizard/commentmemo.h"
#include "wizard/gather.h"
#include "wizard/questionnairepage.h"
#include "wizard/wizardstate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace tarvelin;

namespace {

// Turns the record's UTF-16 fields into QString so QCOMPARE can compare and print them.
QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

class TestGather : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutTimeZone_data();
    void withoutTimeZone();
    void installDateInTheUsersFormats_data();
    void installDateInTheUsersFormats();

    void constantsAndDates();
    void textsAsTheyStand();
    void machineValues();
    void commentLinesAsLastGathered();
    void licenseIsLeftAlone();

private:
    // Looks up a descendant of the panel by object name and type; a null result means no child of
    // that type carries that name.
    template <typename T> T* Find(const char* name) const
    {
        return panel->findChild<T*>(QString::fromUtf8(name));
    }

    // init recreates these for every test function and cleanup releases them, so no widget text or
    // record value carries over between tests.
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<WizardState> state;
    std::unique_ptr<FakeFlow> flow;
    std::unique_ptr<QuestionnairePage> page;
};

void TestGather::initTestCase()
{
    // Set once for the run so the dd.MM.yyyy expectations below hold whatever the machine's own
    // locale is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestGather::init()
{
    panel = std::make_unique<QWidget>();
    panel->resize(1010, 743);
    state = std::make_unique<WizardState>();
    flow = std::make_unique<FakeFlow>();
    page = std::make_unique<QuestionnairePage>(panel.get(), *state, *flow);
    page->ResetQuestionnaireDates();
}

// Releases in the reverse of init's order, so the page goes before the panel, state and flow it
// was constructed with.
void TestGather::cleanup()
{
    page.reset();
    flow.reset();
    state.reset();
    panel.reset();
}

// Each row pairs a time format with the same format after the zone letters are removed. A lone t
// or tttt is dropped together with the blank that separates it, whether it ends or starts the
// format. A format without one comes back unchanged.
void TestGather::withoutTimeZone_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("russian") << "HH:mm:ss t"
                             << "HH:mm:ss";
    QTest::newRow("american") << "h:mm:ss AP t"
                              << "h:mm:ss AP";
    QTest::newRow("long-zone-name") << "HH:mm:ss tttt"
                                    << "HH:mm:ss";
    QTest::newRow("no-zone") << "H:mm:ss"
                             << "H:mm:ss";
    QTest::newRow("zone-first") << "t HH:mm:ss"
                                << "HH:mm:ss";
}

void TestGather::withoutTimeZone()
{
    QFETCH(QString, format);
    QFETCH(QString, stripped);
    QCOMPARE(WithoutTimeZone(format), stripped);
}

void TestGather::installDateInTheUsersFormats_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // 1234567890 seconds is 23:31:30 on 13 February 2009 in UTC, and the expected texts show that
    // instant. Zero seconds falls at midnight, and the expected Russian text is the date alone.
    QTest::newRow("ru-with-time") << russian << qint64(1234567890) << "13.02.2009 23:31:30";
    QTest::newRow("ru-midnight") << russian << qint64(0) << "01.01.1970";
    QTest::newRow("us-with-time") << american << qint64(1234567890) << "2/13/09 11:31:30 PM";
}

void TestGather::installDateInTheUsersFormats()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    const auto formatted = FormatInstallDate(seconds, UserInstallDateFormat());
    // The default is put back before the checks, since a failing QVERIFY or QCOMPARE returns at
    // once and would otherwise leave the other locale for later tests.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QVERIFY(formatted.has_value());
    QCOMPARE(QString::fromStdString(*formatted), text);
}

void TestGather::constantsAndDates()
{
    const QDate today = QDate::currentDate();
    // 5475 days is 15 times 365, so AgeYears is expected to be 15; 730 days before today likewise
    // gives GameOnceYears 2.
    Find<QDateEdit>("AgeP")->setDate(today.addDays(-5475));
    Find<QDateEdit>("OnceDateP")->setDate(today.addDays(-730));
    // testClock is expected to reach the record unchanged as TestTime.
    state->testClock = 75;

    GatherApplicationRecord(*state, *page);

    const ApplicationRecord& record = state->record;
    QCOMPARE(Q(record.AppName), QStringLiteral("Tarvelin"));
    QCOMPARE(Q(record.AppVer), QStringLiteral("1.01"));
    QCOMPARE(Q(record.RegType), QStringLiteral("Personal"));
    // RegDate is the day of gathering, in the same dd.MM.yyyy form as the other dates.
    QCOMPARE(Q(record.RegDate), today.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(Q(record.AgeDate), today.addDays(-5475).toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(Q(record.AgeYears), QStringLiteral("15"));
    QCOMPARE(Q(record.GameOnceDate), today.addDays(-730).toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(Q(record.GameOnceYears), QStringLiteral("2"));
    QCOMPARE(record.TestTime, 75);

    // A first-game date a year in the future yields -1 years rather than zero, and gathering again
    // overwrites the earlier value.
    Find<QDateEdit>("OnceDateP")->setDate(today.addDays(365));
    GatherApplicationRecord(*state, *page);
    QCOMPARE(Q(state->record.GameOnceYears), QStringLiteral("-1"));
}

void TestGather::textsAsTheyStand()
{
    // Each text carries leading, trailing or inner blanks, or Cyrillic letters, and the record is
    // expected to hold them exactly, with no trimming.
    const QList<std::pair<const char*, QString>> edits{
        {"PrefixEd", " [V] "}, {"gNickEd", " Nick "},  {"ClanEd", "Clan  "},
        {"PIDEd", "123"},      {"fNickEd", "  forum"}, {"AliasEd", "Позывной"},
        {"NameEd", " Иван "},  {"CityEd", "Тверь "},   {"EmailEd", "a@b.example"},
        {"ICQEd", "12 34"},
    };
    for (const auto& [name, text] : edits) {
        Find<QLineEdit>(name)->setText(text);
    }
    Find<QComboBox>("OSEd")->setEditText(QStringLiteral("Debian (wine) "));
    // Index 0 of the OS version box is expected to reach the record as Beta.
    Find<QComboBox>("OSVerEd")->setCurrentIndex(0);
    Find<QComboBox>("GamerLevel")->setEditText(QStringLiteral("Генерал"));

    GatherApplicationRecord(*state, *page);

    const ApplicationRecord& record = state->record;
    QCOMPARE(Q(record.Prefix), QStringLiteral(" [V] "));
    QCOMPARE(Q(record.Nick), QStringLiteral(" Nick "));
    QCOMPARE(Q(record.Clan), QStringLiteral("Clan  "));
    QCOMPARE(Q(record.PID), QStringLiteral("123"));
    QCOMPARE(Q(record.ForumNick), QStringLiteral("  forum"));
    QCOMPARE(Q(record.vAlias), QStringLiteral("Позывной"));
    QCOMPARE(Q(record.Name), QStringLiteral(" Иван "));
    QCOMPARE(Q(record.City), QStringLiteral("Тверь "));
    QCOMPARE(Q(record.Email), QStringLiteral("a@b.example"));
    QCOMPARE(Q(record.ICQ), QStringLiteral("12 34"));
    QCOMPARE(Q(record.OSName), QStringLiteral("Debian (wine) "));
    QCOMPARE(Q(record.OSVer), QStringLiteral("Beta"));
    QCOMPARE(Q(record.GamerLevel), QStringLiteral("Генерал"));
}

void TestGather::machineValues()
{
    // Detected values are compared with direct calls into sysinfo, so the record must hold what
    // those functions return now.
    GatherApplicationRecord(*state, *page);
    const ApplicationRecord& record = state->record;
    QCOMPARE(Q(record.DetectOSName), QString::fromStdString(GetOSProductName()));
    QCOMPARE(Q(record.DetectOSVer), QString::fromStdString(GetOSServicePack()));
    QCOMPARE(Q(record.DetectOSBuild), QString::fromStdString(GetOSBuildNumber()));
    QCOMPARE(Q(record.DetectOSDate),
             QString::fromStdString(GetOSInstallDate(UserInstallDateFormat())));
    QCOMPARE(Q(record.MAC), QString::fromStdString(GetAdapterAddress()));
    // HDDSN must be exactly eight upper-case hexadecimal digits, and HWID must be the fingerprint
    // computed from that serial.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(Q(record.HDDSN)).hasMatch());
    QCOMPARE(Q(record.HWID), QString::fromStdString(ComputeFingerprint(record.HDDSN)));
    // Checked as non-empty so the equality checks above cannot pass on two empty strings.
    for (const std::u16string* value : {&record.DetectOSName, &record.DetectOSVer,
                                        &record.DetectOSBuild, &record.DetectOSDate, &record.MAC}) {
        QVERIFY(!value->empty());
    }
}

void TestGather::commentLinesAsLastGathered()
{
    auto* memo = Find<CommentMemo>("Comment");
    // Five lines with an empty second one: the empty line is kept as an empty entry at index 1.
    memo->setPlainText(QStringLiteral("one\n\nthree\nfour\nfive"));
    GatherApplicationRecord(*state, *page);
    QCOMPARE(state->record.Comment.size(), 5U);
    QCOMPARE(Q(state->record.Comment.at(1)), QString());
    QCOMPARE(Q(state->record.Comment.at(2)), QStringLiteral("three"));

    // A trailing newline adds no empty last entry, and this gather replaces the earlier five lines
    // rather than adding to them.
    memo->setPlainText(QStringLiteral("a\nb\n"));
    GatherApplicationRecord(*state, *page);
    QCOMPARE(state->record.Comment, (std::vector<std::u16string>{u"a", u"b"}));

    // An empty memo gives an empty vector, not one empty line.
    memo->clear();
    GatherApplicationRecord(*state, *page);
    QVERIFY(state->record.Comment.empty());
}

void TestGather::licenseIsLeftAlone()
{
    // License is set before gathering and must survive it, so gathering does not write that field.
    state->record.License = u"kept";
    GatherApplicationRecord(*state, *page);
    QCOMPARE(Q(state->record.License), QStringLiteral("kept"));
}

QTEST_MAIN(TestGather)
#include "tst_gather.moc"
