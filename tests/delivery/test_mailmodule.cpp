// The mail module as the program loads it: the outcome of an attempt, its text included, comes
// back out across the module's C boundary, and nothing is thrown across it.
#include "application/mailmodule/mailmodule.h"
#include "application/mailmodule/modulesettings.h"
#include "smtppeer.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

using namespace tarvelin;

#if defined(__linux__)
namespace {
// When set, the next allocation fails as it would with no memory left.
bool failNextAllocation = false;
} // namespace

// The process's allocation functions, replaced as the standard allows. On Linux the mail module
// loaded into this process allocates through them too, so a failure reaches its own code.
void* operator new(std::size_t size)
{
    // std::exchange reads and clears the flag in one step, so only the very next allocation fails.
    if (std::exchange(failNextAllocation, false)) {
        throw std::bad_alloc();
    }
    // A request for zero bytes still gets a distinct, non-null block, as operator new must return.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// This releases through free, matching the malloc in operator new.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The sized form ignores the size and frees the same way as the unsized one.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#endif

namespace {

using Thrower = void (*)();

// The module's two entry points, loaded by full name from the program's folder.
class MailModule
{
public:
    // Loads the library from the folder named by TARVELIN_BIN_DIR and resolves both entry points.
    // A failed load or lookup leaves that pointer null, and error() then reports why.
    MailModule()
        : library_(qEnvironmentVariable("TARVELIN_BIN_DIR") + u'/' +
                   QString::fromLatin1(kMailModuleName))
    {
        init = reinterpret_cast<TarvelinMailInitFunction>(library_.resolve(kMailInitSymbol));
        send = reinterpret_cast<TarvelinSendMailFunction>(library_.resolve(kSendMailSymbol));
    }

    QString error() const { return library_.errorString(); }

    TarvelinMailInitFunction init = nullptr;
    TarvelinSendMailFunction send = nullptr;

private:
    QLibrary library_;
};

// An application file in a directory of its own.
class ApplicationFile
{
public:
    // The file name 43215.bf2 matches the PID the tests send.
    ApplicationFile() : path_(directory_.filePath(QStringLiteral("43215.bf2")))
    {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("enciphered application");
        }
    }
    // The module takes the path as UTF-8 bytes across its C boundary.
    QByteArray utf8Path() const { return path_.toUtf8(); }

private:
    QTemporaryDir directory_;
    QString path_;
};

// The settings aim at a loopback port with a 3 second connect timeout, and every other field keeps
// its MailSettings default.
MailSettings LocalMail(int port)
{
    MailSettings mail;
    mail.host = "127.0.0.1";
    mail.port = port;
    mail.connectTimeoutMs = 3000;
    return mail;
}

} // namespace

// This registers the function-pointer type so a QTest data column can hold it.
Q_DECLARE_METATYPE(Thrower)

class MailModuleTest : public QObject
{
    Q_OBJECT

private slots:
    // If either entry point failed to resolve, the whole test case stops here. init runs once,
    // before any send.
    void initTestCase()
    {
        QVERIFY2(module_.init != nullptr && module_.send != nullptr, qPrintable(module_.error()));
        module_.init();
    }

    void attemptsComeBackWithTheirOutcome_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error");
        QTest::newRow("sent") << QStringLiteral("127.0.0.1") << true << QString();
        // A blank makes the host unusable, and the fixed error text must come back across the
        // boundary unchanged.
        QTest::newRow("unusable host") << QStringLiteral("no host") << false
                                       << QStringLiteral("the SMTP host setting is not usable");
    }

    void attemptsComeBackWithTheirOutcome()
    {
        QFETCH(QString, host);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        SmtpPeer peer({});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        MailSettings mail = LocalMail(peer.port());
        mail.host = host.toStdString();
        const TarvelinMailSettings settings = ToModuleSettings(mail);
        const std::u16string pid = u"43215";
        const ApplicationFile file;

        // The PID crosses the boundary as UTF-16 code units, together with its length.
        const MailOutcome outcome = FromModuleOutcome(
            module_.send(&settings, pid.data(), pid.size(), file.utf8Path().constData()));

        QCOMPARE(outcome.sent, sent);
        QCOMPARE(QString::fromStdString(outcome.error), error);
        QCOMPARE(peer.storedMessages().size(), sent ? 1 : 0);
    }

