// The report's page as text, without a browser: its template filled in, the duplicate groups it
// is given, and each kind of finding in the words of the report beside those of the listings.
#include "reader/checks/duplicates.h"
#include "reader/output/report/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tarvelin;

// Registers Finding with Qt's metatype system, which QTest::addColumn<Finding> and QFETCH(Finding,
// ...) need before a row can carry one.
Q_DECLARE_METATYPE(tarvelin::Finding)

namespace {

// Applications read in this order, each a second newer than the one before, that share nothing
// but what their PIDs may share.
std::vector<Listing> ListingsOf(const QStringList& pids)
{
    std::vector<Listing> listings;
    // Makes one listing per PID, kept in the given order, so a listing's index in the result is
    // its PID's index in pids.
    for (qsizetype i = 0; i < pids.size(); ++i) {
        Listing listing;
        // Listing i is stamped i seconds after the first, so the last PID given is the newest. The
        // expected groups below list members newest first, for example [1,0].
        listing.origin.time = 1772694489 + i;
        listing.nick = "Player";
        // The PID goes into the first identity field as typed, leading zeros included. Every other
        // field here is the same in each listing, so from one data row to the next only the PIDs
        // differ.
        listing.identity = {pids[i].toStdString(), "Unknown", "", ""};
        listings.push_back(listing);
    }
    return listings;
}

// Renders the whole page for the listings and returns it as one string, with one entry per listing
// at the same index.
std::string PageOf(const std::vector<Listing>& listings)
{
    std::vector<ReportEntry> entries(listings.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Each entry takes its listing's time and a small JSON row naming its index, for example
        // {"i":0} for the first.
        entries[i].time = listings[i].origin.time;
        entries[i].row = "{\"i\":" + std::to_string(i) + "}";
    }
    std::string page;
    // The writer may hand the page over in many pieces; appending each one in the order given
    // rebuilds the page text.
    WriteReportPage(entries, listings, false, 0, [&](std::string_view piece) { page += piece; });
    return page;
}

// The groups in the page's data, as JSON.
QString GroupsIn(const std::string& page)
{
    // Takes the text between "groups": and the next ,"count": after it. On a page holding
    // "groups":[],"count":2 the result is [].
    const std::string_view start = "\"groups\":";
    const std::size_t from = page.find(start);
    // Searching from `from` skips any earlier ,"count":. When `from` is npos, a find starting at
    // npos also gives npos, so the one check below covers both misses.
    const std::size_t to = page.find(",\"count\":", from);
    if (from == std::string::npos || to == std::string::npos) {
        // A page without groups then fails QCOMPARE with this marker shown, instead of a substring
        // cut with bad bounds.
        return QStringLiteral("<no groups>");
    }
    return QString::fromStdString(page.substr(from + start.size(), to - from - start.size()));
}

// The findings of an application's row in the page's data.
QStringList RowFindings(const Finding& finding)
{
    // Builds the entry, at index 0, for an application whose only content is this one finding in
    // the third member; every other member is left empty.
    const ReportEntry entry = ReportEntryOf({{}, {}, {finding}, {}}, 0);
    QStringList findings;
    // The row is JSON, and its "f" array holds the finding texts. Row text that is not a JSON
    // object gives an empty object and so an empty list. A non-string element adds an empty
    // string. Either way, the one-element comparison fails.
    for (const QJsonValue& text :
         QJsonDocument::fromJson(QByteArray::fromStdString(entry.row)).object()["f"].toArray()) {
        findings << text.toString();
    }
    return findings;
}

} // namespace

// Qt Test runs the slots in declaration order. A test with a _data slot runs once per row that
// slot adds, and fetches that row's columns with QFETCH.
class ReportPageTest : public QObject
{
    Q_OBJECT

private slots:
    void fillsTheTemplate_data();
    void fillsTheTemplate();
    void groupsPidsAsNumbers_data();
    void groupsPidsAsNumbers();
    void findingsSpeakRussianInTheReport_data();
    void findingsSpeakRussianInTheReport();
};

