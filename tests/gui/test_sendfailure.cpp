// The failure box names why the mail could not go: here, the player's libcurl is older than the
// mailer needs. This program stands in for that libcurl's version query: the mail module, loaded
// at run time, finds this program's curl_version_info before the library's own.
#include "windowfixture.h"

#include <curl/curl.h>

using namespace tarvelin;

extern "C" curl_version_info_data* curl_version_info(CURLversion)
{
    static curl_version_info_data old = [] {
        curl_version_info_data info{};
        info.age = CURLVERSION_NOW;
        info.version = "7.68.0";
        info.version_num = 0x074400;
        return info;
    }();
    return &old;
}

class SendFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void failureBoxKeepsItsTextAndNamesTheOldLibcurl()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        fx.find<QPushButton>("Send")->click();
        QCOMPARE(fx.boxes.size(), std::size_t(2));
        QVERIFY(fx.boxes[0].kind == MessageKind::Error);
        QCOMPARE(fx.boxes[0].text, QStringLiteral("Невозможно отправить вашу заявку через "
                                                  "интернет, проверьте настройки вашего фаервола"));
        QCOMPARE(fx.boxes[0].detail,
                 QStringLiteral("libcurl 7.68.0 is older than 7.71.0, which the mailer needs"));
        QVERIFY(fx.boxes[1].kind == MessageKind::Notice);
        QVERIFY(fx.find<QPushButton>("Send")->isEnabled());
    }
};

QTEST_MAIN(SendFailureTest)
#include "test_sendfailure.moc"
