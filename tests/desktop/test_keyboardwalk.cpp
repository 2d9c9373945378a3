// The whole road walked by keyboard alone on a real desktop (Xvfb with openbox): keys go in
// through the X server (XTEST), from the welcome page to the mail the finish page sends; and the
// focus mark as the screen shows it before and after the first key. Time is driven by the
// countdown's handler, not waited for.
#include "../delivery/smtppeer.h"
#include "../gui/windowfixture.h"
#include "wizard/rulespage.h"
#include "xdesktop.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace tarvelin;

namespace {

// The named control the keyboard stands on.
QString FocusedControl()
{
    return NamedControl(QApplication::focusWidget());
}

bool FocusReaches(const QString& control)
{
    return QTest::qWaitFor([&] { return FocusedControl() == control; }, 5000);
}

// Presses Tab until the keyboard stands on `control`, as a player who listens does.
bool TabTo(const QString& control)
{
    for (int presses = 0; presses < 40; ++presses) {
        if (FocusedControl() == control) {
            return true;
        }
        const QString before = FocusedControl();
        if (!XDesktop::pressKey("Tab")) {
            return false;
        }
        if (!QTest::qWaitFor([&] { return FocusedControl() != before; }, 2000)) {
            return false;
        }
    }
    return FocusedControl() == control;
}

bool Press(const char* key)
{
    const bool pressed = XDesktop::pressKey(key);
    // Time for the window to take the key from the X server.
    QTest::qWait(150);
    return pressed;
}

// Starts the window as a player does, active through the window manager, and waits for the
// browser to warm behind the welcome page.
bool ShowActive(XDesktop& desktop, const WindowFixture& fx)
{
    if (!fx.form->FormCreate()) {
        return false;
    }
    const auto window = static_cast<std::uint32_t>(fx.form->winId());
    fx.form->show();
    return QTest::qWaitFor([&] { return desktop.isViewable(window); }, 15000) &&
           XDesktop::activate(window) &&
           QTest::qWaitFor([&] { return fx.form->isActiveWindow(); }, 10000) &&
           QTest::qWaitFor([&] { return fx.form->rulesPage().browser() != nullptr; }, 15000);
}

// A left click of the pointer on the middle of a control.
bool ClickOn(const QWidget* control)
{
    return XDesktop::click(control->mapToGlobal(control->rect().center()));
}

// Whether two pictures of one place agree but for the rounding of anti-aliased edges: the focus
// mark alone covers a tenth of a control.
bool Alike(const QImage& one, const QImage& other)
{
    if (one.size() != other.size()) {
        return false;
    }
    qsizetype differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QColor a = one.pixelColor(x, y);
            const QColor b = other.pixelColor(x, y);
            const int difference =
                std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())});
            differing += difference > 32 ? 1 : 0;
        }
    }
    return differing * 50 <= qsizetype(one.width()) * one.height();
}

