// The window walked through all five pages on a real desktop (Xvfb with openbox): its native
// window is created once, so it keeps its id and its place on the screen throughout, the
// browser's warming and first showing included.
#include "../gui/windowfixture.h"
#include "wizard/rulespage.h"
#include "xdesktop.h"

using namespace tarvelin;

class DesktopWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void nativeWindowKeepsItsIdAndPlaceThroughEveryPage()
    {
        XDesktop desktop;
        QVERIFY2(desktop.error().isEmpty(), qPrintable(desktop.error()));
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        const auto window = static_cast<std::uint32_t>(fx.form->winId());
        fx.form->show();
        QVERIFY(QTest::qWaitFor([&] { return desktop.isViewable(window); }, 15000));
        const QPoint place = desktop.rootPosition(window);

        const auto stays = [&](const char* step) {
            // Time for the browser to start, be shown and draw.
            QTest::qWait(1500);
            QVERIFY2(static_cast<std::uint32_t>(fx.form->winId()) == window, step);
            QVERIFY2(desktop.isViewable(window), step);
            QVERIFY2(desktop.rootPosition(window) == place, step);
        };
        stays("welcome page, browser warmed");
        QVERIFY(fx.form->rulesPage().browser() != nullptr);
        fx.click("Begin1");
        stays("rules page");
        fx.readRules();
        fx.click("Next2");
        stays("questionnaire");
        fx.click("Back3");
        fx.click("LinkPB");
        stays("rules page, another document");
        fx.click("Back2");
        fx.fillQuestionnaire(QStringLiteral("43215"));
        stays("test page");
        fx.takeTest(20);
        fx.click("Next4");
        stays("finish page");
        fx.click("Back5");
        stays("test page again");
    }
};

QTEST_MAIN(DesktopWalkTest)
#include "test_desktopwalk.moc"
