/*
 * Tests CopyApplicationFile for byte-exact copies, for replacing an existing target, and for
 * setting the target's modification time to a DOS-style even second in local time. It also checks
 * failures that must leave the source intact and, where checked, no target behind. Failure cases
 * capture FileCopyError's text through FailureMessage, which gives an empty string when nothing is
 * thrown. initTestCase fixes the time zone first, so LocalFileTime and the copy agree on local
 * time. The last test lowers the process file-size limit and ignores SIGXFSZ so that a write fails
 * part way, then restores both.
 */
#include "application/filecopy.h"

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

using namespace tarvelin;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// 256 KiB, so the file-size limit set at half of it, 128 KiB, is reached in the middle of the
// copy.
constexpr std::size_t kLargeSize = std::size_t{256} * 1024;

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Since 13 is odd, (i * 13 + 5) % 256 takes all 256 byte values once per 256 bytes (i = 0
        // gives 5, i = 1 gives 18). A copy shifted or truncated by less than 256 bytes therefore
        // does not compare equal.
        bytes[i] = static_cast<char>((i * 13 + 5) % 256);
    }
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path PathOf(const QTemporaryDir& directory, const QString& name)
{
    // Goes through toStdU16String so that Cyrillic names reach the filesystem path unchanged.
    return directory.filePath(name).toStdU16String();
}

// A local date-time of the current time zone, plus a fraction of a second.
fs::file_time_type LocalFileTime(int year, int month, int day, int hour, int minute, int second,
                                 milliseconds fraction = 0ms)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide from the zone rules whether daylight saving applies on that date.
    local.tm_isdst = -1;
    // mktime reads the fields as local time in TZ. The fraction is added after conversion because
    // tm holds only whole seconds.
    return file_clock::from_sys(system_clock::from_time_t(std::mktime(&local)) + fraction);
}

template <typename Action> QString FailureMessage(Action action)
{
    try {
        action();
    } catch (const FileCopyError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class TestFileCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesExactBytes_data();
    void copiesExactBytes();
    void replacesExistingTarget();
    void takesDosTimeInLocalTime_data();
    void takesDosTimeInLocalTime();
    void missingSourceCreatesNoTarget();
    void unusableTargetFails_data();
    void unusableTargetFails();
    void targetThatIsTheSourceLeavesItIntact_data();
    void targetThatIsTheSourceLeavesItIntact();
    void failedWriteRemovesPartialCopy();

private:
    QTemporaryDir directory_;
};

void TestFileCopy::initTestCase()
{
    QVERIFY(directory_.isValid());
    // Dublin Mean Time (-00:25:21) tells local rounding from UTC rounding.
    qputenv("TZ", "Europe/Dublin");
    // tzset makes the C library read the new TZ value before mktime or the copy use it.
    tzset();
}

void TestFileCopy::copiesExactBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");

    QTest::newRow("empty") << "12345.bf2" << 0;
    QTest::newRow("small") << "12345.bf2" << 777;
    // 307201 bytes is odd, so it is no multiple of any power-of-two buffer, and the last chunk is
    // partial.
    QTest::newRow("several buffers") << "12345.bf2" << 300 * 1024 + 1;
    QTest::newRow("cyrillic name") << QString::fromUtf8("Пётр.bf2") << 2048;
}

void TestFileCopy::copiesExactBytes()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QTemporaryDir sourceDir;
    const QTemporaryDir targetDir;
    const fs::path source = PathOf(sourceDir, name);
    const fs::path target = PathOf(targetDir, name);
    WriteFile(source, Pattern(size));

    CopyApplicationFile(source, target);

    QCOMPARE(ReadFile(target), Pattern(size));
    QCOMPARE(ReadFile(source), Pattern(size));
}

