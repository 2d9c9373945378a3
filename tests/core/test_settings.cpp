#include "application/settings.h"

#include <QTemporaryDir>
#include <QTest>
#include <fstream>

using namespace tarvelin;

namespace {

std::filesystem::path DirPath(const QTemporaryDir& dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyTextKeepsTheBuiltInValues()
    {
        const Settings settings = ParseSettings("");
        QCOMPARE(settings.mail.port, 25);
        QCOMPARE(settings.mail.password, std::string("vudolzam"));
        QCOMPARE(settings.mail.connectTimeoutMs, 10000L);
        QVERIFY(settings.mail.startTls == StartTlsMode::Try);
        QVERIFY(settings.fileKey == Settings::DefaultFileKey());
    }

    void readsEveryKey()
    {
        const Settings settings = ParseSettings("; comment line\n"
                                                "[Mail]\n"
                                                "Host = 127.0.0.1\n"
                                                "Port=2525\n"
                                                "User=sender@velmora.example   ; the mailbox\n"
                                                "Password=\"se;cret \"\n"
                                                "RegistrationAddress=reg@velmora.example\n"
                                                "ReplyToAddress=noreply@velmora.example\n"
                                                "ConnectTimeoutMs=1500\n"
                                                "StartTls=require\n"
                                                "\n"
                                                "[ApplicationFile]\n"
                                                "Key=1 -1 2 4294967295 0 0 0 -2147483648\n");
        QCOMPARE(settings.mail.host, std::string("127.0.0.1"));
        QCOMPARE(settings.mail.port, 2525);
        QCOMPARE(settings.mail.user, std::string("sender@velmora.example"));
        QCOMPARE(settings.mail.password, std::string("se;cret "));
        QCOMPARE(settings.mail.registrationAddress, std::string("reg@velmora.example"));
        QCOMPARE(settings.mail.connectTimeoutMs, 1500L);
        QVERIFY(settings.mail.startTls == StartTlsMode::Require);
        const FileKey expected{1, 0xFFFFFFFFu, 2, 0xFFFFFFFFu, 0, 0, 0, 0x80000000u};
        QVERIFY(settings.fileKey == expected);
    }

    void invalidValueNamesTheSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("named");
        QTest::newRow("port zero") << QByteArray("[Mail]\nPort=0\n") << "[Mail] Port";
        QTest::newRow("port too large") << QByteArray("[Mail]\nPort=65536\n") << "[Mail] Port";
        QTest::newRow("port not a number") << QByteArray("[Mail]\nPort=25a\n") << "[Mail] Port";
        QTest::newRow("seven key words")
            << QByteArray("[ApplicationFile]\nKey=1 2 3 4 5 6 7\n") << "[ApplicationFile] Key";
        QTest::newRow("nine key words")
            << QByteArray("[ApplicationFile]\nKey=1 2 3 4 5 6 7 8 9\n") << "[ApplicationFile] Key";
        QTest::newRow("key word above 32 bits")
            << QByteArray("[ApplicationFile]\nKey=4294967296 0 0 0 0 0 0 0\n")
            << "[ApplicationFile] Key";
        QTest::newRow("key word below 32 bits")
            << QByteArray("[ApplicationFile]\nKey=-2147483649 0 0 0 0 0 0 0\n")
            << "[ApplicationFile] Key";
        QTest::newRow("key word not a number")
            << QByteArray("[ApplicationFile]\nKey=1 2 3 4 5 6 7 x\n") << "[ApplicationFile] Key";
        QTest::newRow("unknown tls mode")
            << QByteArray("[Mail]\nStartTls=maybe\n") << "[Mail] StartTls";
        QTest::newRow("address with a header break")
            << QByteArray("[Mail]\nUser=a@b.example>, <c@d.example\n") << "[Mail] User";
        QTest::newRow("empty host") << QByteArray("[Mail]\nHost=\n") << "[Mail] Host";
        QTest::newRow("zero timeout")
            << QByteArray("[Mail]\nConnectTimeoutMs=0\n") << "[Mail] ConnectTimeoutMs";
        QTest::newRow("misspelt key") << QByteArray("[Mail]\nPasswrod=x\n") << "[Mail] Passwrod";
    }

    void invalidValueNamesTheSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, named);
        try {
            ParseSettings(ini.toStdString());
            QFAIL("no error");
        } catch (const SettingsError& error) {
            QVERIFY2(QString::fromStdString(error.what()).contains(named), error.what());
        }
    }

    void missingFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        const Settings settings = LoadSettings(DirPath(dir) / "tarvelin.ini");
        QCOMPARE(settings.mail.host, std::string("smtp.velmora.example"));
    }

    void environmentNamesAnotherFile()
    {
        QTemporaryDir dir;
        const auto named = DirPath(dir) / "other.ini";
        std::ofstream(named) << "[Mail]\nPort=587\n";
        qputenv("TARVELIN_CONFIG", QByteArray::fromStdString(named.string()));
        const auto path = SettingsPath(DirPath(dir));
        qunsetenv("TARVELIN_CONFIG");
        QCOMPARE(path, named);
        QCOMPARE(LoadSettings(path).mail.port, 587);
        QCOMPARE(SettingsPath(DirPath(dir)), DirPath(dir) / "tarvelin.ini");
    }
};

QTEST_APPLESS_MAIN(SettingsTest)
#include "test_settings.moc"