// Each row: a template, and the page made of it with the parts "policy" and "rows".
void ReportPageTest::fillsTheTemplate_data()
{
    // page is the template, and filled is the text expected once each known {{name}} is replaced
    // by what its callback writes.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("filled");
    // A name may appear more than once, and each occurrence calls its callback again, hence
    // ROWSROWS.
    QTest::newRow("known names") << "<p>{{policy}}</p>{{rows}}{{rows}}"
                                 << "<p>POLICY</p>ROWSROWS";
    // An unknown name is written back as it stands, braces included, and filling goes on after it.
    QTest::newRow("an unknown name") << "a {{nothing}} b {{rows}}"
                                     << "a {{nothing}} b ROWS";
    // Without closing braces nothing is replaced, and the text passes through unchanged.
    QTest::newRow("braces never closed") << "a {{rows b"
                                         << "a {{rows b";
    QTest::newRow("braces at the end") << "{{rows}} {{"
                                       << "ROWS {{";
    // Only the two braces on each side nearest the name delimit it; the extra brace on each side
    // is plain text.
    QTest::newRow("a third brace") << "{{{rows}}}"
                                   << "{ROWS}";
    // The first {{ is not closed before the second opens, so it stays as text and only {{policy}}
    // is replaced.
    QTest::newRow("stray braces before a name") << "{{ {{policy}}"
                                                << "{{ POLICY";
    // Closing braces without an opening pair are plain text.
    QTest::newRow("closing braces alone") << "}} {{rows}}"
                                          << "}} ROWS";
}

void ReportPageTest::fillsTheTemplate()
{
    QFETCH(QString, page);
    QFETCH(QString, filled);
    std::string out;
    // The same writer receives the template's literal text and what the callbacks write, so out
    // holds them interleaved in template order.
    const PageWriter write = [&](std::string_view piece) {
        out += piece;
    };
    // Names map to callbacks rather than to strings. Each callback writes its part through write
    // when its name is reached.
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
    // In the first row, 43215 and 043215 count as one number, so listings 0 and 1 form a group
    // while 50505 stays alone; members run newest first.
    QTest::addColumn<QString>("groups");
    // A group names what its members share as its newest member typed it.
    QTest::newRow("a leading zero") << QStringList{"43215", "043215", "50505"}
                                    << R"([{"shared":["PID 043215"],"members":[1,0]}])";
    // Leading zeros are dropped before comparing, even well past 64 bits. Both PIDs stand for the
    // same 29-digit number, and the shared text is listing 1's, the newer one.
    QTest::newRow("beyond 64 bits")
        << QStringList{"0098765432109876543210987654321", "98765432109876543210987654321"}
        << R"([{"shared":["PID 98765432109876543210987654321"],"members":[1,0]}])";
    // 43215 and 432150 are different numbers, so no PID is shared and the array is empty.
    QTest::newRow("a digit more") << QStringList{"43215", "432150"} << "[]";
}

void ReportPageTest::groupsPidsAsNumbers()
{
    QFETCH(QStringList, pids);
    QFETCH(QString, groups);
    // Only the groups text is compared, so changes elsewhere on the page do not affect this test.
    QCOMPARE(GroupsIn(PageOf(ListingsOf(pids))), groups);
}