void TestFileCopy::replacesExistingTarget()
{
    const fs::path source = PathOf(directory_, "replace-source.bf2");
    const fs::path target = PathOf(directory_, "replace-target.bf2");
    WriteFile(source, Pattern(100));
    // A target longer than the source checks that the old file is truncated or replaced. Writing
    // over it in place would leave 4900 trailing 'x' bytes.
    WriteFile(target, std::string(5000, 'x'));

    CopyApplicationFile(source, target);

    QCOMPARE(ReadFile(target), Pattern(100));
}

void TestFileCopy::takesDosTimeInLocalTime_data()
{
    QTest::addColumn<qint64>("sourceTicks");
    QTest::addColumn<qint64>("expectedTicks");

    const auto row = [](const char* name, fs::file_time_type source, fs::file_time_type expected) {
        // Times pass as raw tick counts in qint64 columns and are rebuilt into file_time_type in
        // the test.
        QTest::newRow(name) << static_cast<qint64>(source.time_since_epoch().count())
                            << static_cast<qint64>(expected.time_since_epoch().count());
    };
    // DOS times keep even seconds only. The expected time is the even local second at or below the
    // source: 10:20:31.700 gives 10:20:30, and 23:59:59.999 gives 23:59:58.
    row("odd second rounds down", LocalFileTime(2023, 5, 17, 10, 20, 31, 700ms),
        LocalFileTime(2023, 5, 17, 10, 20, 30));
    row("even second drops its fraction", LocalFileTime(2023, 5, 17, 10, 20, 30, 500ms),
        LocalFileTime(2023, 5, 17, 10, 20, 30));
    row("last second of a minute", LocalFileTime(2024, 1, 9, 23, 59, 59, 999ms),
        LocalFileTime(2024, 1, 9, 23, 59, 58));
    // December is standard time in Dublin, so this row checks the offset outside summer time.
    row("winter time", LocalFileTime(2024, 12, 1, 8, 0, 1), LocalFileTime(2024, 12, 1, 8, 0, 0));
    // 12:00:31 local is 12:25:52 UTC: rounding in UTC would keep the odd local second.
    row("odd-second zone offset", LocalFileTime(1910, 6, 1, 12, 0, 31),
        LocalFileTime(1910, 6, 1, 12, 0, 30));
}

void TestFileCopy::takesDosTimeInLocalTime()
{
    QFETCH(qint64, sourceTicks);
    QFETCH(qint64, expectedTicks);
    const fs::path source = PathOf(directory_, "time-source.bf2");
    const fs::path target = PathOf(directory_, "time-target.bf2");
    WriteFile(source, Pattern(10));
    const fs::file_time_type sourceTime{fs::file_time_type::duration(sourceTicks)};
    fs::last_write_time(source, sourceTime);

    CopyApplicationFile(source, target);

    QCOMPARE(fs::last_write_time(target).time_since_epoch().count(), expectedTicks);
    // The source's own modification time must stay as it was set.
    QCOMPARE(fs::last_write_time(source), sourceTime);
}

void TestFileCopy::missingSourceCreatesNoTarget()
{
    const fs::path source = PathOf(directory_, "missing.bf2");
    const fs::path target = PathOf(directory_, "missing-copy.bf2");

    const QString message = FailureMessage([&] { CopyApplicationFile(source, target); });

    QVERIFY2(message.contains(QStringLiteral("missing.bf2")), qPrintable(message));
    QVERIFY(!fs::exists(target));
}

// Each target fails differently: a missing parent, a parent that is a file, a directory in the
// target's place, a device, and a directory without write permission.
void TestFileCopy::unusableTargetFails_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("missing directory") << "no-such-directory/12345.bf2";
    QTest::newRow("parent is a file") << "plain-file/12345.bf2";
    QTest::newRow("target is a directory") << "a-directory";
    QTest::newRow("target is a device") << "/dev/null";
    QTest::newRow("read-only directory") << "read-only/12345.bf2";
}

