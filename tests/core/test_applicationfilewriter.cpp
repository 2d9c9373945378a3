/*
 * WriteApplicationFile takes a base path, the plain text and a key, and these tests check that
 * only the enciphered file at EncipheredPath(base) reaches the disk, for example "43215.bf2"
 * beside the base name "43215". Each test works in its own QTemporaryDir. It reads the result back
 * through DecipherApplicationFile and RecoverPlainText, or compares it byte for byte with
 * EncipherApplicationText. The failure cases compare the directory listing before and after, so a
 * stray temporary or partial file would show up as an extra entry.
 */
#include "application/applicationfilewriter.h"
#include "application/cipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvelin;

namespace {

namespace fs = std::filesystem;

const FileKey kKey{0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
                   0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};

std::string PlainText(std::size_t fillerLines)
{
    // The text ends with the marker line so that RecoverPlainText can cut the block padding off.
    // fillerLines sets the size: each filler line is about 20 bytes, so 200 lines come to several
    // kilobytes.
    std::string text = "[General]\r\nAppName=Tarvelin\r\n[Comment]\r\n";
    for (std::size_t i = 0; i < fillerLines; ++i) {
        text += std::to_string(i) + "=line of the memo\r\n";
    }
    return text + "[EndOfFile]\r\nTarvelinCryKey=Present\r\n";
}

fs::path PathOf(const QTemporaryDir& dir)
{
    return fs::path(dir.path().toStdString());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Hidden and System entries are listed too, so a leftover dot-file such as a temporary copy would
// also appear.
QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

std::string Deciphered(const fs::path& path)
{
    // Returns the recovered text even when it is not complete, so the comparison with the expected
    // plain text fails by itself instead of being masked.
    return RecoverPlainText(DecipherApplicationFile(ReadBytes(path), kKey)).text;
}

} // namespace

class ApplicationFileWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheEncipheredFileReachesTheDisk()
    {
        QTemporaryDir dir;
        const fs::path base = PathOf(dir) / "43215";
        // A link planted at the plain file's name must receive nothing.
        fs::create_symlink(PathOf(dir) / "stolen", base);
        const std::string plain = PlainText(3);
        QVERIFY(WriteApplicationFile(base, plain, kKey));
        // "43215" is still listed because the link itself stays in place. Only its dangling target
        // must stay absent.
        QCOMPARE(Entries(dir), QStringList({"43215", "43215.bf2"}));
        QVERIFY(!fs::exists(PathOf(dir) / "stolen"));
        QCOMPARE(Deciphered(EncipheredPath(base)), plain);
        // Matching EncipherApplicationText exactly means the file holds the cipher text alone,
        // with nothing added before or after it.
        QCOMPARE(ReadBytes(EncipheredPath(base)), EncipherApplicationText(plain, kKey));
    }

    void replacesAnEarlierFile()
    {
        QTemporaryDir dir;
        const fs::path base = PathOf(dir) / "43215";
        QVERIFY(WriteApplicationFile(base, PlainText(40), kKey));
        // The second text is far shorter than the first, so any leftover of the 40-line version
        // would break the comparison below.
        QVERIFY(WriteApplicationFile(base, PlainText(1), kKey));
        QCOMPARE(Entries(dir), QStringList({"43215.bf2"}));
        QCOMPARE(Deciphered(EncipheredPath(base)), PlainText(1));
    }

    void failedWriteLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("directory at the target") << "directory at the target";
        QTest::newRow("read-only directory") << "read-only directory";
        QTest::newRow("missing directory") << "missing directory";
    }

    void failedWriteLeavesNothingBehind()
    {
        QFETCH(QString, obstacle);
        QTemporaryDir dir;
        fs::path base = PathOf(dir) / "43215";
        if (obstacle == u"directory at the target") {
            // A directory occupies the enciphered file's name, so the writer cannot replace it.
            fs::create_directory(EncipheredPath(base));
        } else if (obstacle == u"read-only directory") {
            if (geteuid() == 0) {
                QSKIP("root may write into a read-only directory");
            }
            // Read and execute alone still let the listing below run, while creating any file
            // inside is refused.
            fs::permissions(PathOf(dir), fs::perms::owner_read | fs::perms::owner_exec);
        } else {
            // The parent "missing" does not exist. An unchanged listing also shows that the writer
            // did not create it.
            base = PathOf(dir) / "missing" / "43215";
        }
        const QStringList before = Entries(dir);
        const bool written = WriteApplicationFile(base, PlainText(3), kKey);
        // Write permission comes back before the checks, because a failing QVERIFY returns at once
        // and QTemporaryDir could then not remove the directory's contents.
        fs::permissions(PathOf(dir), fs::perms::owner_all);
        QVERIFY(!written);
        QCOMPARE(Entries(dir), before);
    }

    // The disk fills up midway: a size limit makes the write fail after the first bytes. The
    // limit binds root as well, so it runs in a child process of its own.
    void writeFailingMidwayKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        const fs::path base = PathOf(dir) / "43215";
        QVERIFY(WriteApplicationFile(base, PlainText(1), kKey));
        const std::string earlier = ReadBytes(EncipheredPath(base));
        const std::string large = PlainText(200);
        QVERIFY(large.size() > 1024);

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Ignoring SIGXFSZ turns crossing the limit into a failed write call instead of
            // killing the child, so the writer's own error path runs.
            std::signal(SIGXFSZ, SIG_IGN);
            // The soft and hard limits are both 1024 bytes. The 200-line text enciphers to several
            // times that, so the write stops partway.
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            // _exit leaves the child without running the parent's exit handlers. Exit code 1
            // stands for a failure the writer reported.
            _exit(WriteApplicationFile(base, large, kKey) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // A code of 0 would mean the writer claimed success despite the limit.
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(Entries(dir), QStringList({"43215.bf2"}));
        QCOMPARE(ReadBytes(EncipheredPath(base)), earlier);
    }
};

QTEST_APPLESS_MAIN(ApplicationFileWriterTest)
#include "test_applicationfilewriter.moc"
