/*
 * Tests WholeYearsSince and JudgeQuestionnaire. The rows show that years are whole 365-day blocks
 * of the day count, truncated toward zero for dates ahead of today. JudgeQuestionnaire turns the
 * age in years, whether the birth date was changed and whether the texts were given into one
 * AcceptOutcome.
 */
#include "wizard/agerule.h"

#include <QTest>

using namespace tarvelin;

// Lets AcceptOutcome serve as a QTest data column.
Q_DECLARE_METATYPE(tarvelin::AcceptOutcome)

class TestAgeRule : public QObject
{
    Q_OBJECT

private slots:
    void wholeYears_data();
    void wholeYears();
    void judge_data();
    void judge();
};

void TestAgeRule::wholeYears_data()
{
    QTest::addColumn<int>("daysBeforeToday");
    QTest::addColumn<int>("years");
    QTest::newRow("today") << 0 << 0;
    QTest::newRow("364") << 364 << 0;
    QTest::newRow("365") << 365 << 1;
    QTest::newRow("730") << 730 << 2;
    QTest::newRow("2189") << 2189 << 5;
    QTest::newRow("2190") << 2190 << 6;
    QTest::newRow("5474") << 5474 << 14;
    QTest::newRow("5475") << 5475 << 15;
    // 5478 days is a day short of fifteen calendar years with their leap days, yet 5478 / 365
    // still gives 15.
    QTest::newRow("15-years-less-a-day") << 5478 << 15;
    QTest::newRow("1-ahead") << -1 << 0;
    QTest::newRow("364-ahead") << -364 << 0;
    // -364 still truncates to 0; only a full 365 days ahead gives -1.
    QTest::newRow("365-ahead") << -365 << -1;
    QTest::newRow("729-ahead") << -729 << -1;
    QTest::newRow("730-ahead") << -730 << -2;
}

void TestAgeRule::wholeYears()
{
    QFETCH(int, daysBeforeToday);
    QFETCH(int, years);
    // Across leap years and month ends alike: only the day count matters.
    for (const QDate today : {QDate(2024, 2, 29), QDate(2010, 1, 1), QDate(1999, 12, 31)}) {
        // A positive count gives a birth date in the past, a negative one a date after today.
        QCOMPARE(WholeYearsSince(today.addDays(-daysBeforeToday), today), years);
    }
}

void TestAgeRule::judge_data()
{
    QTest::addColumn<int>("years");
    QTest::addColumn<bool>("dateChanged");
    QTest::addColumn<bool>("textsGiven");
    QTest::addColumn<AcceptOutcome>("outcome");

    // 15 years or more with the texts given proceeds; at 15 with texts missing the missing fields
    // are reported.
    QTest::newRow("15-filled") << 15 << true << true << AcceptOutcome::Proceed;
    QTest::newRow("40-filled") << 40 << true << true << AcceptOutcome::Proceed;
    QTest::newRow("15-missing") << 15 << true << false << AcceptOutcome::RequiredFieldsMissing;
    QTest::newRow("14") << 14 << true << true << AcceptOutcome::AgeRefused;
    QTest::newRow("14-missing") << 14 << true << false << AcceptOutcome::AgeRefused;
    QTest::newRow("6") << 6 << true << true << AcceptOutcome::AgeRefused;
    // At 5 years or below a changed date counts as implausible even without texts, while an
    // untouched date counts as a missing field.
    QTest::newRow("5-changed") << 5 << true << true << AcceptOutcome::ImplausibleBirthDate;
    QTest::newRow("5-untouched") << 5 << false << true << AcceptOutcome::RequiredFieldsMissing;
    QTest::newRow("0-untouched") << 0 << false << true << AcceptOutcome::RequiredFieldsMissing;
    QTest::newRow("0-changed") << 0 << true << true << AcceptOutcome::ImplausibleBirthDate;
    QTest::newRow("negative-changed") << -3 << true << false << AcceptOutcome::ImplausibleBirthDate;
}

void TestAgeRule::judge()
{
    QFETCH(int, years);
    QFETCH(bool, dateChanged);
    QFETCH(bool, textsGiven);
    QFETCH(AcceptOutcome, outcome);
    QCOMPARE(JudgeQuestionnaire(years, dateChanged, textsGiven), outcome);
}

QTEST_APPLESS_MAIN(TestAgeRule)
#include "tst_agerule.moc"
