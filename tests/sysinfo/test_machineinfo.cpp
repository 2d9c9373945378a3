/*
 * Qt Test suite for the machine-information functions, run against a FakeBackend whose registry
 * values, adapter numbers and volume answers each test fills in, and once against SystemBackend on
 * the host itself. ReadOrError turns a registry read or its RegistryError into one text, so data
 * rows can list a raw stored value beside the expected result. Gather collects all six facts in a
 * fixed order so two gatherings can be compared field by field. The volume serial travels by
 * reference through every call, because GetVolumeSerialText keeps the last good serial in it when
 * a query fails. The last tests check UTF-16/UTF-8 conversion, including replacement of malformed
 * input.
 */
#include "fakebackend.h"
#include "sysinfo/machineinfo.h"
#include "sysinfo/registry.h"
#include "sysinfo/textconv.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>
#include <QTime>
#include <cstdlib>
#include <ctime>
#include <sys/utsname.h>

using namespace tarvelin;
using namespace std::string_literals;

Q_DECLARE_METATYPE(tarvelin::RawRegistryValue)

namespace {

// Date and time callbacks handed to GetOSInstallDate and FormatInstallDate: two-digit day and
// month with a four-digit year, and an unpadded hour with two-digit minutes and seconds, so 60
// seconds after the epoch shows as "01.01.1970 0:01:00".
const InstallDateFormat kFormat{
    [](int year, int month, int day) {
        return QDate(year, month, day).toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    },
    [](int hour, int minute, int second) {
        return QTime(hour, minute, second).toString(QStringLiteral("H:mm:ss")).toStdString();
    },
};

// Shorthand that turns the functions' std::string results into QString, so QCOMPARE prints both
// sides readably on failure.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// What ReadRegistryValue yields, as one comparable text.
QString ReadOrError(const FakeBackend& backend, std::u16string_view name)
{
    // Every read goes to the LocalMachine root and kCurrentVersionKey, so a test only decides
    // which value name holds what.
    try {
        const RegistryValue value =
            ReadRegistryValue(backend, RegistryRoot::LocalMachine, kCurrentVersionKey, name);
        // A DWORD comes back as a signed 32-bit integer; every other accepted type comes back as
        // UTF-16 text.
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            return QStringLiteral("integer %1").arg(*number);
        }
        return QStringLiteral("text ") + QString::fromStdU16String(std::get<std::u16string>(value));
    } catch (const RegistryError& error) {
        // The fake's messages read "message <code>", which is why the expected errors look like
        // "error 1012: message 1012".
        return QStringLiteral("error %1: %2").arg(error.code()).arg(Q(error.what()));
    }
}

// One field per gathered fact; the defaulted operator== compares all six strings member by member.
struct Gathering
{
    std::string date, name, servicePack, build, serial, address;
    bool operator==(const Gathering&) const = default;
};

// The initializers of a braced list run left to right, so the backend is queried in the same order
// on every gathering; serial is read and updated by the volume query.
Gathering Gather(const PlatformBackend& backend, std::uint32_t& serial)
{
    return {GetOSInstallDate(backend, kFormat),
            GetOSProductName(backend),
            GetOSServicePack(backend),
            GetOSBuildNumber(backend),
            GetVolumeSerialText(backend, serial),
            GetAdapterAddress(backend)};
}

// Six two-digit uppercase hex groups joined by hyphens, for example 00-0A-FF-10-20-3C.
const QRegularExpression kAdapterPattern(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"));

} // namespace