// Whether the screen shows the focus mark on a control: the green of the mark where the control
// stands, once the screen shows what the window draws there; none when it never does.
std::optional<bool> MarkOnScreen(XDesktop& desktop, const QWidget* control)
{
    QWidget* window = control->window();
    const QRect drawn(control->mapTo(window, QPoint(0, 0)), control->size());
    const QRect shown(control->mapToGlobal(QPoint(0, 0)), control->size());
    QImage screen;
    if (!QTest::qWaitFor(
            [&] {
                screen = desktop.grab(shown);
                return Alike(screen, window->grab(drawn).toImage());
            },
            5000)) {
        return std::nullopt;
    }
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixelColor(x, y) == kLime) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class KeyboardWalkTest : public QObject
{
    Q_OBJECT

private:
    // What the screen shows of the window, kept where TARVELIN_SCREENSHOT_DIR says.
    void keepScreenshot(XDesktop& desktop, std::uint32_t window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TARVELIN_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        QTest::qWait(300);
        QDir().mkpath(folder);
        desktop.grab(desktop.geometry(window))
            .save(QDir(folder).filePath(QStringLiteral("keyboard-%1.png").arg(name)));
    }

private slots:
    // The focus mark as a player sees it on the screen: none while the mouse alone moves on,
    // from the first Tab on where the keyboard stands, and still there after a click.
    void focusMarkComesWithTheKeyboard()
    {
        XDesktop desktop;
        QVERIFY2(desktop.error().isEmpty(), qPrintable(desktop.error()));
        WindowFixture fx;
        QVERIFY(ShowActive(desktop, fx));
        const auto window = static_cast<std::uint32_t>(fx.form->winId());
        QWidget* start = fx.find("Begin1pic");
        QWidget* next = fx.find("Next2pic");
        QCOMPARE(FocusedControl(), QStringLiteral("Begin1pic"));
        QVERIFY(MarkOnScreen(desktop, start) == false);

        QVERIFY(ClickOn(fx.find("Begin1")));
        QVERIFY(FocusReaches(QStringLiteral("Next2pic")));
        QVERIFY(MarkOnScreen(desktop, next) == false);
        keepScreenshot(desktop, window, QStringLiteral("mark-mouse"));

        QVERIFY(Press("Tab"));
        QVERIFY(FocusReaches(QStringLiteral("min2")));
        QVERIFY(MarkOnScreen(desktop, fx.find("min2")) == true);
        QVERIFY(MarkOnScreen(desktop, next) == false);
        QVERIFY(Press("shift+Tab"));
        QVERIFY(FocusReaches(QStringLiteral("Next2pic")));
        QVERIFY(MarkOnScreen(desktop, next) == true);
        keepScreenshot(desktop, window, QStringLiteral("mark-keyboard"));

        QVERIFY(ClickOn(fx.find("Back2")));
        QVERIFY(FocusReaches(QStringLiteral("Begin1pic")));
        QVERIFY(MarkOnScreen(desktop, start) == true);
    }

    void playerReachesTheMailWithoutTheMouse()
    {
        XDesktop desktop;
        QVERIFY2(desktop.error().isEmpty(), qPrintable(desktop.error()));
        SmtpPeer peer({});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        WindowFixture fx("WinNT", LocalMailSettings(peer.port()));
        QVERIFY(ShowActive(desktop, fx));
        const auto window = static_cast<std::uint32_t>(fx.form->winId());
        // The browser leaves the keyboard where it stands.
        QTest::qWait(2000);
        QCOMPARE(FocusedControl(), QStringLiteral("Begin1pic"));
        keepScreenshot(desktop, window, QStringLiteral("welcome"));

        // The rules: "Далее" takes the focus and refuses until the countdown has run out.
        QVERIFY(Press("Return"));
        QCOMPARE(fx.form->state().page, Page::Rules);
        QVERIFY(FocusReaches(QStringLiteral("Next2pic")));
        keepScreenshot(desktop, window, QStringLiteral("rules"));
        QVERIFY(Press("space"));
        QCOMPARE(fx.form->state().page, Page::Rules);
        fx.readRules();
        QVERIFY(Press("Return"));
        QCOMPARE(fx.form->state().page, Page::RegInfo);

        // The questionnaire, field by field in the order Tab visits them.
        // Latin letters and digits are typed; Cyrillic ones are pasted with Ctrl+V, since
        // xdotool lends a spare key to each letter the keyboard lacks only for a moment.
        QVERIFY(FocusReaches(QStringLiteral("NameEd")));
        QVERIFY(XDesktop::paste(QStringLiteral("Иван Петров")));
        QVERIFY(TabTo(QStringLiteral("gNickEd")));
        QVERIFY(XDesktop::type(QStringLiteral("Sniper")));
        QVERIFY(TabTo(QStringLiteral("PIDEd")));
        QVERIFY(XDesktop::type(QStringLiteral("43215")));
        QVERIFY(TabTo(QStringLiteral("GamerLevel")));
        QVERIFY(Press("Down"));
        // The birth date: to the year with the arrows, then twenty years back.
        QVERIFY(TabTo(QStringLiteral("AgeP")));
        QVERIFY(Press("Right"));
        QVERIFY(Press("Right"));
        for (int year = 0; year < 20; ++year) {
            QVERIFY(XDesktop::pressKey("Down"));
        }
        QVERIFY(TabTo(QStringLiteral("Comment")));
        QVERIFY(XDesktop::paste(QStringLiteral("Играю с 2008 года")));
        QVERIFY(TabTo(QStringLiteral("CityEd")));
        QVERIFY(XDesktop::paste(QStringLiteral("Москва")));
        QVERIFY(TabTo(QStringLiteral("Next3Pic")));
        keepScreenshot(desktop, window, QStringLiteral("questionnaire"));
        QVERIFY(Press("Return"));
        QVERIFY2(fx.boxes.empty(), fx.boxes.empty() ? "" : qPrintable(fx.boxes.front().text));
        QCOMPARE(fx.form->state().page, Page::RegTest);
        QCOMPARE(fx.form->state().record.Name, std::u16string(u"Иван Петров"));
        QCOMPARE(fx.form->state().record.AgeYears, std::u16string(u"20"));
        QCOMPARE(fx.form->state().record.City, std::u16string(u"Москва"));
        QCOMPARE(fx.form->state().record.Nick, std::u16string(u"Sniper"));
        QCOMPARE(fx.form->state().record.PID, std::u16string(u"43215"));
        QCOMPARE(fx.form->state().record.GamerLevel, std::u16string(u"Любитель"));
        QCOMPARE(fx.form->state().record.Comment,
                 std::vector<std::u16string>{u"Играю с 2008 года"});

        // The test: each answer chosen with Tab and pressed with Space or Return.
        QVERIFY(FocusReaches(QStringLiteral("BeginTest")));
        QVERIFY(Press("Return"));
        for (int question = 1; question <= 20; ++question) {
            const QString box = QStringLiteral("Q%1").arg(question, 2, 10, QLatin1Char('0'));
            QVERIFY(FocusReaches(box + QStringLiteral("AnsA")));
            int answer = 1;
            while (!IsCorrectAnswer(question, answer)) {
                ++answer;
            }
            QVERIFY(TabTo(box + QStringLiteral("Ans") + QLatin1Char("ABCD"[answer - 1])));
            QVERIFY(Press(question % 2 == 0 ? "space" : "Return"));
            QCOMPARE(fx.form->state().questionCounter, question + 1);
        }
        QCOMPARE(fx.form->state().testScore, std::int64_t(200));
        QVERIFY(FocusReaches(QStringLiteral("Next4pic")));
        keepScreenshot(desktop, window, QStringLiteral("test"));

        // The finish page: Send, and the mail arrives.
        QVERIFY(Press("Return"));
        QCOMPARE(fx.form->state().page, Page::RegFinish);
        QVERIFY(FocusReaches(QStringLiteral("Send")));
        keepScreenshot(desktop, window, QStringLiteral("finish"));
        QVERIFY(XDesktop::pressKey("space"));
        QVERIFY(QTest::qWaitFor([&] { return !fx.boxes.empty(); }, 30000));
        QCOMPARE(fx.boxes.back().text,
                 QStringLiteral("Ваша заявка на регистрацию успешно отправлена"));
        QCOMPARE(peer.storedMessages().size(), 1);
        // The sent button is done with; the keyboard stands on the other way to deliver.
        QCOMPARE(FocusedControl(), QStringLiteral("SaveAsFile"));
    }
};

QTEST_MAIN(KeyboardWalkTest)
#include "test_keyboardwalk.moc"
