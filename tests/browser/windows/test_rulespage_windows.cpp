// The rules page of the Windows program with Windows' own web browser control, driven by real
// keys under Wine: Tab reaches the document like any other control of the page, Windows' own
// keyboard focus goes into the control's windows, and Tab and Shift+Tab take it out again.
#include "nativeinput.h"
#include "tests/gui/windowfixture.h"

using namespace tarvelin;

class RulesPageWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void tabEntersAndLeavesTheDocument()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("rules unread"));
        fx.form->show();
        QWidget* view = fx.find("WebBrowser");
        const auto viewWindow = reinterpret_cast<HWND>(view->winId());
        const auto formWindow = reinterpret_cast<HWND>(fx.form->winId());
        const auto inDocument = [&] {
            return view->hasFocus() && WithinWindow(viewWindow, GetFocus()) &&
                   GetFocus() != viewWindow;
        };
        const auto outside = [&] {
            return !view->hasFocus() && fx.form->focusWidget() != nullptr &&
                   GetFocus() == formWindow;
        };

        // From «Далее», along the page's order, into the document.
        QVERIFY(FocusOnActiveWindow(fx.find("Next2pic")));
        for (int stop = 0; stop < 10 && !view->hasFocus(); ++stop) {
            QWidget* from = fx.form->focusWidget();
            PressTab(true);
            QVERIFY(
                QTest::qWaitFor([&] { return fx.form->focusWidget() != from; }, kInputPatienceMs));
        }
        QTRY_VERIFY_WITH_TIMEOUT(inDocument(), kInputPatienceMs);

        PressTab(true);
        QTRY_VERIFY_WITH_TIMEOUT(outside(), kInputPatienceMs);
        QWidget* after = fx.form->focusWidget();

        PressTab(false);
        QTRY_VERIFY_WITH_TIMEOUT(inDocument(), kInputPatienceMs);

        PressTab(false);
        QTRY_VERIFY_WITH_TIMEOUT(outside(), kInputPatienceMs);
        QVERIFY(fx.form->focusWidget() != after);

        PressTab(true);
        QTRY_VERIFY_WITH_TIMEOUT(inDocument(), kInputPatienceMs);
    }
};

QTEST_MAIN(RulesPageWindowsTest)
#include "test_rulespage_windows.moc"