class MachineInfoTest : public QObject
{
    Q_OBJECT

private slots:
    // Text types stop at the first NUL and REG_EXPAND_SZ is returned unexpanded; a DWORD is
    // reinterpreted as signed; REG_BINARY is read as little-endian UTF-16 with an odd last byte
    // taken alone, so 41 00 | 16 04 | 43 gives "A", U+0416, "C". A DWORD shorter than four bytes,
    // REG_MULTI_SZ and REG_QWORD all fail with code 1012.
    void readsTheRegistryTypeTable_data()
    {
        QTest::addColumn<RawRegistryValue>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("REG_SZ up to the first NUL")
            << Utf16Value(kRegSz, u"Tarvelin\0tail\0"s) << "text Tarvelin";
        QTest::newRow("REG_SZ empty") << Utf16Value(kRegSz, u"\0"s) << "text ";
        QTest::newRow("REG_SZ without NUL") << Utf16Value(kRegSz, u"\u0416ava") << "text \u0416ava";
        QTest::newRow("REG_EXPAND_SZ unexpanded")
            << Utf16Value(kRegExpandSz, u"%SystemRoot%\\x\0"s) << "text %SystemRoot%\\x";
        // 0xFFFFFFFE is 2^32 - 2; as a signed 32-bit value it is -2.
        QTest::newRow("REG_DWORD 2^32-2 negative") << DwordValue(0xFFFFFFFEu) << "integer -2";
        QTest::newRow("REG_DWORD 2^31") << DwordValue(0x80000000u) << "integer -2147483648";
        QTest::newRow("REG_DWORD 2^31-1") << DwordValue(0x7FFFFFFFu) << "integer 2147483647";
        // Three bytes are too few for a DWORD.
        QTest::newRow("REG_DWORD short")
            << RawRegistryValue{kRegDword, {1, 2, 3}} << "error 1012: message 1012";
        QTest::newRow("REG_BINARY, odd last byte alone")
            << RawRegistryValue{kRegBinary, {0x41, 0x00, 0x16, 0x04, 0x43}} << "text A\u0416C";
        QTest::newRow("REG_MULTI_SZ")
            << Utf16Value(kRegMultiSz, u"a\0b\0\0"s) << "error 1012: message 1012";
        QTest::newRow("REG_QWORD")
            << RawRegistryValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}} << "error 1012: message 1012";
    }
    // Each row starts from a fresh fake with the stored value under the name "Value".
    void readsTheRegistryTypeTable()
    {
        QFETCH(RawRegistryValue, stored);
        QFETCH(QString, read);
        FakeBackend backend;
        backend.values[u"Value"] = stored;
        QCOMPARE(ReadOrError(backend, u"Value"), read);
    }

    // A missing value fails with the same code as an unsupported type.
    void failsOnMissingValuesAndKeys()
    {
        FakeBackend backend;
        QCOMPARE(ReadOrError(backend, u"Missing"), QStringLiteral("error 1012: message 1012"));
        // Once opening the key fails, that code wins even though the value exists.
        backend.openError = 5;
        backend.values[u"Value"] = DwordValue(1);
        QCOMPARE(ReadOrError(backend, u"Value"), QStringLiteral("error 5: message 5"));
    }

    // lastPath records the path the backend was asked to open; it must be relative to the root,
    // with no leading backslash.
    void dropsTheLeadingBackslashOfThePath()
    {
        FakeBackend backend;
        ReadOrError(backend, u"Value");
        QCOMPARE(QString::fromStdU16String(backend.lastPath),
                 QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
    }

    // A DWORD is signed seconds since the epoch in UTC: 0xFFFFFFFF reads as -1, one second before
    // 1970, and 0x80000000 as -2147483648 in 1901. An exact midnight drops the time part. REG_SZ
    // text is parsed as a number, rounded to whole seconds (59.5 gives 60) and may exceed 32 bits.
    // Text that is no number, a moment past the year 9999, or a REG_QWORD gives "Unknown".
    void formatsTheInstallDate_data()
    {
        QTest::addColumn<RawRegistryValue>("stored");
        QTest::addColumn<QString>("date");
        QTest::newRow("0, midnight: no time") << DwordValue(0) << "01.01.1970";
        QTest::newRow("1234567890") << DwordValue(1234567890) << "13.02.2009 23:31:30";
        QTest::newRow("4294967295 read as -1") << DwordValue(0xFFFFFFFFu) << "31.12.1969 23:59:59";
        QTest::newRow("lowest 32-bit") << DwordValue(0x80000000u) << "13.12.1901 20:45:52";
        QTest::newRow("one day later, midnight") << DwordValue(86400) << "02.01.1970";
        QTest::newRow("text, whole number")
            << Utf16Value(kRegSz, u"1234567890") << "13.02.2009 23:31:30";
        QTest::newRow("text, decimal rounded")
            << Utf16Value(kRegSz, u"59.5") << "01.01.1970 0:01:00";
        QTest::newRow("text, beyond 32 bits")
            << Utf16Value(kRegSz, u"4294967296") << "07.02.2106 6:28:16";
        QTest::newRow("text, not a number") << Utf16Value(kRegSz, u"soon") << "Unknown";
        // 253402300800 seconds is the first second of the year 10000.
        QTest::newRow("text, beyond the year 9999")
            << Utf16Value(kRegSz, u"253402300800") << "Unknown";
        QTest::newRow("REG_QWORD")
            << RawRegistryValue{kRegQword, {0, 0, 0, 0, 0, 0, 0, 0}} << "Unknown";
    }
    void formatsTheInstallDate()
    {
        QFETCH(RawRegistryValue, stored);
        QFETCH(QString, date);
        FakeBackend backend;
        backend.values[u"InstallDate"] = stored;
        // The stored value is read under the name InstallDate.
        QCOMPARE(Q(GetOSInstallDate(backend, kFormat)), date);
    }

    // TZ is set to nine hours ahead of UTC; the date must still be the UTC one.
    void installDateIgnoresTheTimeZone()
    {
        const char* const saved = std::getenv("TZ");
        // getenv's pointer may not survive setenv, so the old value is copied first.
        const std::string previous = saved ? saved : "";
        setenv("TZ", "JST-9", 1);
        tzset();
        FakeBackend backend;
        backend.values[u"InstallDate"] = DwordValue(1234567890);
        const std::string date = GetOSInstallDate(backend, kFormat);
        // TZ is restored before QCOMPARE, because a failing QCOMPARE returns from the test at once
        // and would leave the zone changed for later tests.
        saved ? setenv("TZ", previous.c_str(), 1) : unsetenv("TZ");
        tzset();
        QCOMPARE(Q(date), QStringLiteral("13.02.2009 23:31:30"));
    }

    void installDateIsUnknownWithoutValueOrFormat()
    {
        FakeBackend backend;
        QCOMPARE(Q(GetOSInstallDate(backend, kFormat)), QStringLiteral("Unknown"));
        backend.values[u"InstallDate"] = DwordValue(0);
        // A default-constructed format gives "Unknown" even for a valid value.
        QCOMPARE(Q(GetOSInstallDate(backend, InstallDateFormat{})), QStringLiteral("Unknown"));
    }

    // A fraction a hair short of a whole second still shows that second.
    void roundsTheTimeOfDayToTheMillisecond()
    {
        // Steps of 997 seconds, which does not divide 86400, land on about 87 different times
        // across one UTC day; the expected text is built by Qt on its own, with the date alone at
        // midnight.
        for (std::int64_t seconds = 1'600'000'000; seconds < 1'600'086'400; seconds += 997) {
            const QDateTime instant = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
            const QString expected = instant.time() == QTime(0, 0)
                                         ? instant.date().toString(QStringLiteral("dd.MM.yyyy"))
                                         : instant.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
            // value_or("none") makes a missing result fail the comparison rather than match.
            QCOMPARE(Q(FormatInstallDate(seconds, kFormat).value_or("none")), expected);
        }
    }

    // A DWORD build number is shown signed (0xFFFFFFFB gives "-5"); types that ReadRegistryValue
    // rejects give "Unknown" here instead of an error.
    void readsTheTextFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RawRegistryValue>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("product name")
            << "ProductName" << Utf16Value(kRegSz, u"Windows XP\0"s) << "Windows XP";
        QTest::newRow("service pack empty") << "CSDVersion" << Utf16Value(kRegSz, u"\0"s) << "";
        QTest::newRow("build number as DWORD")
            << "CurrentBuildNumber" << DwordValue(0xFFFFFFFBu) << "-5";
        QTest::newRow("Cyrillic product name")
            << "ProductName" << Utf16Value(kRegSz, u"\u041e\u0421") << "\u041e\u0421";
        QTest::newRow("REG_MULTI_SZ")
            << "CSDVersion" << Utf16Value(kRegMultiSz, u"a\0\0"s) << "Unknown";
        QTest::newRow("REG_QWORD")
            << "CurrentBuildNumber" << RawRegistryValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}
            << "Unknown";
    }
    void readsTheTextFacts()
    {
        QFETCH(QString, name);
        QFETCH(RawRegistryValue, stored);
        QFETCH(QString, text);
        FakeBackend backend;
        backend.values[name.toStdU16String()] = stored;
        // The row's value name picks the getter that reads it.
        const QString actual = Q(name == u"ProductName"  ? GetOSProductName(backend)
                                 : name == u"CSDVersion" ? GetOSServicePack(backend)
                                                         : GetOSBuildNumber(backend));
        QCOMPARE(actual, text);
    }

    void textFactsAreUnknownWhenAbsent()
    {
        FakeBackend backend;
        QCOMPARE(Q(GetOSProductName(backend)), QStringLiteral("Unknown"));
        QCOMPARE(Q(GetOSServicePack(backend)), QStringLiteral("Unknown"));
        QCOMPARE(Q(GetOSBuildNumber(backend)), QStringLiteral("Unknown"));
    }

    // The second call must see the changed value, so nothing may be cached between calls.
    void rereadsTheRegistryOnEveryCall()
    {
        FakeBackend backend;
        backend.values[u"CSDVersion"] = Utf16Value(kRegSz, u"Service Pack 2");
        QCOMPARE(Q(GetOSServicePack(backend)), QStringLiteral("Service Pack 2"));
        backend.values[u"CSDVersion"] = Utf16Value(kRegSz, u"Service Pack 3");
        QCOMPARE(Q(GetOSServicePack(backend)), QStringLiteral("Service Pack 3"));
    }

    void writesTheAdapterAddress()
    {
        FakeBackend backend;
        // Only the first adapter number, 7, is used; the backend is queried twice with it and
        // never with 3.
        backend.lanas = {7, 3};
        backend.status = AdapterAddress{0x00, 0x0A, 0xFF, 0x10, 0x20, 0x3C};
        QCOMPARE(Q(GetAdapterAddress(backend)), QStringLiteral("00-0A-FF-10-20-3C"));
        QCOMPARE(backend.queriedLanas, (std::vector<std::uint8_t>{7, 7}));
    }

    // Each row lets exactly one of the three steps fail; any one failure is enough for "Unknown".
    void adapterAddressIsUnknownWhenAnyStepFails_data()
    {
        QTest::addColumn<bool>("enumerated");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("status");
        QTest::newRow("no adapter") << false << true << true;
        QTest::newRow("reset fails") << true << false << true;
        QTest::newRow("status fails") << true << true << false;
    }
    void adapterAddressIsUnknownWhenAnyStepFails()
    {
        QFETCH(bool, enumerated);
        QFETCH(bool, reset);
        QFETCH(bool, status);
        FakeBackend backend;
        if (enumerated) {
            // Adapter number 0 counts as an adapter; an empty list means none was found.
            backend.lanas = {0};
        }
        backend.resetSucceeds = reset;
        if (status) {
            backend.status = AdapterAddress{1, 2, 3, 4, 5, 6};
        }
        QCOMPARE(Q(GetAdapterAddress(backend)), QStringLiteral("Unknown"));
    }

    // Eight uppercase hex digits, zero-padded on the left.
    void writesTheVolumeSerial_data()
    {
        QTest::addColumn<quint32>("serial");
        QTest::addColumn<QString>("text");
        QTest::newRow("ABCD") << quint32{0xABCD} << "0000ABCD";
        QTest::newRow("all bits") << quint32{0xFFFFFFFF} << "FFFFFFFF";
        QTest::newRow("zero") << quint32{0} << "00000000";
        QTest::newRow("mixed") << quint32{0x1234ABCD} << "1234ABCD";
    }
    void writesTheVolumeSerial()
    {
        QFETCH(quint32, serial);
        QFETCH(QString, text);
        FakeBackend backend;
        backend.volumeAnswers = {serial};
        // The preset pattern shows that a successful query overwrites the kept serial.
        std::uint32_t kept = 0x55555555;
        QCOMPARE(Q(GetVolumeSerialText(backend, kept)), text);
        QCOMPARE(kept, serial);
    }

    void failedVolumeQueryKeepsTheLastGoodSerial()
    {
        FakeBackend backend;
        // One answer is used per call: the first fails and shows the kept 0, the second succeeds
        // and stores 0xABCD, the third fails and shows 0xABCD again.
        backend.volumeAnswers = {std::nullopt, 0xABCDu, std::nullopt};
        std::uint32_t kept = 0;
        QCOMPARE(Q(GetVolumeSerialText(backend, kept)), QStringLiteral("00000000"));
        QCOMPARE(Q(GetVolumeSerialText(backend, kept)), QStringLiteral("0000ABCD"));
        QCOMPARE(Q(GetVolumeSerialText(backend, kept)), QStringLiteral("0000ABCD"));
    }

    void twoGatheringsGiveTheSameValues()
    {
        FakeBackend backend;
        backend.values[u"InstallDate"] = DwordValue(1234567890);
        // CSDVersion is left absent, so the service pack is "Unknown" in both gatherings.
        backend.values[u"ProductName"] = Utf16Value(kRegSz, u"Windows 7");
        backend.values[u"CurrentBuildNumber"] = Utf16Value(kRegSz, u"7601");
        backend.lanas = {0};
        backend.status = AdapterAddress{0x00, 0x0A, 0xFF, 0x10, 0x20, 0x3C};
        backend.volumeAnswers = {0x1234ABCD};
        std::uint32_t serial = 0;
        const Gathering first = Gather(backend, serial);
        QVERIFY(first == Gather(backend, serial));
        QCOMPARE(Q(first.serial), QStringLiteral("1234ABCD"));
    }

    // On the host the build number must match the kernel release reported by uname, and the
    // service pack must be "Unknown"; the date may be "Unknown" or follow kFormat, with or without
    // a time.
    void thisMachineYieldsWellFormedValues()
    {
        std::uint32_t serial = 0;
        const Gathering first = Gather(SystemBackend(), serial);
        QVERIFY(first == Gather(SystemBackend(), serial));
        // The overload without arguments must agree with the serial gathered through
        // SystemBackend.
        QCOMPARE(Q(GetVolumeSerialText()), Q(first.serial));
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(Q(first.serial)).hasMatch());
        QVERIFY2(first.address == "Unknown" || kAdapterPattern.match(Q(first.address)).hasMatch(),
                 first.address.c_str());
        QVERIFY2(first.date == "Unknown" ||
                     QRegularExpression(
                         QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d?\\d:\\d\\d:\\d\\d)?$"))
                         .match(Q(first.date))
                         .hasMatch(),
                 first.date.c_str());
        QVERIFY2(!first.name.empty() && first.name != "Unknown" && !first.name.starts_with('"'),
                 first.name.c_str());
        QCOMPARE(Q(first.servicePack), QStringLiteral("Unknown"));
        // Zero-initialised so the fields hold terminated strings even before uname fills them.
        utsname names{};
        QCOMPARE(uname(&names), 0);
        QCOMPARE(Q(first.build), QString::fromUtf8(names.release));
        qInfo("%s | %s | installed %s | adapter %s | volume %s", first.name.c_str(),
              first.build.c_str(), first.date.c_str(), first.address.c_str(), first.serial.c_str());
    }

    void convertsBetweenUtf16AndUtf8_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("utf16");
        QTest::newRow("ASCII") << QByteArray("Tarvelin") << QStringLiteral("Tarvelin");
        QTest::newRow("Cyrillic") << QByteArray("\xd0\x9e\xd0\xa1")
                                  << QStringLiteral("\u041e\u0421");
        // U+1F600 lies outside the BMP: two UTF-16 units, a surrogate pair, and four UTF-8 bytes.
        QTest::newRow("beyond the BMP")
            << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf16(u"\U0001F600");
    }
    void convertsBetweenUtf16AndUtf8()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, utf16);
        QCOMPARE(QByteArray::fromStdString(Utf16ToUtf8(utf16.toStdU16String())), utf8);
        QCOMPARE(QString::fromStdU16String(Utf8ToUtf16(utf8.toStdString())), utf16);
    }

    void replacesMalformedText()
    {
        // The literal is split because a hex escape would otherwise swallow the following "b" as
        // another hex digit; the lone high surrogate D800 becomes EF BF BD, U+FFFD in UTF-8.
        QCOMPARE(QByteArray::fromStdString(Utf16ToUtf8(u"a\xD800"
                                                       "b")),
                 QByteArray("a\xef\xbf\xbd"
                            "b"));
        // The three malformed bytes, 0xFF and the overlong C0 80, yield two replacement
        // characters.
        QCOMPARE(QString::fromStdU16String(Utf8ToUtf16("a\xff\xc0\x80")),
                 QString::fromUtf16(u"a\uFFFD\uFFFD"));
    }
};

// Runs every slot without creating a QApplication.
QTEST_APPLESS_MAIN(MachineInfoTest)
#include "test_machineinfo.moc"