#if defined(__linux__)
    // The module runs out of memory at its first allocation: std::bad_alloc is thrown inside it.
    void exceptionInsideTheModuleComesBackAsAFailure()
    {
        // No peer is started, because the attempt is expected to end at the failed allocation.
        const MailSettings mail = LocalMail(25);
        const TarvelinMailSettings settings = ToModuleSettings(mail);
        const ApplicationFile file;
        const QByteArray path = file.utf8Path();
        const std::u16string pid = u"43215";

        // The flag is set after every allocation the test itself makes, right before the call, so
        // the first allocation it affects happens inside the module.
        failNextAllocation = true;
        const TarvelinMailOutcome crossed =
            module_.send(&settings, pid.data(), pid.size(), path.constData());
        // Clearing the flag keeps it from failing a later allocation in the test, and its old
        // value shows whether the module allocated at all.
        const bool unused = std::exchange(failNextAllocation, false);

        QVERIFY2(!unused, "the module allocated nothing");
        const MailOutcome outcome = FromModuleOutcome(crossed);
        QVERIFY(!outcome.sent);
        QCOMPARE(QString::fromStdString(outcome.error),
                 QStringLiteral("unexpected error: std::bad_alloc"));
    }
#endif

    // Captureless lambdas convert to the plain function pointer Thrower. The int row has no
    // what(), so only the fixed text is expected.
    void everyExceptionBecomesAFailureThatNamesIt_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("error");
        QTest::newRow("standard") << Thrower([] { throw std::runtime_error("disk on fire"); })
                                  << QStringLiteral("unexpected error: disk on fire");
        QTest::newRow("out of memory")
            << Thrower([] { throw std::bad_alloc(); })
            << QStringLiteral("unexpected error: ") + QString::fromLatin1(std::bad_alloc().what());
        QTest::newRow("not an exception class")
            << Thrower([] { throw 7; }) << QStringLiteral("unexpected error");
    }

    void everyExceptionBecomesAFailureThatNamesIt()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, error);
        // The wrapped callable would report success, so a failed outcome proves the throw was
        // caught and converted.
        const MailOutcome outcome = FromModuleOutcome(CatchModuleOutcome([thrower] {
            thrower();
            return MailOutcome{true, {}};
        }));
        QVERIFY(!outcome.sent);
        QCOMPARE(QString::fromStdString(outcome.error), error);
    }

    void longTextsAreCutAtACharactersEdge_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("crossed");
        // The error field holds this many bytes of text plus a terminating zero.
        const qsizetype room = sizeof(TarvelinMailOutcome::error) - 1;
        const QString ascii(room + 40, u'x');
        QTest::newRow("fits") << ascii.left(room) << ascii.left(room);
        QTest::newRow("ASCII, too long") << ascii << ascii.left(room);
        // Two bytes each in UTF-8: an odd room ends inside one.
        const QString cyrillic(room, u'я');
        // With a room of 255 bytes, for example, 127 two-byte characters fit in 254 bytes.
        QTest::newRow("Cyrillic, too long") << cyrillic << cyrillic.left(room / 2);
        // Three bytes each.
        const QString cjk(room, u'中');
        // With a room of 255 bytes, 85 three-byte characters fill it exactly.
        QTest::newRow("three-byte, too long") << cjk << cjk.left(room / 3);
    }

    void longTextsAreCutAtACharactersEdge()
    {
        QFETCH(QString, error);
        QFETCH(QString, crossed);
        // The outcome goes to the C form and back, the same path a module result takes.
        const MailOutcome outcome =
            FromModuleOutcome(ToModuleOutcome({false, error.toUtf8().toStdString()}));
        QCOMPARE(QString::fromStdString(outcome.error), crossed);
    }

private:
    MailModule module_;
};

QTEST_GUILESS_MAIN(MailModuleTest)
#include "test_mailmodule.moc"
