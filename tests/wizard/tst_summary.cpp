/*
 * Tests how the wizard's summary of an ApplicationRecord is turned into text and laid out.
 * SummaryValues maps a record to twenty display strings in row order. BuildInfoBox creates a
 * hidden group box of caption and value label pairs. ShowApplicationSummary writes the strings
 * into that box and makes it visible. kRows lists the label names in the same order as
 * SummaryValues, so position i in each refers to the same row; for example, 18 is the operating
 * system row and 19 is the version row.
 */
#include "application/record.h"
#include "wizard/summary.h"
#include "wizard/widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace tarvelin;

namespace {

// Text expected in place of any entered field that is empty.
const QString kNotGiven = QStringLiteral("Не указано");

// Describes one summary row: the object name of its caption label, the caption text that label
// must carry, and the object name of the value label beside it.
struct RowSpec
{
    const char* caption;
    // Kept as UTF-8 bytes and converted with fromUtf8 where it is compared, because the captions
    // contain Cyrillic.
    const char* captionText;
    const char* value;
};

// Rows are listed top to bottom. The position of an entry drives the expected vertical place (24 +
// 24 * row). It also drives the colour band: entries 1 to 3 are red, 4 to 9 (the starred captions)
// are kMaroon, and the rest use the default colour.
const RowSpec kRows[] = {
    {"fCAppName", "Программа регистрации:", "ioAppName"},
    {"fCAppVer", "Версия программы:", "ioAppVer"},
    {"fCRegType", "Тип регистрации:", "ioRegType"},
    {"fCName", "*Имя:", "ioName"},
    {"fCAge", "*Дата рождения:", "ioAge"},
    {"fCNick", "*Игровой ник:", "ioNick"},
    {"fCPID", "*Profile ID:", "ioPID"},
    {"fCHWID", "*Персональный HWID:", "ioHWID"},
    {"fCRegDate", "*Дата регистрации:", "ioRegDate"},
    {"fCFNick", "Ник на форуме:", "ioFNick"},
    {"fCCity", "Город:", "ioCity"},
    {"fCAlias", "Имя в игре:", "ioAlias"},
    {"fCPrefix", "Префикс:", "ioPrefix"},
    {"fCClan", "Клан:", "ioClan"},
    {"fCGameLevel", "Уровень игры:", "ioGamerLevel"},
    {"fCOnceGame", "Игровой стаж:", "ioOnceGame"},
    {"fCEmail", "E-Mail:", "ioEmail"},
    {"fCICQ", "ICQ:", "ioICQ"},
    {"fCOSName", "Операционная система:", "ioOSName"},
    {"fCOSVer", "Версия / Service Pack:", "ioOSVer"},
};

// Fills every summary field with a distinct non-empty value, so the list of shown values can be
// checked position by position against the expected list.
ApplicationRecord FilledRecord()
{
    ApplicationRecord record;
    record.AppName = u"Tarvelin";
    record.AppVer = u"1.01";
    record.RegType = u"Personal";
    record.Name = u"Иван";
    record.AgeDate = u"01.02.1990";
    record.Nick = u"Sniper";
    record.PID = u"12345";
    record.HWID = u"4e9de919e01ba54b63c610214da05425";
    record.RegDate = u"05.06.2010";
    record.ForumNick = u"forum";
    record.City = u"Тверь";
    // The leading and trailing spaces check that values are shown exactly as entered, without
    // trimming.
    record.vAlias = u" alias ";
    record.Prefix = u"[V]";
    record.Clan = u"VELMORA";
    record.GamerLevel = u"Ветеран";
    record.GameOnceDate = u"01.01.2006";
    record.Email = u"a@b.example";
    record.ICQ = u"123456";
    record.OSName = u"Microsoft Windows XP Professional (x86)";
    record.OSVer = u"Service Pack 3";
    return record;
}

} // namespace

class TestSummary : public QObject
{
    Q_OBJECT

private slots:
    void emptyRecordShowsNotGivenEverywhere();
    void filledValuesShowUnchanged();
    void operatingSystemRow_data();
    void operatingSystemRow();
    void versionRow_data();
    void versionRow();
    void infoBoxLayout();
    void rowsLookAndColour();
    void showFillsAndShows();
};

