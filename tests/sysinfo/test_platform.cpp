/*
 * Checks the mapping from a 64-bit platform identifier to a name, both through PlatformNameFromId
 * and through GetPlatformName with the identifier stored in a FakeBackend, and requires both to
 * agree. Only 0, 1 and 2 have names; the host must count as WinNT.
 */
#include "fakebackend.h"
#include "sysinfo/platform.h"

#include <QTest>
#include <limits>

using namespace tarvelin;

class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void mapsPlatformIdentifiers_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("Win32s") << qint64{0} << "Win32s";
        QTest::newRow("Win95") << qint64{1} << "Win95";
        QTest::newRow("WinNT") << qint64{2} << "WinNT";
        QTest::newRow("Windows CE") << qint64{3} << "Unknown Platform";
        QTest::newRow("failed query") << qint64{-1} << "Unknown Platform";
        // The low 32 bits are 2, yet the result is unknown, so the whole 64-bit identifier is
        // compared, not truncated.
        QTest::newRow("2 above 32 bits") << (qint64{1} << 32 | 2) << "Unknown Platform";
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "Unknown Platform";
    }
    void mapsPlatformIdentifiers()
    {
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(PlatformNameFromId(id)), name);
        FakeBackend backend;
        backend.platformId = id;
        QCOMPARE(QString::fromStdString(GetPlatformName(backend)), name);
    }

    void thisSystemCountsAsTheNtFamily()
    {
        QCOMPARE(QString::fromStdString(GetPlatformName()), QStringLiteral("WinNT"));
    }
};

QTEST_APPLESS_MAIN(PlatformTest)
#include "test_platform.moc"