// Each row: a finding, its words in --check, --csv and on standard error, and in the report.
void ReportPageTest::findingsSpeakRussianInTheReport_data()
{
    using namespace findingwords;
    // finding is what the reader reports. english is its text from English(), and russian is the
    // single text the report's row should show for it.
    QTest::addColumn<Finding>("finding");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("russian");
    // Finding keeps the address of words, so what is passed must outlive the test run. The details
    // fill the wording's gaps in the order given.
    const auto row = [](const char* name, const FindingWords& words,
                        std::vector<std::string> details, const QString& english,
                        const QString& russian) {
        QTest::newRow(name) << Finding{&words, std::move(details)} << english << russian;
    };
    // The Russian wording can move details: the line number goes into the sentence, and the text
    // is quoted with «».
    row("line outside the format", kLineOutsideFormat, {"7", "junk"},
        "line outside the format: line 7 \"junk\"", "строка 7 вне формата: «junk»");
    row("missing key", kMissingKey, {"[Personal] ICQ"}, "missing key: [Personal] ICQ",
        "нет ключа [Personal] ICQ");
    row("section outside the format", kSectionOutsideFormat, {"Cheat"},
        "section outside the format: [Cheat]", "раздел вне формата: [Cheat]");
    row("duplicate section", kDuplicateSection, {"Gamer"}, "duplicate section: [Gamer]",
        "раздел повторён: [Gamer]");
    row("key outside the format", kKeyOutsideFormat, {"[Gamer] Rank"},
        "key outside the format: [Gamer] Rank", "ключ вне формата: [Gamer] Rank");
    row("duplicate key", kDuplicateKey, {"[Examine] UserScore"},
        "duplicate key: [Examine] UserScore", "ключ повторён: [Examine] UserScore");
    // Two details, the key and the text that failed; both languages place the text after the key,
    // in quotes.
    row("not a whole number", kNotWholeNumber, {"TestTime", "1:15"},
        "TestTime: \"1:15\" is not a whole number", "TestTime: «1:15» — не целое число");
    // Three details: the key, the value found and the only value allowed.
    row("not the only value", kNotTheValue, {"NumOfQ", "19", "20"}, "NumOfQ: 19, not 20",
        "NumOfQ: 19 вместо 20");
    // Four details: the key, the value and the range's two ends. The report puts an en dash
    // between the ends where the listings put a hyphen.
    row("outside the range", kOutsideRange, {"UserScore", "210", "150", "200"},
        "UserScore: 210 lies outside 150-200", "UserScore: 210 вне пределов 150–200");
    row("not a multiple", kNotMultiple, {"UserScore", "155", "10"},
        "UserScore: 155 is not a multiple of 10", "UserScore: 155 не кратно 10");
    // The details are the key, the second key's name and the two date texts; RegDate is part of
    // the wording, not a detail.
    row("years that cannot be checked", kYearsUncheckable,
        {"AgeYears", "AgeDate", "soon", "01.03.2026"},
        "AgeYears: cannot be checked: AgeDate \"soon\" and RegDate \"01.03.2026\" are not dates "
        "the reader understands",
        "AgeYears: нельзя проверить — AgeDate «soon» и RegDate «01.03.2026» не читаются как даты");
    // Five details, in order: the key, the number, the date key and the two date texts.
    row("years that disagree", kYearsDisagree,
        {"AgeYears", "40", "AgeDate", "02.01.1990", "01.03.2026"},
        "AgeYears: 40 disagrees with AgeDate \"02.01.1990\" and RegDate \"01.03.2026\"",
        "AgeYears: 40 не сходится с AgeDate «02.01.1990» и RegDate «01.03.2026»");
    // Only the answer given is a detail; License and I Agree are fixed wording.
    row("licence", kLicense, {"No"}, "License: \"No\", not \"I Agree\"",
        "License: «No» вместо «I Agree»");
    // Findings without details pass an empty list, and the wording alone makes the text.
    row("empty file", kEmptyFile, {}, "incomplete text: the file is empty",
        "текст неполный: файл пуст");
    row("no final line", kNoFinalLine, {},
        "incomplete text: the final TarvelinCryKey line is missing",
        "текст неполный: нет последней строки TarvelinCryKey");
    row("no serial or fingerprint", kNoSerialOrFingerprint, {}, "HDDSN or HWID is missing",
        "нет HDDSN или HWID");
    row("forged fingerprint", kFingerprintMismatch, {}, "HWID does not match HDDSN",
        "HWID не соответствует HDDSN");
    row("no file key", kNoFileKey, {}, "EncryptionKey is missing", "нет EncryptionKey");
    row("another file key", kOtherFileKey, {}, "EncryptionKey differs from the key used",
        "EncryptionKey не совпадает с ключом чтения");
    row("banned", kBanned, {"PID 43215 (cheat)"}, "banned: PID 43215 (cheat)",
        "в бан-листе: PID 43215 (cheat)");
    row("no such file", kNoSuchFile, {}, "cannot be read: no such file", "не читается: файла нет");
    row("a directory", kDirectory, {}, "cannot be read: it is a directory",
        "не читается: это папка");
    row("not a regular file", kNotRegularFile, {}, "cannot be read: not a regular file",
        "не читается: это не обычный файл");
    row("unreadable, in the system's words", kUnreadable, {"Permission denied"},
        "cannot be read: Permission denied", "не читается: Permission denied");
    // The Russian wording moves the size into parentheses after the phrase.
    row("far too large", kFarTooLarge, {"2097152"},
        "not an application file: 2097152 bytes is far too large",
        "не файл заявки: слишком велик (байт: 2097152)");
    row("not whole blocks", kNotWholeBlocks, {"182"},
        "not an application file: the length 182 is not a multiple of 8",
        "не файл заявки: длина 182 не кратна 8");
    row("not an application text", kNotApplicationText, {},
        "not an application file, or enciphered with another key: it does not begin with "
        "[General]",
        "не файл заявки или зашифрован другим ключом: не начинается с [General]");
    row("a named pipe", kNamedPipe, {}, "cannot be read: it is a named pipe, not a regular file",
        "не читается: это именованный канал, а не обычный файл");
    row("a device", kDevice, {}, "cannot be read: it is a device, not a regular file",
        "не читается: это устройство, а не обычный файл");
    row("a socket", kSocket, {}, "cannot be read: it is a socket, not a regular file",
        "не читается: это сокет, а не обычный файл");
    row("over the limit", kOverLimit, {"1048576"}, "far too large: more than 1048576 bytes",
        "слишком велик: больше 1048576 байт");
    row("folder not listed", kUnlisted, {"Permission denied"},
        "cannot be listed: Permission denied", "не читается список файлов: Permission denied");
    row("not an mbox", kNotMbox, {}, "not an mbox file: it does not begin with a \"From \" line",
        "не файл mbox: не начинается со строки «From »");
    // Two details: the message number and the system's error text, which stays untranslated in the
    // Russian.
    row("unreadable after a message", kUnreadableAfterMessage, {"12", "Input/output error"},
        "cannot be read after message 12: Input/output error",
        "не читается после письма 12: Input/output error");
    row("mbox message unreadable", kMboxMessageUnreadable, {"13"},
        "message 13 cannot be read; the rest of the file is skipped",
        "письмо 13 не читается; остаток файла пропущен");
    row("not a Maildir", kNotMaildir, {}, "not a Maildir: it has neither cur/ nor new/",
        "не Maildir: нет ни cur/, ни new/");
    // The UID and the server's reply are the two details, and both languages quote the reply as
    // given.
    row("undelivered, gone", kUndeliveredGone, {"7", "OK Fetch completed"},
        "the IMAP server did not deliver this message (UID 7): it answered \"OK Fetch completed\" "
        "without it: the message left the folder after the reader listed it; the next run asks "
        "for it again",
        "сервер IMAP не выдал это письмо (UID 7): он ответил «OK Fetch completed» без него — "
        "письмо ушло из папки после того, как программа получила список; следующий запуск "
        "запросит его снова");
    row("undelivered, refused", kUndeliveredRefused, {"7", "NO Server error"},
        "the IMAP server did not deliver this message (UID 7): it answered \"NO Server error\"; "
        "the next run asks for it again",
        "сервер IMAP не выдал это письмо (UID 7): он ответил «NO Server error»; следующий запуск "
        "запросит его снова");
    row("undelivered, closed", kUndeliveredClosed, {"7", "BYE Shutting down"},
        "the IMAP server did not deliver this message (UID 7): it said \"BYE Shutting down\" and "
        "closed the connection; the next run asks for it again",
        "сервер IMAP не выдал это письмо (UID 7): он ответил «BYE Shutting down» и закрыл "
        "соединение; следующий запуск запросит его снова");
    row("multipart never closed", kMimeUnclosedMultipart, {},
        "broken MIME structure: a multipart without its closing boundary or without parts",
        "нарушена структура MIME: multipart без закрывающей границы или без частей");
    row("message cut short", kMimeCutShort, {}, "broken MIME structure: the message is cut short",
        "нарушена структура MIME: письмо обрезано");
    row("malformed message", kMimeMalformed, {}, "broken MIME structure: the message is malformed",
        "нарушена структура MIME: письмо искажено");
    row("invalid header name", kMimeInvalidHeaderName, {},
        "broken MIME structure: an invalid header name",
        "нарушена структура MIME: недопустимое имя заголовка");
    row("multipart without boundary", kMimeMultipartWithoutBoundary, {},
        "broken MIME structure: a multipart without a boundary",
        "нарушена структура MIME: multipart без границы");
    row("nested too deep", kMimeNestedTooDeep, {}, "broken MIME structure: parts nested too deep",
        "нарушена структура MIME: части вложены слишком глубоко");
    row("part without content", kMimePartWithoutContent, {},
        "broken MIME structure: a part without content",
        "нарушена структура MIME: часть без содержимого");
    row("no message", kMimeNoMessage, {}, "broken MIME structure: no message could be read",
        "нарушена структура MIME: не удалось прочитать ни одного письма");
    row("attached too deep", kAttachedTooDeep, {"5"},
        "messages attached inside each other more than 5 deep are not read",
        "письма, вложенные друг в друга глубже 5 уровней, не читаются");
    row("no attachment", kNoAttachment, {}, "no .bf2 attachment", "нет вложения .bf2");
    row("empty attachment", kAttachmentEmpty, {}, "the attachment has no content",
        "у вложения нет содержимого");
    row("attachment too large", kAttachmentTooLarge, {},
        "the attachment is far too large for an application file",
        "вложение слишком велико для файла заявки");
    row("attachments too large", kAttachmentsTooLarge, {},
        "not read: the message's .bf2 attachments together are far too large",
        "не прочитано: вложения .bf2 этого письма вместе слишком велики");
    row("attachment unreadable", kAttachmentUnreadable, {"Input/output error"},
        "the attachment cannot be read: Input/output error",
        "вложение не читается: Input/output error");
    row("stray base64", kBase64StrayCharacters, {},
        "the attachment's base64 holds stray characters", "в base64 вложения посторонние символы");
    row("base64 cut short", kBase64CutShort, {}, "the attachment's base64 is cut short",
        "base64 вложения обрезан");
    // Dates arrive as finished text and are written out unchanged in both languages.
    row("Date in the future", kDateInFuture, {"2100-01-01 09:00:00 UTC"},
        "Date in the future: 2100-01-01 09:00:00 UTC", "Date в будущем: 2100-01-01 09:00:00 UTC");
    // Two dates: the message's Date and the time it was received.
    row("Date far from arrival", kDateFarFromArrival,
        {"2100-01-01 09:00:00 UTC", "2026-03-06 10:00:00 UTC"},
        "Date more than a day from arrival: 2100-01-01 09:00:00 UTC, received 2026-03-06 "
        "10:00:00 UTC",
        "Date расходится с приходом больше чем на сутки: 2100-01-01 09:00:00 UTC, получено "
        "2026-03-06 10:00:00 UTC");
    row("Date after storage", kDateAfterStorage,
        {"2100-01-01 09:00:00 UTC", "2026-03-06 10:00:00 UTC"},
        "Date more than a day after the mailbox stored the message: 2100-01-01 09:00:00 UTC, "
        "stored 2026-03-06 10:00:00 UTC",
        "Date позже сохранения письма в ящике больше чем на сутки: 2100-01-01 09:00:00 UTC, "
        "сохранено 2026-03-06 10:00:00 UTC");
    // A detail is the file's text: braces in it stand for nothing.
    row("braces in a detail", kDuplicateKey, {"[Gamer] {2}"}, "duplicate key: [Gamer] {2}",
        "ключ повторён: [Gamer] {2}");
}

void ReportPageTest::findingsSpeakRussianInTheReport()
{
    QFETCH(Finding, finding);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    // The listings' wording comes from English(finding).
    QCOMPARE(QString::fromStdString(English(finding)), english);
    // The report's row must hold exactly this one Russian text and nothing more.
    QCOMPARE(RowFindings(finding), QStringList{russian});
}

// Creates a QCoreApplication without a GUI and runs every slot of ReportPageTest.
QTEST_GUILESS_MAIN(ReportPageTest)
#include "test_reportpage.moc"
