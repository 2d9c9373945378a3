// Runs the built tarvelin-read on application files that the library writes here.
#include "application/cipher.h"
#include "application/codepage.h"
#include "application/initext.h"
#include "application/settings.h"
#include "filledrecord.h"
#include "reader/sources/arrival.h"
#include "reader/sources/imap/fault.h"
#include "reader/sources/imap/mailbox.h"
#include "readerprogram.h"
#include "sysinfo/fingerprint.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

// Score passed to EncodeApplicationText for every generated record; the sound text therefore
// carries UserScore=160, which is a multiple of 10 inside 150-200, so checks of an unaltered
// record report no score finding.
constexpr std::int64_t kScore = 160;

// Key that initTestCase writes into tarvelin.ini and that PlainText and Enciphered use by default,
// so any file made with the defaults deciphers under the test's TARVELIN_CONFIG. It is eight
// 32-bit words, the form that FormatFileKey renders for the Key= setting.
const FileKey kConfiguredKey{0x11111111u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu,
                             0x01020304u, 0xA5A5A5A5u, 0x00000000u, 0xCAFEBABEu};
// Differs from kConfiguredKey; a file enciphered with it fails under the default settings with
// exit 2 and reads only when a settings file or --key names this key.
const FileKey kOtherKey{1, 2, 3, 4, 5, 6, 7, 0x89ABCDEFu};

// Result of one reader run; Run fills it once the process ends, and exitCode stays -1 when the
// process did not finish normally.
struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Encodes the record with kScore and `key`; the key is written into the text itself, which is why
// enciphering under a different key than the one encoded yields the finding "EncryptionKey differs
// from the key used". The result is windows-1251 bytes with "\r\n" line ends, as the replace calls
// in the tests assume.
QByteArray PlainText(const ApplicationRecord& record, const FileKey& key = kConfiguredKey)
{
    return QByteArray::fromStdString(EncodeApplicationText(record, kScore, key));
}

// The enciphered output's length is the plain length rounded up to a multiple of 8, which
// printsEveryTailLength asserts for every remainder.
QByteArray Enciphered(const QByteArray& plain, const FileKey& key = kConfiguredKey)
{
    return QByteArray::fromStdString(EncipherApplicationText(plain.toStdString(), key));
}