void TestFileCopy::unusableTargetFails()
{
    QFETCH(QString, target);
    const fs::path source = PathOf(directory_, "unusable-source.bf2");
    WriteFile(source, Pattern(64));
    WriteFile(PathOf(directory_, "plain-file"), "keep");
    fs::create_directories(PathOf(directory_, "a-directory"));
    const fs::path readOnly = PathOf(directory_, "read-only");
    fs::create_directories(readOnly);
    // Read and search permission only, so no file can be created inside.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores permission bits, so the row could not fail and is skipped.
    if (target.startsWith("read-only") && geteuid() == 0) {
        QSKIP("root may write into a read-only directory");
    }
    const fs::path targetPath =
        target.startsWith('/') ? fs::path(target.toStdU16String()) : PathOf(directory_, target);

    const QString message = FailureMessage([&] { CopyApplicationFile(source, targetPath); });

    const QString targetName = QString::fromStdU16String(targetPath.filename().u16string());
    QVERIFY2(message.contains(targetName), qPrintable(message));
    // The failure must not replace or remove what already stands near or at the target, nor touch
    // the source.
    QCOMPARE(ReadFile(PathOf(directory_, "plain-file")), std::string("keep"));
    QVERIFY(fs::is_directory(PathOf(directory_, "a-directory")));
    QCOMPARE(ReadFile(source), Pattern(64));
}

// Every spelling names the source file itself, so any copy onto it would truncate the source
// before reading it.
void TestFileCopy::targetThatIsTheSourceLeavesItIntact_data()
{
    QTest::addColumn<QString>("spelling");

    QTest::newRow("same path") << "same";
    QTest::newRow("dot segment") << "dot";
    QTest::newRow("parent segment") << "parent";
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("hard link") << "hardlink";
}

void TestFileCopy::targetThatIsTheSourceLeavesItIntact()
{
    QFETCH(QString, spelling);
    const QTemporaryDir sandbox;
    const fs::path folder = sandbox.path().toStdU16String();
    const fs::path source = folder / "12345.bf2";
    WriteFile(source, Pattern(4096));
    // An odd second with a fraction, so a copy onto itself would visibly move the time to
    // 10:20:30.
    const fs::file_time_type sourceTime = LocalFileTime(2023, 5, 17, 10, 20, 31, 700ms);
    fs::last_write_time(source, sourceTime);
    fs::path target = source;
    if (spelling == "dot") {
        target = folder / "." / "12345.bf2";
    } else if (spelling == "parent") {
        // Leaves the folder and re-enters it by name, a different path text for the same file.
        target = folder / ".." / folder.filename() / "12345.bf2";
    } else if (spelling == "symlink") {
        target = folder / "link.bf2";
        fs::create_symlink(source, target);
    } else if (spelling == "hardlink") {
        target = folder / "hard.bf2";
        // A hard link is a second name for the same file, not a separate one. The test still
        // expects an error and an untouched source.
        fs::create_hard_link(source, target);
    }

    const QString message = FailureMessage([&] { CopyApplicationFile(source, target); });

    // Some error is required, not only an untouched source.
    QVERIFY(!message.isEmpty());
    QCOMPARE(ReadFile(source), Pattern(4096));
    QCOMPARE(fs::last_write_time(source), sourceTime);
}

void TestFileCopy::failedWriteRemovesPartialCopy()
{
    const fs::path source = PathOf(directory_, "large-source.bf2");
    const fs::path target = PathOf(directory_, "large-target.bf2");
    WriteFile(source, Pattern(kLargeSize));
    // A file-size limit makes the write fail half-way, as a full disk would.
    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    // By default, SIGXFSZ ends the process when a write passes the limit. Ignoring it makes the
    // write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = kLargeSize / 2;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    const QString message = FailureMessage([&] { CopyApplicationFile(source, target); });

    // Restored before the checks, because a failing QVERIFY returns at once and would keep the
    // small limit for later tests.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY2(message.contains(QStringLiteral("large-target.bf2")), qPrintable(message));
    QVERIFY(!fs::exists(target));
    QCOMPARE(ReadFile(source), Pattern(kLargeSize));
}

// Runs the tests with a Qt core application object but no GUI.
QTEST_GUILESS_MAIN(TestFileCopy)
#include "test_filecopy.moc"
