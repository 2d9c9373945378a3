// The mail settings handed to the mail module arrive there as the program had them.
#include "application/mailmodule/modulesettings.h"

#include <QTest>

using namespace tarvelin;

// Lets QTest columns hold StartTlsMode values.
Q_DECLARE_METATYPE(StartTlsMode)

class ModuleSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void everySettingCrossesIntoTheModuleUnchanged_data()
    {
        QTest::addColumn<StartTlsMode>("startTls");
        QTest::addColumn<int>("moduleMode");
        // Each StartTlsMode value must become its own TarvelinStartTls constant, compared as int.
        QTest::newRow("try") << StartTlsMode::Try << int(TarvelinStartTlsTry);
        QTest::newRow("require") << StartTlsMode::Require << int(TarvelinStartTlsRequire);
        QTest::newRow("off") << StartTlsMode::Off << int(TarvelinStartTlsOff);
    }

    void everySettingCrossesIntoTheModuleUnchanged()
    {
        QFETCH(StartTlsMode, startTls);
        QFETCH(int, moduleMode);
        MailSettings mail;
        mail.host = "mail.velmora.example";
        mail.port = 2525;
        mail.user = "sender@velmora.example";
        // The password carries a semicolon, a space and non-ASCII bytes, and the reply address is
        // empty. Any trimming, quoting or dropping of empty values on the way would therefore
        // show.
        mail.password = "se;cret \xC3\xA9";
        mail.registrationAddress = "apply@velmora.example";
        mail.replyToAddress = "";
        mail.connectTimeoutMs = 1234;
        mail.startTls = startTls;

        // ToModuleSettings builds the module's struct and FromModuleSettings reads it back. Only
        // the mode is checked on the struct itself; every other field is checked after the return
        // trip.
        const TarvelinMailSettings crossing = ToModuleSettings(mail);
        QCOMPARE(int(crossing.startTls), moduleMode);
        const MailSettings arrived = FromModuleSettings(crossing);
        QCOMPARE(arrived.host, mail.host);
        QCOMPARE(arrived.port, mail.port);
        QCOMPARE(arrived.user, mail.user);
        QCOMPARE(arrived.password, mail.password);
        QCOMPARE(arrived.registrationAddress, mail.registrationAddress);
        QCOMPARE(arrived.replyToAddress, mail.replyToAddress);
        QCOMPARE(arrived.connectTimeoutMs, mail.connectTimeoutMs);
        QVERIFY(arrived.startTls == startTls);
    }
};

QTEST_GUILESS_MAIN(ModuleSettingsTest)
#include "test_modulesettings.moc"