// What the reader prints for windows-1251 text: UTF-8 with "\n" line ends.
QByteArray Printed(const QByteArray& plain)
{
    // Only "\r\n" pairs become "\n"; this is meant for sound text, since a lone control character
    // would be printed by the reader as U+FFFD rather than as Printed leaves it.
    return QString::fromStdU16String(DecodeWindows1251(plain.toStdString()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .toUtf8();
}

// The record with a comment line padded until its text length is `tail` modulo 8.
ApplicationRecord RecordWithTail(int tail)
{
    // Requires a record whose Comment is non-empty, because back() is appended to; the whole
    // record is re-encoded on every pass.
    ApplicationRecord record = FilledRecord();
    // 'ж' is one byte in windows-1251, so each pass lengthens the text by exactly one and the loop
    // ends within seven passes; for example a 1003-byte text (remainder 3) with tail 5 gains two
    // letters.
    while (PlainText(record).size() % 8 != tail) {
        record.Comment.back() += u'ж';
    }
    return record;
}

QByteArray ConfigText(const FileKey& key)
{
    // Smallest settings file the reader accepts with a chosen key: only [ApplicationFile] Key=,
    // with the key formatted as the reader parses it.
    return "[ApplicationFile]\nKey=" + QByteArray::fromStdString(FormatFileKey(key)) + "\n";
}

} // namespace

// Lets ApplicationRecord travel through QVariant, which QTest data columns rely on.
Q_DECLARE_METATYPE(ApplicationRecord)

class ReaderTest : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write, the settings file and the reader's prepared files; the
    // folder and its contents go away when the test object is destroyed.
    QTemporaryDir dir_;
    // Whether the Windows build runs under Wine depends on TARVELIN_WINDOWS_READER; tests that
    // need POSIX file names or the Linux folders check underWine() and skip.
    ReaderProgram reader_{qEnvironmentVariable("TARVELIN_WINDOWS_READER")};
    // Path of the settings file written in initTestCase; Run passes it as TARVELIN_CONFIG unless a
    // test gives another.
    QString config_;
    // Counter that gives each written file its own name, file1.bf2, file2.bf2 and so on, so no
    // test overwrites another's file during the run.
    int fileCount_ = 0;

    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    // Settings files and text files go through here too and get a .bf2 name; the reader judges
    // them by content. A failed open or short write aborts the whole run with qFatal, since no
    // test can proceed without its file.
    QString WriteFile(const QByteArray& bytes)
    {
        const QString path = PathOf(QStringLiteral("file%1.bf2").arg(++fileCount_));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    QString WriteApplication(const QByteArray& plain, const FileKey& key = kConfiguredKey)
    {
        return WriteFile(Enciphered(plain, key));
    }

    // A path for each kind of bad input.
    QString BadInput(const QString& kind, const QByteArray& content)
    {
        if (kind == u"missing") {
            return PathOf(QStringLiteral("missing.bf2"));
        }
        if (kind == u"directory") {
            const QString path = PathOf(QStringLiteral("folder.bf2"));
            QDir().mkpath(path);
            return path;
        }
        return WriteFile(content);
    }

    // Starts the reader with the current environment plus TARVELIN_CONFIG set to `config`, so each
    // run reads only the settings file the test chose. Output streams are read only after the
    // process has ended.
    Outcome Run(const QStringList& arguments, const QString& config) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_CONFIG"), config);
        process.setProcessEnvironment(environment);
        reader_.start(process, arguments);
        // CTest's time-out bounds the run: the Windows reader's start under Wine on a busy machine
        // can take longer than Qt's 30 s.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
            return {-1, {}, process.errorString().toUtf8()};
        }
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Every run that names no settings file uses the one holding kConfiguredKey.
    Outcome Run(const QStringList& arguments) const { return Run(arguments, config_); }

    // True only when the error stream is a single line that begins with the program's prefix and
    // names `path`, the shape every per-file error message takes.
    static bool NamesFile(const QByteArray& err, const QString& path)
    {
        return err.startsWith("tarvelin-read: " + path.toUtf8() + ": ") && err.count('\n') == 1;
    }

private slots:
    // Order matters: the skip happens before any check so a missing Windows build skips the whole
    // class; prepare must succeed in the temporary folder before any run, and config_ must be
    // written before the first test calls Run.
    void initTestCase()
    {
        if (reader_.underWine() && !QFile::exists(reader_.file())) {
            QSKIP(qPrintable(QStringLiteral("no Windows reader at ") + reader_.file()));
        }
        QVERIFY(dir_.isValid());
        QVERIFY2(QFile::exists(reader_.file()), qPrintable(reader_.file()));
        QVERIFY(reader_.prepare(dir_.path()));
        config_ = PathOf(QStringLiteral("tarvelin.ini"));
        QFile config(config_);
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The QFile closes at the end of this function, flushing the settings file before any test
        // starts the reader.
        config.write(ConfigText(kConfiguredKey));
    }

    void printsEveryTailLength_data()
    {
        QTest::addColumn<int>("tail");
        // One row per remainder of the text length modulo 8, so every amount of padding in the
        // last cipher block is exercised.
        for (int tail = 0; tail < 8; ++tail) {
            QTest::addRow("length %% 8 = %d", tail) << tail;
        }
    }

    void printsEveryTailLength()
    {
        QFETCH(int, tail);
        const QByteArray plain = PlainText(RecordWithTail(tail));
        const QString path = WriteApplication(plain);
        // Worked example: a 1003-byte text becomes (1003 + 7) / 8 * 8 = 1008 bytes on disk; the
        // following comparison of the output with Printed(plain) shows the padding bytes are not
        // printed.
        QCOMPARE(QFileInfo(path).size(), (plain.size() + 7) / 8 * 8);
        const Outcome outcome = Run({path});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, Printed(plain));
        QCOMPARE(outcome.err, QByteArray());
    }

    void printsCyrillicAsUtf8()
    {
        const Outcome outcome = Run({WriteApplication(PlainText(FilledRecord()))});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.out.startsWith("[General]\nAppName=Tarvelin\nAppVer=1.01\n"));
        QVERIFY(outcome.out.contains("\nName=Иван Петров\n"));
        QVERIFY(outcome.out.contains("\nCity=Москва\n"));
        QVERIFY(outcome.out.contains("\n[Comment]\n0=Привет\n1=\n2=bye\n[EndOfFile]\n"));
        QVERIFY(outcome.out.endsWith("\nTarvelinCryKey=Present\n"));
        QVERIFY(!outcome.out.contains('\r'));
    }

    void printsControlCharactersAsReplacement()
    {
        // Places an escape sequence and a lone carriage return inside a value; the reader must
        // print each control character as U+FFFD while keeping the printable "[2J" that follows.
        const QByteArray crafted =
            PlainText(FilledRecord()).replace("Nick=Sniper", "Nick=a\x1b[2Jb\rc");
        const Outcome outcome = Run({WriteApplication(crafted)});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.out.contains("\nNick=a\uFFFD[2Jb\uFFFDc\n"));
    }

    void printsIncompleteTextWithExit1_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cutFile");
        // Cuts the enciphered file itself to 64 bytes, eight whole 8-byte blocks; the expected
        // output is the first 64 plain bytes, the other rows instead encipher a shortened plain
        // text.
        QTest::newRow("file cut after eight blocks") << 64 << true;
        // 101 bytes ends the plain text in the middle of a line; enciphering pads it to 104 bytes
        // on disk.
        QTest::newRow("writing stopped inside a line") << 101 << false;
        QTest::newRow("writing stopped before EndOfFile") << -1 << false;
    }

    void printsIncompleteTextWithExit1()
    {
        QFETCH(int, length);
        QFETCH(bool, cutFile);
        const QByteArray whole = PlainText(FilledRecord());
        const QByteArray plain =
            whole.left(length < 0 ? whole.indexOf("[EndOfFile]") : qsizetype(length));
        const QString path =
            cutFile ? WriteFile(Enciphered(whole).left(length)) : WriteApplication(plain);
        const Outcome outcome = Run({path});
        QCOMPARE(outcome.exitCode, 1);
        // Only the start of the output is compared: the reader must print every plain byte it has,
        // with exit 1 and one line on the error stream.
        QCOMPARE(outcome.out.left(Printed(plain).size()), Printed(plain));
        QVERIFY2(NamesFile(outcome.err, path), outcome.err);
        QVERIFY(outcome.err.contains("incomplete text: the final TarvelinCryKey line is missing"));
    }

    void checkReportsEveryProblem_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("exitCode");

        // Each row changes the filled record, or cuts its text, to produce one report; several
        // problems in one file are joined with "; " in a fixed order, incompleteness first.
        const ApplicationRecord sound = FilledRecord();
        ApplicationRecord otherMachine = sound;
        // HDDSN stays the filled record's serial, whose fingerprint is the HWID in the sound
        // record (fingerprintOfText's 0000ABCD row), so this fingerprint of another serial cannot
        // match.
        otherMachine.HWID = u"abca2e5bdbf7263509adead8a949c99b"; // the fingerprint of 1234ABCD
        ApplicationRecord noSerial = sound;
        // With no serial the stored HWID still disagrees with the fingerprint of the empty serial,
        // so the report is a mismatch, not a missing key.
        noSerial.HDDSN.clear();
        const QByteArray whole = PlainText(sound);
        const QByteArray wrongHwid = PlainText(otherMachine);

        QTest::newRow("sound") << whole << QByteArray("OK") << 0;
        QTest::newRow("blank lines between sections")
            << QByteArray(whole).replace("\r\n[", "\r\n\r\n[") << QByteArray("OK") << 0;
        QTest::newRow("HWID of another serial")
            << wrongHwid << QByteArray("HWID does not match HDDSN") << 1;
        QTest::newRow("empty HDDSN")
            << PlainText(noSerial) << QByteArray("HWID does not match HDDSN") << 1;
        QTest::newRow("EncryptionKey of another key")
            << PlainText(sound, kOtherKey) << QByteArray("EncryptionKey differs from the key used")
            << 1;
        QTest::newRow("stopped before the marker line")
            << whole.left(whole.indexOf("TarvelinCryKey"))
            << QByteArray("incomplete text: the final TarvelinCryKey line is missing") << 1;
        // Cut before [EndOfFile]: the marker line and EncryptionKey are both gone, and the HWID
        // mismatch is still reported from the lines that remain.
        QTest::newRow("every problem at once")
            << wrongHwid.left(wrongHwid.indexOf("[EndOfFile]"))
            << QByteArray("incomplete text: the final TarvelinCryKey line is missing; "
                          "HWID does not match HDDSN; EncryptionKey is missing")
            << 1;
        // The cut line "UserScore=1" is not judged: only whole lines are.
        QTest::newRow("stopped inside a value")
            << whole.left(whole.indexOf("UserScore=") + 11)
            << QByteArray("incomplete text: the final TarvelinCryKey line is missing; "
                          "EncryptionKey is missing")
            << 1;
        // Cutting before [System] also removes HDDSN and HWID, so the report says they are missing
        // rather than that they disagree.
        QTest::newRow("stopped before System")
            << whole.left(whole.indexOf("[System]"))
            << QByteArray("incomplete text: the final TarvelinCryKey line is missing; "
                          "HDDSN or HWID is missing; EncryptionKey is missing")
            << 1;
    }

    void checkReportsForgedAndDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("report");

        // The pasted header opens a second [Examine] inside [Personal]; the keys that followed ICQ
        // now fall under [Examine], so they are outside the format there and missing from
        // [Personal], and the pasted keys duplicate the real ones. Findings come grouped as
        // outside-format keys, duplicate sections, duplicate keys, missing keys, then value
        // checks, each group sorted as listed.
        QTest::newRow("section pasted into ICQ")
            << QByteArray("ICQ=\r\n")
            << QByteArray("ICQ=555\r\n[Examine]\r\nUserScore=200\r\nTestTime=\r\n")
            << QByteArray("key outside the format: [Examine] GameOnceDate; "
                          "key outside the format: [Examine] GameOnceYears; "
                          "key outside the format: [Examine] GamerLevel; "
                          "duplicate section: [Examine]; duplicate key: [Examine] TestTime; "
                          "duplicate key: [Examine] UserScore; "
                          "missing key: [Personal] GameOnceDate; "
                          "missing key: [Personal] GameOnceYears; "
                          "missing key: [Personal] GamerLevel; "
                          "TestTime: \"\" is not a whole number");
        QTest::newRow("duplicate key")
            << QByteArray("UserScore=160\r\n") << QByteArray("UserScore=160\r\nUserScore=200\r\n")
            << QByteArray("duplicate key: [Examine] UserScore");
        QTest::newRow("key outside the format")
            << QByteArray("UserScore=160\r\n") << QByteArray("UserScore=160\r\nBonus=1\r\n")
            << QByteArray("key outside the format: [Examine] Bonus");
        // Comment keys must be plain line numbers; a leading zero makes the key unknown.
        QTest::newRow("comment key that is no line number")
            << QByteArray("\r\n1=\r\n") << QByteArray("\r\n01=\r\n")
            << QByteArray("key outside the format: [Comment] 01");
        QTest::newRow("section outside the format")
            << QByteArray("[EndOfFile]") << QByteArray("[Extra]\r\nX=1\r\n[EndOfFile]")
            << QByteArray("section outside the format: [Extra]");
        QTest::newRow("line outside the format")
            << QByteArray("[General]\r\n") << QByteArray("[General]\r\n\x1b[2J\r\n")
            << QByteArray("line outside the format: line 2 \"\uFFFD[2J\"");
        // Replacing the line with nothing deletes the key altogether.
        QTest::newRow("missing key")
            << QByteArray("ICQ=\r\n") << QByteArray() << QByteArray("missing key: [Personal] ICQ");
        // The score rules: a multiple of 10, inside 150-200, and written as a plain whole number;
        // a leading plus sign is refused.
        QTest::newRow("score not a multiple of 10")
            << QByteArray("UserScore=160") << QByteArray("UserScore=155")
            << QByteArray("UserScore: 155 is not a multiple of 10");
        QTest::newRow("score above 200")
            << QByteArray("UserScore=160") << QByteArray("UserScore=210")
            << QByteArray("UserScore: 210 lies outside 150-200");
        QTest::newRow("score below the pass mark")
            << QByteArray("UserScore=160") << QByteArray("UserScore=140")
            << QByteArray("UserScore: 140 lies outside 150-200");
        QTest::newRow("score with a plus sign")
            << QByteArray("UserScore=160") << QByteArray("UserScore=+160")
            << QByteArray("UserScore: \"+160\" is not a whole number");
        // NumOfQ and ExamPassScore must hold exactly 20 and 150.
        QTest::newRow("21 questions") << QByteArray("NumOfQ=20") << QByteArray("NumOfQ=21")
                                      << QByteArray("NumOfQ: 21, not 20");
        QTest::newRow("pass mark 100")
            << QByteArray("ExamPassScore=150") << QByteArray("ExamPassScore=100")
            << QByteArray("ExamPassScore: 100, not 150");
        // TestTime must lie in 0-3600; 3601 and -1 are the first values outside on each side.
        QTest::newRow("test time above an hour")
            << QByteArray("TestTime=75") << QByteArray("TestTime=3601")
            << QByteArray("TestTime: 3601 lies outside 0-3600");
        QTest::newRow("negative test time")
            << QByteArray("TestTime=75") << QByteArray("TestTime=-1")
            << QByteArray("TestTime: -1 lies outside 0-3600");
        // AgeYears must equal the full years between AgeDate and RegDate in the filled record,
        // which is 36; both 30 and the one-year-off 37 are reported, quoting both dates.
        QTest::newRow("age that disagrees with the dates")
            << QByteArray("AgeYears=36") << QByteArray("AgeYears=30")
            << QByteArray("AgeYears: 30 disagrees with AgeDate \"01.02.1990\" and RegDate "
                          "\"12.12.2026\"");
        QTest::newRow("age one year off")
            << QByteArray("AgeYears=36") << QByteArray("AgeYears=37")
            << QByteArray("AgeYears: 37 disagrees with AgeDate \"01.02.1990\" and RegDate "
                          "\"12.12.2026\"");
        // GameOnceYears is judged the same way against GameOnceDate and RegDate, where the filled
        // record's value is 18.
        QTest::newRow("playing years that disagree")
            << QByteArray("GameOnceYears=18") << QByteArray("GameOnceYears=3")
            << QByteArray("GameOnceYears: 3 disagrees with GameOnceDate \"01.01.2008\" and "
                          "RegDate \"12.12.2026\"");
        // When a date cannot be parsed, the age is reported as uncheckable rather than as wrong.
        QTest::newRow("birth date that is no date")
            << QByteArray("AgeDate=01.02.1990") << QByteArray("AgeDate=yesterday")
            << QByteArray("AgeYears: cannot be checked: AgeDate \"yesterday\" and RegDate "
                          "\"12.12.2026\" are not dates the reader understands");
        QTest::newRow("age that is no number")
            << QByteArray("AgeYears=36") << QByteArray("AgeYears=36 years")
            << QByteArray("AgeYears: \"36 years\" is not a whole number");
        QTest::newRow("licence not agreed")
            << QByteArray("License=I Agree") << QByteArray("License=No")
            << QByteArray("License: \"No\", not \"I Agree\"");
    }

    // A file altered after writing: `from` in the sound text becomes `to`; no report means OK.
    void checkReportsForgedAndDamagedFiles()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, report);
        QByteArray plain = PlainText(FilledRecord());
        // Guards each row: a `from` that is absent would leave the text unchanged, and the row
        // would test nothing.
        QVERIFY(plain.contains(from));
        // QByteArray::replace changes every occurrence of `from`, so each `from` is chosen to
        // occur once in the sound text.
        const QString path = WriteApplication(plain.replace(from, to));
        const Outcome outcome = Run({QStringLiteral("--check"), path});
        // In --check mode each file gets exactly one line, its path then its findings.
        QCOMPARE(outcome.out, path.toUtf8() + ": " + report + "\n");
        QCOMPARE(outcome.exitCode, 1);
    }

    // The dates are in the short date format of the player's locale.
    void checkReadsTheShortDatesOfOtherLocales_data()
    {
        // Each row writes the same three dates in another locale's short format; two-digit years
        // must resolve so that the computed ages still equal the filled record's AgeYears and
        // GameOnceYears, or the check would report a disagreement instead of OK.
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("playingSince");
        QTest::addColumn<QString>("registered");
        QTest::newRow("ru_RU dd.MM.yyyy") << "01.02.1990"
                                          << "01.01.2008"
                                          << "12.12.2026";
        QTest::newRow("en_US M/d/yy") << "2/1/90"
                                      << "1/1/08"
                                      << "12/12/26";
        QTest::newRow("de_DE dd.MM.yy") << "01.02.90"
                                        << "01.01.08"
                                        << "12.12.26";
        QTest::newRow("ja_JP yyyy/MM/dd") << "1990/02/01"
                                          << "2008/01/01"
                                          << "2026/12/12";
        QTest::newRow("ko_KR yy. M. d.") << "90. 2. 1."
                                         << "08. 1. 1."
                                         << "26. 12. 12.";
        // The Bulgarian format ends in a Cyrillic letter and a dot, so the reader must accept text
        // after the year.
        QTest::newRow("bg_BG d.MM.yy 'г'.")
            << QStringLiteral("1.02.90 г.") << QStringLiteral("1.01.08 г.")
            << QStringLiteral("12.12.26 г.");
    }

    void checkReadsTheShortDatesOfOtherLocales()
    {
        QFETCH(QString, birth);
        QFETCH(QString, playingSince);
        QFETCH(QString, registered);
        ApplicationRecord record = FilledRecord();
        record.AgeDate = birth.toStdU16String();
        record.GameOnceDate = playingSince.toStdU16String();
        record.RegDate = registered.toStdU16String();
        const QString path = WriteApplication(PlainText(record));
        const Outcome outcome = Run({QStringLiteral("--check"), path});
        QCOMPARE(outcome.out, path.toUtf8() + ": OK\n");
        QCOMPARE(outcome.exitCode, 0);
    }

    // --check writes its verdicts to standard output only; the error stream stays empty even when
    // the exit status is 1.
    void checkReportsEveryProblem()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, report);
        QFETCH(int, exitCode);
        const QString path = WriteApplication(plain);
        const Outcome outcome = Run({QStringLiteral("--check"), path});
        QCOMPARE(outcome.out, path.toUtf8() + ": " + report + "\n");
        QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.err, QByteArray());
    }

    void checkReportsEachOfSeveralFiles()
    {
        // An HWID other than the fingerprint of the record's serial, giving one file with a
        // finding.
        ApplicationRecord otherMachine = FilledRecord();
        otherMachine.HWID = u"f46ddc020c0801ea05fd2b23bd69637f";
        const QString sound = WriteApplication(PlainText(FilledRecord()));
        const QString wrong = WriteApplication(PlainText(otherMachine));
        const QString missing = PathOf(QStringLiteral("missing.bf2"));
        const QString other = WriteApplication(PlainText(RecordWithTail(3)));

        // Results come in argument order, one line each; a missing file gets a "cannot be read"
        // line and the run continues to the next file.
        const Outcome mixed = Run({QStringLiteral("--check"), sound, wrong, missing, other});
        QCOMPARE(mixed.out, sound.toUtf8() + ": OK\n" + wrong.toUtf8() +
                                ": HWID does not match HDDSN\n" + missing.toUtf8() +
                                ": cannot be read: no such file\n" + other.toUtf8() + ": OK\n");
        // Any file that is not OK makes the exit status 1; the second run shows it is 0 when all
        // are OK.
        QCOMPARE(mixed.exitCode, 1);

        const Outcome allSound = Run({QStringLiteral("--check"), sound, other});
        QCOMPARE(allSound.out, sound.toUtf8() + ": OK\n" + other.toUtf8() + ": OK\n");
        QCOMPARE(allSound.exitCode, 0);
    }

    void csvListsOneRowPerFile()
    {
        ApplicationRecord quoted = FilledRecord();
        // A quote and a comma force CSV quoting: the cell is wrapped in quotes and each inner
        // quote doubled.
        quoted.Nick = u"say \"hi\"";
        quoted.Clan = u"a,b";
        // Comment lines have no CSV column, so clearing them changes nothing in the row; likewise
        // the second file's padded comment does not alter its row.
        quoted.Comment.clear();
        const QString first = WriteApplication(PlainText(quoted));
        const QString second = WriteApplication(PlainText(RecordWithTail(5)));

        const Outcome outcome = Run({QStringLiteral("--csv"), first, second});
        // Row values shared by both files, with %1 and %2 for Nick and Clan; the Findings cell is
        // empty for a sound file, and every row, header included, ends with "\r\n".
        const QByteArray values =
            "Tarvelin,1.01,Personal,12.12.2026,I Agree,"
            "%1,43215,,%2,Strelok,"
            "Иван Петров,01.02.1990,36,Москва,ivan,ivan@mail.example,,01.01.2008,18,Ветеран,"
            "00-0A-FF-10-20-3C,0000ABCD,4e9de919e01ba54b63c610214da05425,Windows XP,"
            "Service Pack 3,Microsoft Windows XP,Service Pack 3,2600,13.02.2009 23:31:30,"
            "20,75,150,160,\r\n";
        QCOMPARE(outcome.out,
                 "File,AppName,AppVer,RegType,RegDate,License,Nick,PID,Prefix,Clan,vAlias,Name,"
                 "AgeDate,AgeYears,City,ForumNick,Email,ICQ,GameOnceDate,GameOnceYears,"
                 "GamerLevel,MAC,HDDSN,HWID,OSName,OSVer,DetectOSName,DetectOSVer,"
                 "DetectOSBuild,DetectOSDate,NumOfQ,TestTime,ExamPassScore,UserScore,Findings\r\n" +
                     first.toUtf8() + "," +
                     QString::fromUtf8(values)
                         .arg(QStringLiteral("\"say \"\"hi\"\"\""), QStringLiteral("\"a,b\""))
                         .toUtf8() +
                     second.toUtf8() + "," +
                     QString::fromUtf8(values).arg(QStringLiteral("Sniper"), "VLM").toUtf8());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.err, QByteArray());
    }

    // The file name cell follows the same quoting as values: a name holding a quote and a comma is
    // wrapped and its quote doubled.
    void csvQuotesFileNames()
    {
        // Windows forbids '"' in file names, so the Windows build cannot be given this name.
        if (reader_.underWine()) {
            QSKIP("a Windows name holds no \"");
        }
        const QString path = PathOf(QStringLiteral("Petrov, \"Ivan\".bf2"));
        QVERIFY(QFile::copy(WriteApplication(PlainText(FilledRecord())), path));
        const Outcome outcome = Run({QStringLiteral("--csv"), path});
        const QByteArray quoted = "\"" + path.toUtf8().replace("\"", "\"\"") + "\",Tarvelin,";
        QVERIFY2(outcome.out.contains("\r\n" + quoted), outcome.out);
        QCOMPARE(outcome.exitCode, 0);
    }

    void csvGoesOnPastBrokenFiles()
    {
        // Three inputs: one that cannot be read, one cut before [Personal], and one sound.
        const QByteArray whole = PlainText(FilledRecord());
        const QString missing = PathOf(QStringLiteral("missing.bf2"));
        const QString cut = WriteApplication(whole.left(whole.indexOf("[Personal]")));
        const QString sound = WriteApplication(whole);

        const Outcome outcome = Run({QStringLiteral("--csv"), missing, cut, sound});
        // Splitting on '\n' leaves an empty last piece after the final "\r\n", so three rows give
        // four pieces; the unreadable file gets no row at all.
        const QList<QByteArray> rows = outcome.out.split('\n');
        QCOMPARE(rows.size(), 4); // header, the cut file, the sound file, nothing after the end
        // Keys before [Personal] fill their cells and the later ones stay empty.
        QVERIFY(rows[1].startsWith(cut.toUtf8() + ",Tarvelin,1.01,Personal,12.12.2026,I Agree,"
                                                  "Sniper,43215,,VLM,Strelok,,,,"));
        QVERIFY(rows[2].startsWith(sound.toUtf8() + ",Tarvelin,"));
        QCOMPARE(outcome.exitCode, 1);
        // Problems go to the error stream in argument order, one line per file, and make the exit
        // status 1 while the sound file still gets its row.
        QCOMPARE(outcome.err, "tarvelin-read: " + missing.toUtf8() +
                                  ": cannot be read: no such file\ntarvelin-read: " + cut.toUtf8() +
                                  ": incomplete text: the final TarvelinCryKey line is missing; "
                                  "HDDSN or HWID is missing; EncryptionKey is missing\n");
    }

    void csvNeutralisesFormulas_data()
    {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QByteArray>("cell");
        // A cell that starts with '=', '+', '-' or '@' is prefixed with an apostrophe; this one
        // also holds quotes and commas, so it is quoted after prefixing.
        QTest::newRow("equals sign")
            << "=HYPERLINK(\"http://x.example\",\"x\")"
            << QByteArray("\"'=HYPERLINK(\"\"http://x.example\"\",\"\"x\"\")\"");
        QTest::newRow("plus sign") << "+1" << QByteArray("'+1");
        QTest::newRow("minus sign") << "-2+3" << QByteArray("'-2+3");
        QTest::newRow("at sign") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        // A plain negative number keeps its minus sign, and a sign in the middle of a cell is left
        // alone.
        QTest::newRow("negative number stays") << "-5" << QByteArray("-5");
        QTest::newRow("equals sign inside") << "a=b" << QByteArray("a=b");
    }

    void csvNeutralisesFormulas()
    {
        QFETCH(QString, nick);
        QFETCH(QByteArray, cell);
        ApplicationRecord record = FilledRecord();
        record.Nick = nick.toStdU16String();
        const Outcome outcome = Run({QStringLiteral("--csv"), WriteApplication(PlainText(record))});
        // The Nick cell sits between License and PID, so surrounding it with those neighbours pins
        // the exact column.
        QVERIFY2(outcome.out.contains(",I Agree," + cell + ",43215,"), outcome.out);
        QCOMPARE(outcome.exitCode, 0);
    }

    void csvListsTheFindings()
    {
        // Two findings in one file: a score not a multiple of 10 and a deleted ICQ line.
        const QString path = WriteApplication(PlainText(FilledRecord())
                                                  .replace("UserScore=160", "UserScore=155")
                                                  .replace("ICQ=\r\n", ""));
        const Outcome outcome = Run({QStringLiteral("--csv"), path});
        const QByteArray findings =
            "missing key: [Personal] ICQ; UserScore: 155 is not a multiple of 10";
        // The findings fill the last CSV column, joined with "; ", and the same text goes to the
        // error stream as one line, with exit 1.
        QVERIFY2(outcome.out.endsWith(",20,75,150,155," + findings + "\r\n"), outcome.out);
        QCOMPARE(outcome.err, "tarvelin-read: " + path.toUtf8() + ": " + findings + "\n");
        QCOMPARE(outcome.exitCode, 1);
    }

    void hostileFileNamesCannotSteerTheTerminal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // ESC and BEL in a name, a line break that would fake a second verdict line, and a C1
        // control character; each must be shown as U+FFFD.
        QTest::newRow("title escape") << QStringLiteral("a\x1b]0;owned\x07.bf2")
                                      << QStringLiteral("a\uFFFD]0;owned\uFFFD.bf2");
        QTest::newRow("line break")
            << QStringLiteral("x.bf2: OK\ny.bf2") << QStringLiteral("x.bf2: OK\uFFFDy.bf2");
        QTest::newRow("C1 control")
            << QStringLiteral("b\u009b2J.bf2") << QStringLiteral("b\uFFFD2J.bf2");
    }

    void hostileFileNamesCannotSteerTheTerminal()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // Windows names cannot hold control characters, so the Windows build is skipped.
        if (reader_.underWine()) {
            QSKIP("a Windows name holds no control character");
        }
        const QString path = PathOf(name);
        QVERIFY(QFile::copy(WriteApplication(PlainText(FilledRecord())), path));
        const QByteArray shownPath = PathOf(shown).toUtf8();

        // Each output path is checked: the --check verdict, the CSV file cell and, after the file
        // is removed, the error message for a file that cannot be read.
        const Outcome check = Run({QStringLiteral("--check"), path});
        QCOMPARE(check.out, shownPath + ": OK\n");
        const Outcome csv = Run({QStringLiteral("--csv"), path});
        QVERIFY2(csv.out.contains("\r\n" + shownPath + ",Tarvelin,"), csv.out);
        QVERIFY(QFile::remove(path));
        const Outcome missing = Run({path});
        QCOMPARE(missing.err, "tarvelin-read: " + shownPath + ": cannot be read: no such file\n");
    }

    void readsFileNamesThatAreNotUtf8()
    {
        if (reader_.underWine()) {
            QSKIP("a Windows name is UTF-16: none is bytes outside UTF-8");
        }
        const QString sound = WriteApplication(PlainText(FilledRecord()));
        // Bytes 0xFF 0xFE: no UTF-8 at all, as a name from an old code page can be.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_CONFIG"), config_);
        process.setProcessEnvironment(environment);
        // The reader's exit status is kept in `status` so that removing the odd-named file
        // afterwards does not replace it.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("name=\"$(printf '%s/\\377\\376.bf2' \"$1\")\" && "
                                      "cp \"$2\" \"$name\" && \"$0\" --check \"$name\"; status=$?; "
                                      "rm -f \"$name\"; exit $status"),
                       reader_.file(), dir_.path(), sound});
        QVERIFY(process.waitForFinished());
        // Each of the two invalid bytes is shown as one U+FFFD.
        QCOMPARE(process.readAllStandardOutput(), dir_.path().toUtf8() + "/\uFFFD\uFFFD.bf2: OK\n");
        QCOMPARE(process.exitCode(), 0);
    }

    void fingerprintOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("fingerprint");
        // The first two rows give the HWIDs used above for the filled record's serial and for the
        // other serial.
        QTest::newRow("0000ABCD") << QStringLiteral("0000ABCD")
                                  << QByteArray("4e9de919e01ba54b63c610214da05425");
        QTest::newRow("1234ABCD") << QStringLiteral("1234ABCD")
                                  << QByteArray("abca2e5bdbf7263509adead8a949c99b");
        QTest::newRow("empty") << QString() << QByteArray("659068b9e2a68f7634641a18e4a859fa");
        // Only the first 32 UTF-16 code units count: 63 sevens give the fingerprint of 32 sevens.
        QTest::newRow("63 code units agree with their first 32")
            << QString(63, u'7')
            << QByteArray::fromStdString(ComputeFingerprint(u"7777777777777777"
                                                            u"7777777777777777"));
        QTest::newRow("Cyrillic as UTF-16")
            << QStringLiteral("Жук") << QByteArray::fromStdString(ComputeFingerprint(u"Жук"));
        // 61 units plus a surrogate pair make 63, still within the limit; the fingerprint equals
        // that of 32 'x', so the pair lies beyond the counted part.
        QTest::newRow("a surrogate pair within 63 units")
            << QString(61, u'x') + QStringLiteral("\U0001F600")
            << QByteArray::fromStdString(ComputeFingerprint(std::u16string(32, u'x')));
    }

    void fingerprintOfText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, fingerprint);
        const Outcome outcome = Run({QStringLiteral("--fingerprint"), text});
        QCOMPARE(outcome.out, fingerprint + "\n");
        QCOMPARE(outcome.exitCode, 0);
    }

    void fingerprintRefusesLongText_data()
    {
        QTest::addColumn<QString>("text");
        // Length is counted in UTF-16 code units: 64 sevens, or 62 letters plus a two-unit
        // surrogate pair, exceed the 63-unit limit and give exit 2 with nothing on standard
        // output.
        QTest::newRow("64 code units") << QString(64, u'7');
        QTest::newRow("a surrogate pair making 64 units")
            << QString(62, u'x') + QStringLiteral("\U0001F600");
    }

    void fingerprintRefusesLongText()
    {
        QFETCH(QString, text);
        const Outcome outcome = Run({QStringLiteral("--fingerprint"), text});
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY2(outcome.err.contains("has 64 UTF-16 code units; at most 63"), outcome.err);
    }

    void configuredKeyComesFromTarvelinConfig()
    {
        // Both the key recorded in the text and the cipher key are kOtherKey, so the file is sound
        // once the reader uses that key.
        const QString path = WriteApplication(PlainText(FilledRecord(), kOtherKey), kOtherKey);
        // A settings file that names kOtherKey; the same file under the default settings must
        // fail.
        const QString otherConfig = WriteFile(ConfigText(kOtherKey));
        const Outcome configured = Run({QStringLiteral("--check"), path}, otherConfig);
        QCOMPARE(configured.out, path.toUtf8() + ": OK\n");
        QCOMPARE(configured.exitCode, 0);

        // Under the default settings the file cannot be deciphered, which is exit 2 with one line
        // naming the file.
        const Outcome otherKey = Run({path});
        QCOMPARE(otherKey.exitCode, 2);
        QVERIFY2(NamesFile(otherKey.err, path), otherKey.err);
        QVERIFY(otherKey.err.contains("not an application file, or enciphered with another key"));
    }

    void builtInKeyWithEmptySettingsFile()
    {
        const FileKey builtIn = Settings::DefaultFileKey();
        const QString path = WriteApplication(PlainText(FilledRecord(), builtIn), builtIn);
        // An empty settings file names no key, so the reader falls back to
        // Settings::DefaultFileKey.
        const Outcome outcome = Run({QStringLiteral("--check"), path}, WriteFile({}));
        QCOMPARE(outcome.out, path.toUtf8() + ": OK\n");
        QCOMPARE(outcome.exitCode, 0);
    }

    void saysOnItsErrorStreamWhenNoSettingsFileIsFound_data()
    {
        QTest::addColumn<bool>("settingsBeside");
        QTest::newRow("none anywhere") << false;
        QTest::newRow("an empty one beside the program") << true;
    }

    void saysOnItsErrorStreamWhenNoSettingsFileIsFound()
    {
        QFETCH(bool, settingsBeside);
        // A system-wide settings file would be found and change the message, so the test runs only
        // without one, and only for the Linux build.
        if (std::filesystem::exists(SystemSettingsPath())) {
            QSKIP("this machine has the system-wide settings file");
        }
        if (reader_.underWine()) {
            QSKIP("the Linux reader's folders: the system-wide settings file and no DLLs to copy");
        }
        // A copy of the reader in a folder of its own, with no TARVELIN_CONFIG.
        const QString folder = PathOf(settingsBeside ? QStringLiteral("with-settings")
                                                     : QStringLiteral("without-settings"));
        QVERIFY(QDir().mkpath(folder));
        const QString reader = folder + QStringLiteral("/tarvelin-read");
        QVERIFY(QFile::copy(reader_.file(), reader));
        if (settingsBeside) {
            QFile settings(folder + QStringLiteral("/tarvelin.ini"));
            // Opening for writing creates an empty file; it is closed when `settings` goes out of
            // scope, before the reader starts.
            QVERIFY(settings.open(QIODevice::WriteOnly));
        }
        const FileKey builtIn = Settings::DefaultFileKey();
        const QString path = WriteApplication(PlainText(FilledRecord(), builtIn), builtIn);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // TARVELIN_CONFIG is removed rather than inherited, so the reader must look beside itself
        // and at the system path.
        environment.remove(QStringLiteral("TARVELIN_CONFIG"));
        process.setProcessEnvironment(environment);
        process.start(reader, {QStringLiteral("--check"), path});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.readAllStandardOutput(), path.toUtf8() + ": OK\n");
        QCOMPARE(process.exitCode(), 0);
        // With no settings file anywhere, the reader still checks with built-in values but warns
        // once on the error stream, naming both places it looked; an empty file beside the program
        // silences the warning.
        QCOMPARE(process.readAllStandardError(),
                 settingsBeside ? QByteArray()
                                : QByteArray("tarvelin-read: no settings file (TARVELIN_CONFIG is "
                                             "not set, and neither ") +
                                      (folder + QStringLiteral("/tarvelin.ini")).toUtf8() +
                                      " nor " + QByteArray(TARVELIN_SYSTEM_SETTINGS) +
                                      " is there): the built-in mail endpoint and file key "
                                      "are used\n");
    }

    void settingsFileNamedButMissingStopsWithExit2()
    {
        const QString path = WriteApplication(PlainText(FilledRecord()));
        const QString absent = PathOf(QStringLiteral("absent.ini"));
        // A TARVELIN_CONFIG naming a file that does not exist stops the run with exit 2 before any
        // file is read.
        const Outcome outcome = Run({QStringLiteral("--check"), path}, absent);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QByteArray());
        QCOMPARE(outcome.err, "tarvelin-read: The settings file " + absent.toUtf8() +
                                  " that TARVELIN_CONFIG names does not exist.\n");
    }

    void keyOptionOverridesConfiguredKey_data()
    {
        QTest::addColumn<QStringList>("options");
        const QString key = QString::fromStdString(FormatFileKey(kOtherKey));
        // --key is accepted both before and after the mode option.
        QTest::newRow("before the mode") << QStringList{"--key", key, "--check"};
        QTest::newRow("after the mode") << QStringList{"--check", "--key", key};
    }

    void keyOptionOverridesConfiguredKey()
    {
        QFETCH(QStringList, options);
        const QString path = WriteApplication(PlainText(FilledRecord(), kOtherKey), kOtherKey);
        const Outcome outcome = Run(options + QStringList{path});
        QCOMPARE(outcome.out, path.toUtf8() + ": OK\n");
        QCOMPARE(outcome.exitCode, 0);
    }

    void keyOptionIgnoresABrokenSettingsFile()
    {
        // A key of three words, which alone stops the reader (see unusableKeyStopsWithExit2), is
        // ignored here because --key supplies the key.
        const QString broken = WriteFile("[ApplicationFile]\nKey=1 2 3\n");
        const QString path = WriteApplication(PlainText(FilledRecord(), kOtherKey), kOtherKey);
        const Outcome outcome =
            Run({QStringLiteral("--key"), QString::fromStdString(FormatFileKey(kOtherKey)), path},
                broken);
        QCOMPARE(outcome.exitCode, 0);
        // Printing the file shows that the key from --key was used.
        QCOMPARE(outcome.out, Printed(PlainText(FilledRecord(), kOtherKey)));
    }

    void unusableKeyStopsWithExit2_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("message");
        // Rows whose message has no trailing "\n" are matched as a prefix; those with "\n" must be
        // the whole message.
        QTest::newRow("settings key of three words")
            << QByteArray("[ApplicationFile]\nKey=1 2 3\n") << QStringList{}
            << QByteArray("Line 2: The setting [ApplicationFile] Key is invalid");
        QTest::newRow("unknown setting") << QByteArray("[Mail]\nPrt=25\n") << QStringList{}
                                         << QByteArray("Line 2: The setting [Mail] Prt is unknown");
        QTest::newRow("setting with an escape sequence")
            << QByteArray("[Mail]\nHost=\x1b]0;owned\x07\n") << QStringList{}
            << QByteArray("Line 2: The setting [Mail] Host is invalid: expected a host name or an "
                          "IP address without brackets or port (the port is [Mail] Port), found "
                          "\"\uFFFD]0;owned\uFFFD\".\n");
        QTest::newRow("password with an unclosed quote")
            << QByteArray("[Mail]\nPassword=\"s3cret\n") << QStringList{}
            << QByteArray("Line 2: The setting [Mail] Password has no closing quote.\n");
        QTest::newRow("password after its closing quote")
            << QByteArray("[Mail]\nPassword=\"s3cret\" s3cret\n") << QStringList{}
            << QByteArray("Line 2: The setting [Mail] Password is invalid: expected nothing but a "
                          "comment after the closing quote.\n");
        // 4294967296 is one more than the largest 32-bit value, so the eighth word is out of
        // range.
        QTest::newRow("--key word out of range")
            << ConfigText(kConfiguredKey) << QStringList{"--key", "1 2 3 4 5 6 7 4294967296"}
            << QByteArray("The setting --key is invalid");
        QTest::newRow("--key empty") << ConfigText(kConfiguredKey) << QStringList{"--key", ""}
                                     << QByteArray("The setting --key is invalid");
        QTest::newRow("--key of seven words")
            << ConfigText(kConfiguredKey) << QStringList{"--key", "11 22 33 44 55 66 77"}
            << QByteArray("The setting --key is invalid: expected eight 32-bit whole numbers.\n");
    }

    void unusableKeyStopsWithExit2()
    {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, message);
        const QString path = WriteApplication(PlainText(FilledRecord()));
        const QString configPath = WriteFile(config);
        // A line's problem names the settings file it is in.
        const QByteArray where = message.startsWith("Line ") ? configPath.toUtf8() + ": " : "";
        // The key is checked before any file in both print mode and --check mode, so both stop
        // with exit 2 and print nothing on standard output.
        for (const QString& mode : {QString(), QStringLiteral("--check")}) {
            const QStringList modeArguments = mode.isEmpty() ? QStringList{} : QStringList{mode};
            const Outcome outcome = Run(options + modeArguments + QStringList{path}, configPath);
            QCOMPARE(outcome.exitCode, 2);
            QCOMPARE(outcome.out, QByteArray());
            QVERIFY2(outcome.err.startsWith("tarvelin-read: " + where + message), outcome.err);
        }
    }

    void badInputGetsOneLineAndItsExitCode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("problem");

        const QByteArray application = Enciphered(PlainText(FilledRecord()));
        QByteArray garbage;
        // Since 167 is odd, i * 167 modulo 256 visits every value once, so the 256 bytes hold each
        // byte value exactly once and do not start with "[General]" under the configured key.
        for (int i = 0; i < 256; ++i) {
            garbage += char((i * 167 + 13) & 0xFF);
        }
        QTest::newRow("missing file")
            << "missing" << QByteArray() << 2 << QByteArray("cannot be read: no such file");
        QTest::newRow("directory")
            << "directory" << QByteArray() << 2 << QByteArray("cannot be read: it is a directory");
        // Removing 3 bytes leaves a length that is not a multiple of 8, reported with the actual
        // length.
        QTest::newRow("length not a multiple of 8")
            << "file" << application.left(application.size() - 3) << 2
            << QByteArray("not an application file: the length " +
                          QByteArray::number(application.size() - 3) + " is not a multiple of 8");
        QTest::newRow("binary garbage")
            << "file" << garbage << 2
            << QByteArray("not an application file, or enciphered with another key: it does not "
                          "begin with [General]");
        // An empty file counts as an incomplete text, exit 1, not as a foreign file.
        QTest::newRow("empty file")
            << "file" << QByteArray() << 1 << QByteArray("incomplete text: the file is empty");
        // size / 16 * 8 keeps about half the file, rounded down to whole 8-byte blocks; for
        // example 1008 bytes become 504.
        QTest::newRow("truncated file")
            << "file" << application.left(application.size() / 16 * 8) << 1
            << QByteArray("incomplete text: the final TarvelinCryKey line is missing");
        // 2 << 20 is 2097152 zero bytes, refused by size alone with exit 2.
        QTest::newRow("far too large") << "file" << QByteArray(2 << 20, '\0') << 2
                                       << QByteArray("not an application file: 2097152 bytes is "
                                                     "far too large");
    }

    void badInputGetsOneLineAndItsExitCode()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, problem);
        const QString path = BadInput(kind, content);
        const Outcome outcome = Run({path});
        QCOMPARE(outcome.exitCode, exitCode);
        // Each bad input gives exactly one error line, and the exit status tells a file that
        // cannot be used (2) from an incomplete text (1).
        QCOMPARE(outcome.err, "tarvelin-read: " + path.toUtf8() + ": " + problem + "\n");
    }

    // Reuses the same rows; the exit status column is ignored because --check reports every
    // problem with exit 1.
    void checkGoesOnPastBadInput_data() { badInputGetsOneLineAndItsExitCode_data(); }

    void checkGoesOnPastBadInput()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, problem);
        const QString bad = BadInput(kind, content);
        const QString sound = WriteApplication(PlainText(FilledRecord()));
        const Outcome outcome = Run({QStringLiteral("--check"), bad, sound});
        // In --check mode the problem goes to standard output as the file's line, and the run
        // continues to the sound file after it.
        QVERIFY2(outcome.out.startsWith(bad.toUtf8() + ": " + problem), outcome.out);
        QVERIFY(outcome.out.endsWith("\n" + sound.toUtf8() + ": OK\n"));
        QCOMPARE(outcome.exitCode, 1);
    }

    void unreadableFileGetsExit2()
    {
        const QString path = WriteApplication(PlainText(FilledRecord()));
        // Clearing every permission makes the file unreadable for an ordinary user, which must be
        // exit 2 with one line naming the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const Outcome outcome = Run({path});
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(NamesFile(outcome.err, path), outcome.err);
        QVERIFY(outcome.err.contains("cannot be read: "));
    }

    void badArgumentsGetExit2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        // Rows for the usage errors the reader rejects before reading anything; each gives exit 2
        // and a message starting with the program's prefix.
        QTest::newRow("nothing") << QStringList{} << QByteArray("no file given");
        QTest::newRow("--check without files")
            << QStringList{"--check"} << QByteArray("no file given");
        QTest::newRow("two files without a mode")
            << QStringList{"a.bf2", "b.bf2"} << QByteArray("give one FILE");
        QTest::newRow("unknown option")
            << QStringList{"--list", "a.bf2"} << QByteArray("unknown option --list");
        QTest::newRow("--key without value")
            << QStringList{"a.bf2", "--key"} << QByteArray("--key needs a value");
        // The values are not checked here: giving --key twice is refused first.
        QTest::newRow("--key twice")
            << QStringList{"--key", "1", "--key", "2", "a.bf2"} << QByteArray("--key given twice");
        QTest::newRow("--fingerprint without text")
            << QStringList{"--fingerprint"} << QByteArray("--fingerprint needs a value");
        QTest::newRow("--fingerprint with a file")
            << QStringList{"--fingerprint", "0000ABCD", "a.bf2"}
            << QByteArray("--fingerprint takes one TEXT");
        QTest::newRow("two modes")
            << QStringList{"--check", "--csv", "a.bf2"} << QByteArray("--csv cannot be combined");
    }

    void badArgumentsGetExit2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Outcome outcome = Run(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY2(outcome.err.startsWith("tarvelin-read: " + message), outcome.err);
    }

    void fileNamesAfterDoubleDashAreFiles()
    {
        // A file whose name is "--check", placed in the temporary folder.
        const QString path = PathOf(QStringLiteral("--check"));
        QVERIFY(QFile::copy(WriteApplication(PlainText(FilledRecord())), path));
        // The reader inherits the working directory, so the bare name "--check" after "--"
        // resolves to the copy.
        QDir::setCurrent(dir_.path());
        const Outcome outcome = Run({QStringLiteral("--"), QStringLiteral("--check")});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, Printed(PlainText(FilledRecord())));
    }

    // The ban list over files: the sound file that is banned (by its MAC, whatever its case) and
    // a banned file with a finding of its own, printed alone or checked together.
    void banListOverFiles_data()
    {
        QTest::addColumn<bool>("check");
        QTest::newRow("printing one file") << false;
        QTest::newRow("--check") << true;
    }

    void banListOverFiles()
    {
        QFETCH(bool, check);
        const QString bans = PathOf(QStringLiteral("bans.txt"));
        QFile list(bans);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The MAC is written in lower case with colons while the record holds upper case with
        // dashes; the text after '#' becomes the reason shown in the finding.
        list.write("mac 00:0a:ff:10:20:3c  # the same adapter, twice\n");
        list.close();
        const QString sound = WriteApplication(PlainText(FilledRecord()));
        const Outcome outcome =
            Run(QStringList{QStringLiteral("--banned"), bans} +
                (check ? QStringList{QStringLiteral("--check"), sound} : QStringList{sound}));
        const QByteArray finding = "banned: MAC 00-0A-FF-10-20-3C (the same adapter, twice)";
        // With --check the ban is the file's verdict on standard output; when printing one file
        // the text is printed in full and the ban goes to the error stream. Either way the exit
        // status is 1.
        if (check) {
            QCOMPARE(outcome.out, sound.toUtf8() + ": " + finding + "\n");
            QCOMPARE(outcome.err, QByteArray());
        } else {
            QCOMPARE(outcome.out, Printed(PlainText(FilledRecord())));
            QCOMPARE(outcome.err, "tarvelin-read: " + sound.toUtf8() + ": " + finding + "\n");
        }
        QCOMPARE(outcome.exitCode, 1);
    }

    void helpPrintsUsage()
    {
        const Outcome outcome = Run({QStringLiteral("--help")});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.out.startsWith("Usage:\n"));
        // Each option and the "\n" line-end note must appear in the usage text.
        for (const char* call :
             {"--check FILE...", "--csv FILE...", "--fingerprint TEXT", "--key \"k0 ... k7\"",
              "\"\\n\" line ends", "--banned LIST", "--html REPORT"}) {
            QVERIFY2(outcome.out.contains(call), call);
        }
    }

    // The help and the manual page give the arrival rule, the batch sizes and every --imap exit
    // status as the reader's sources define them.
    void helpAndManualPageTakeTheirFactsFromTheSources()
    {
        // Line breaks become spaces so that phrases wrapped across help lines still match.
        const QByteArray help = Run({QStringLiteral("--help")}).out.replace('\n', ' ');
        // The manual page is found relative to TARVELIN_BIN_DIR.
        QFile page(qEnvironmentVariable("TARVELIN_BIN_DIR") + "/../packaging/tarvelin-read.1");
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QByteArray manual = page.readAll();
        const QByteArray batch = "batches of " + QByteArray::number(qulonglong(kImapBatch));
        // The arrival rule, batch count and batch size come from the reader's own constants, so
        // help and manual page must repeat them exactly.
        const QByteArray rule(kArrivalRule.data(), qsizetype(kArrivalRule.size()));
        QVERIFY(help.contains(rule));
        // The manual page escapes each hyphen as "\-".
        QVERIFY(manual.contains(QByteArray(rule).replace("-", "\\-")));
        QVERIFY(help.contains(batch));
        QVERIFY(manual.contains(batch + "\n"));
        // The byte limit is stated in whole MiB: the constant divided by 1024 * 1024.
        const QByteArray bytes = "and at most " +
                                 QByteArray::number(qulonglong(kImapBatchBytes / (1024 * 1024))) +
                                 " MiB";
        QVERIFY(help.contains(bytes));
        QVERIFY(manual.contains("messages " + bytes + "\n"));
        int statuses = 0;
        // In the help each status is followed by its meaning; in the manual page it is a ".B" line
        // followed by the meaning, capitalised, hyphens escaped and ending in a period.
        const auto check = [&](int status, QByteArray meaning) {
            ++statuses;
            const QByteArray number = QByteArray::number(status);
            QVERIFY2(help.contains(number + " " + meaning), meaning);
            meaning = meaning.left(1).toUpper() + meaning.mid(1);
            meaning.replace("-", "\\-");
            QVERIFY2(manual.contains(".B " + number + "\n" + meaning + ".\n"), meaning);
        };
// TARVELIN_IMAP_FAULTS expands this macro once per fault with its name, status and meaning, so
// every listed fault is checked; the count that follows makes adding or removing a fault without
// updating this test fail.
#define TARVELIN_CHECK_FAULT(name, status, meaning) check(status, meaning);
        TARVELIN_IMAP_FAULTS(TARVELIN_CHECK_FAULT)
#undef TARVELIN_CHECK_FAULT
        QCOMPARE(statuses, 8);
    }
};

// Builds main without a GUI application; the moc include provides the Q_OBJECT code for this class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(ReaderTest)
#include "test_reader.moc"