// A default record has every field empty, so each of the rows must come out as kNotGiven.
void TestSummary::emptyRecordShowsNotGivenEverywhere()
{
    for (const QString& value : SummaryValues(ApplicationRecord())) {
        QCOMPARE(value, kNotGiven);
    }
}

void TestSummary::filledValuesShowUnchanged()
{
    // The result is copied into a QStringList so the whole sequence is compared in order against
    // the expected twenty strings.
    const auto values = SummaryValues(FilledRecord());
    const QStringList expected{"Tarvelin",
                               "1.01",
                               "Personal",
                               "Иван",
                               "01.02.1990",
                               "Sniper",
                               "12345",
                               "4e9de919e01ba54b63c610214da05425",
                               "05.06.2010",
                               "forum",
                               "Тверь",
                               " alias ",
                               "[V]",
                               "VELMORA",
                               "Ветеран",
                               "01.01.2006",
                               "a@b.example",
                               "123456",
                               "Microsoft Windows XP Professional (x86)",
                               "Service Pack 3"};
    QCOMPARE(QStringList(values.begin(), values.end()), expected);
}

// Rule for the operating system row. The entered name stands alone when nothing was detected. Any
// non-empty detected name, even "Unknown", is appended after ";   Detected: ". An empty entered
// name gives kNotGiven even when a name was detected.
void TestSummary::operatingSystemRow_data()
{
    QTest::addColumn<QString>("osName");
    QTest::addColumn<QString>("detected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("both") << "XP"
                          << "Microsoft Windows XP"
                          << "XP;   Detected: Microsoft Windows XP";
    QTest::newRow("nothing-detected") << "XP"
                                      << ""
                                      << "XP";
    QTest::newRow("unknown-is-appended") << "XP"
                                         << "Unknown"
                                         << "XP;   Detected: Unknown";
    QTest::newRow("no-entry") << ""
                              << "Microsoft Windows XP" << kNotGiven;
}

void TestSummary::operatingSystemRow()
{
    QFETCH(QString, osName);
    QFETCH(QString, detected);
    QFETCH(QString, shown);
    ApplicationRecord record;
    record.OSName = osName.toStdU16String();
    record.DetectOSName = detected.toStdU16String();
    // Index 18 is the operating system row, matching the fCOSName / ioOSName entry in kRows.
    QCOMPARE(SummaryValues(record).at(18), shown);
}

// Rule for the version row. The detected part is added only when both the detected service pack
// and the detected build are non-empty, in the form "SP3;   Detected: Service Pack 2, <build
// word>: 2600". If either is empty, the entered version stands alone. An empty entered version
// gives kNotGiven.
void TestSummary::versionRow_data()
{
    QTest::addColumn<QString>("osVer");
    QTest::addColumn<QString>("detectedVer");
    QTest::addColumn<QString>("detectedBuild");
    QTest::addColumn<QString>("shown");
    QTest::newRow("all") << "SP3"
                         << "Service Pack 2"
                         << "2600"
                         << QStringLiteral("SP3;   Detected: Service Pack 2, Сборка: 2600");
    QTest::newRow("unknown-both") << "SP3"
                                  << "Unknown"
                                  << "Unknown"
                                  << QStringLiteral("SP3;   Detected: Unknown, Сборка: Unknown");
    QTest::newRow("empty-service-pack") << "SP3"
                                        << ""
                                        << "2600"
                                        << "SP3";
    QTest::newRow("empty-build") << "SP3"
                                 << "Service Pack 2"
                                 << ""
                                 << "SP3";
    QTest::newRow("no-entry") << ""
                              << "Service Pack 2"
                              << "2600" << kNotGiven;
}

void TestSummary::versionRow()
{
    QFETCH(QString, osVer);
    QFETCH(QString, detectedVer);
    QFETCH(QString, detectedBuild);
    QFETCH(QString, shown);
    ApplicationRecord record;
    record.OSVer = osVer.toStdU16String();
    record.DetectOSVer = detectedVer.toStdU16String();
    record.DetectOSBuild = detectedBuild.toStdU16String();
    // Index 19 is the last row, the version.
    QCOMPARE(SummaryValues(record).at(19), shown);
}

void TestSummary::infoBoxLayout()
{
    QWidget finishReg;
    // The box's expected geometry below is fixed and does not depend on this parent size.
    finishReg.resize(1000, 600);
    QGroupBox* box = BuildInfoBox(&finishReg);
    QCOMPARE(box->parentWidget(), &finishReg);
    QCOMPARE(box->objectName(), QStringLiteral("InfoBox"));
    QCOMPARE(box->geometry(), QRect(8, 70, 979, 512));
    // The box starts hidden; it becomes visible only through ShowApplicationSummary, as
    // showFillsAndShows checks.
    QVERIFY(!box->isVisibleTo(&finishReg));
    QVERIFY(IsDragSurface(box));

    int row = 0;
    for (const RowSpec& layout : kRows) {
        auto* caption = box->findChild<QLabel*>(QString::fromUtf8(layout.caption));
        auto* value = box->findChild<QLabel*>(QString::fromUtf8(layout.value));
        QVERIFY2(caption && value, layout.value);
        QCOMPARE(caption->text(), QString::fromUtf8(layout.captionText));
        // Each row is 24 px tall and the first starts at 24. For example, row 2 (fCRegType) needs
        // its caption top within [72, 96).
        const int rowTop = 24 + 24 * row;
        const int captionTop = caption->mapTo(box, QPoint(0, 0)).y();
        QVERIFY(captionTop >= rowTop && captionTop < rowTop + 24);
        // The value label must start at exactly the caption's top, so each pair reads as one line.
        QCOMPARE(value->mapTo(box, QPoint(0, 0)).y(), captionTop);
        // Captions are left-aligned and values right-aligned. Values are wider than half the box,
        // so the two sit at opposite edges of the row.
        QVERIFY(value->alignment() & Qt::AlignRight);
        QVERIFY(caption->alignment() & Qt::AlignLeft);
        QVERIFY(value->width() > box->width() / 2);
        QVERIFY(IsDragSurface(value));
        QVERIFY(!IsDragSurface(caption));
        ++row;
    }
}

void TestSummary::rowsLookAndColour()
{
    QWidget finishReg;
    QGroupBox* box = BuildInfoBox(&finishReg);
    // The box's own text colour; rows past the ninth must inherit it rather than set a colour.
    const QColor windowText = box->palette().color(QPalette::WindowText);
    // Counts from 1 here, so the thresholds 3 and 9 in the colour rule match the row numbers.
    int row = 1;
    for (const RowSpec& layout : kRows) {
        // Caption and value of a row share one colour: pure red for rows 1 to 3, kMaroon for rows
        // 4 to 9, inherited for the rest.
        const QColor colour = row <= 3 ? QColor(255, 0, 0) : row <= 9 ? kMaroon : windowText;
        for (const char* name : {layout.caption, layout.value}) {
            auto* label = box->findChild<QLabel*>(QString::fromUtf8(name));
            QCOMPARE(label->palette().color(QPalette::WindowText), colour);
            QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
            // Size is set in pixels, so pixelSize rather than pointSize is checked.
            QCOMPARE(label->font().pixelSize(), 13);
            QVERIFY(label->font().bold());
        }
        ++row;
    }
}

void TestSummary::showFillsAndShows()
{
    QWidget finishReg;
    QGroupBox* box = BuildInfoBox(&finishReg);
    ApplicationRecord record = FilledRecord();
    // Blanking one field of a filled record shows that a single empty value still becomes
    // kNotGiven in the label.
    record.City.clear();
    // Adding a detected name checks that the label receives the combined operating system text, by
    // the same rule as SummaryValues.
    record.DetectOSName = u"Microsoft Windows XP";
    ShowApplicationSummary(box, record);
    QVERIFY(box->isVisibleTo(&finishReg));
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("ioName"))->text(), QStringLiteral("Иван"));
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("ioCity"))->text(), kNotGiven);
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("ioOSName"))->text(),
             QStringLiteral("Microsoft Windows XP Professional (x86);   Detected: Microsoft "
                            "Windows XP"));
}

// Generates main, which runs each private slot in order. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSummary)
#include "tst_summary.moc"
