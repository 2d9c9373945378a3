// The report's page as text, without a browser: its template filled in, and the duplicate groups
// it is given.
#include "reader/checks/duplicates.h"
#include "reader/output/report/report.h"

#include <QTest>

using namespace tarvelin;

namespace {

// Applications read in this order, each a second newer than the one before, that share nothing
// but what their PIDs may share.
std::vector<Listing> ListingsOf(const QStringList& pids)
{
    std::vector<Listing> listings;
    for (qsizetype i = 0; i < pids.size(); ++i) {
        Listing listing;
        listing.origin.time = 1772694489 + i;
        listing.nick = "Player";
        listing.identity = {pids[i].toStdString(), "Unknown", "", ""};
        listings.push_back(listing);
    }
    return listings;
}

std::string PageOf(const std::vector<Listing>& listings)
{
    std::vector<ReportEntry> entries(listings.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].time = listings[i].origin.time;
        entries[i].row = "{\"i\":" + std::to_string(i) + "}";
    }
    std::string page;
    WriteReportPage(entries, listings, false, 0, [&](std::string_view piece) { page += piece; });
    return page;
}

// The groups in the page's data, as JSON.
QString GroupsIn(const std::string& page)
{
    const std::string_view start = "\"groups\":";
    const std::size_t from = page.find(start);
    const std::size_t to = page.find(",\"count\":", from);
    if (from == std::string::npos || to == std::string::npos) {
        return QStringLiteral("<no groups>");
    }
    return QString::fromStdString(page.substr(from + start.size(), to - from - start.size()));
}

} // namespace

class ReportPageTest : public QObject
{
    Q_OBJECT

private slots:
    void fillsTheTemplate_data();
    void fillsTheTemplate();
    void groupsPidsAsNumbers_data();
    void groupsPidsAsNumbers();
};

// Each row: a template, and the page made of it with the parts "policy" and "rows".
void ReportPageTest::fillsTheTemplate_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("filled");
    QTest::newRow("known names") << "<p>{{policy}}</p>{{rows}}{{rows}}"
                                 << "<p>POLICY</p>ROWSROWS";
    QTest::newRow("an unknown name") << "a {{nothing}} b {{rows}}"
                                     << "a {{nothing}} b ROWS";
    QTest::newRow("braces never closed") << "a {{rows b"
                                         << "a {{rows b";
    QTest::newRow("braces at the end") << "{{rows}} {{"
                                       << "ROWS {{";
    QTest::newRow("a third brace") << "{{{rows}}}"
                                   << "{ROWS}";
    QTest::newRow("stray braces before a name") << "{{ {{policy}}"
                                                << "{{ POLICY";
    QTest::newRow("closing braces alone") << "}} {{rows}}"
                                          << "}} ROWS";
}

void ReportPageTest::fillsTheTemplate()
{
    QFETCH(QString, page);
    QFETCH(QString, filled);
    std::string out;
    const PageWriter write = [&](std::string_view piece) {
        out += piece;
    };
    WriteFilled(page.toStdString(),
                {{"policy",
                  [&] {
                      write("POLICY");
                  }},
                 {"rows",
                  [&] {
                      write("ROWS");
                  }}},
                write);
    QCOMPARE(QString::fromStdString(out), filled);
}

void ReportPageTest::groupsPidsAsNumbers_data()
{
    QTest::addColumn<QStringList>("pids");
    QTest::addColumn<QString>("groups");
    // A group names what its members share as its newest member typed it.
    QTest::newRow("a leading zero") << QStringList{"43215", "043215", "50505"}
                                    << R"([{"shared":["PID 043215"],"members":[1,0]}])";
    QTest::newRow("beyond 64 bits")
        << QStringList{"0098765432109876543210987654321", "98765432109876543210987654321"}
        << R"([{"shared":["PID 98765432109876543210987654321"],"members":[1,0]}])";
    QTest::newRow("a digit more") << QStringList{"43215", "432150"} << "[]";
}

void ReportPageTest::groupsPidsAsNumbers()
{
    QFETCH(QStringList, pids);
    QFETCH(QString, groups);
    QCOMPARE(GroupsIn(PageOf(ListingsOf(pids))), groups);
}

QTEST_GUILESS_MAIN(ReportPageTest)
#include "test_reportpage.moc"
