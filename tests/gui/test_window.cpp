/*
 * Drives the wizard window through a WindowFixture and checks its start, fades, page moves, gates,
 * reading countdown, pages built on first visit, embedded browser, date pickers, Qt translations
 * and window dragging. Each test builds its own fixture and calls FormCreate first. It then
 * reaches a situation by clicking named controls or by calling timer handlers such as
 * ABlendInTimTimer and SecTimerTimer directly, so only the GuardedTimer test waits on real time.
 * The fixture records message boxes in boxes and end requests in programEnds, and the assertions
 * read both afterwards.
 */
#include "app/translations.h"
#include "windowfixture.h"
#include "wizard/rulespage.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tarvelin;

namespace {

// Joins, in a fixed order, the names of the five page panels that are visible to the form. A
// result of exactly one name means that page is up and the other four are hidden; two visible
// panels would give something like "Main,Rules" and fail any comparison with a single name.
QString VisiblePanel(const WindowFixture& fx)
{
    QStringList visible;
    for (const char* name : {"Main", "Rules", "RegInfo", "RegTest", "RegFinish"}) {
        // isVisibleTo checks the parent chain up to the form, not the screen, so this also works
        // in tests that never call show.
        if (fx.find(name)->isVisibleTo(fx.form.get())) {
            visible << QString::fromLatin1(name);
        }
    }
    return visible.join(u',');
}

} // namespace

class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Platform strings handed to the fixture's constructor; FormCreate must refuse each of them.
    void startIsRefusedOutsideTheNtFamily_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("Win95") << "Win95";
        QTest::newRow("Win32s") << "Win32s";
        QTest::newRow("Unknown Platform") << "Unknown Platform";
    }

    void startIsRefusedOutsideTheNtFamily()
    {
        QFETCH(QString, platform);
        WindowFixture fx(platform.toStdString());
        // FormCreate returning false is the refusal; exactly one error box with the fixed caption
        // and text must have been raised, and no other box.
        QVERIFY(!fx.form->FormCreate());
        QCOMPARE(fx.boxes.size(), std::size_t(1));
        QVERIFY(fx.boxes[0].kind == MessageKind::Error);
        QCOMPARE(fx.boxes[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(fx.boxes[0].text,
                 QStringLiteral(
                     " Запуск программы возможен только с Windows NT / 2000 / XP или выше! "));
    }

    void startOnNtShowsTheWelcomePageWithTitles()
    {
        WindowFixture fx;
        // The default fixture gives a platform that FormCreate accepts, and a clean start raises
        // no box at all.
        QVERIFY(fx.form->FormCreate());
        QVERIFY(fx.boxes.empty());
        QCOMPARE(fx.form->windowTitle(), QStringLiteral("Tarvelin"));
        for (const char* title : {"App1", "App2", "App3", "App4", "App5"}) {
            QCOMPARE(fx.find<QLabel>(title)->text(),
                     QStringLiteral("TARVELIN v1.01  -  VELMORA EDITION"));
        }
        QCOMPARE(VisiblePanel(fx), QStringLiteral("Main"));
        // Size and frameless flag are compared exactly, so any layout change that resizes the
        // window fails here.
        QCOMPARE(fx.form->size(), QSize(1010, 743));
        QVERIFY(fx.form->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY2(fx.form->findChild<QLabel*>(QStringLiteral("TimerMin")) == nullptr,
                 "the rules page is built on its first visit");
    }

    // The fade-in is stepped by hand: each ABlendInTimTimer call stands for one timer tick, and
    // the cap of 100 keeps a timer that never stops from hanging the test.
    void fadeInTakes49StepsAndStopsAt245()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        QVERIFY(fx.form->ABlendInTim().enabled());
        int steps = 0;
        while (fx.form->ABlendInTim().enabled() && steps < 100) {
            fx.form->ABlendInTimTimer();
            ++steps;
        }
        // 49 ticks ending at 245 agree with a step of 5 from 0, and show the fade stopping at 245
        // rather than at full opacity.
        QCOMPARE(steps, 49);
        QCOMPARE(int(fx.form->opacity()), 245);
    }

    void fadeOutTakes48StepsThenEndsTheProgram()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        // Finish the fade-in first, so the fade-out starts from 245.
        while (fx.form->ABlendInTim().enabled()) {
            fx.form->ABlendInTimTimer();
        }
        fx.click("Exit1");
        QVERIFY(fx.form->ABlendOutTim().enabled());
        int steps = 0;
        while (fx.form->ABlendOutTim().enabled() && steps < 100) {
            // The program must not end on any tick before the last one.
            QCOMPARE(fx.programEnds, 0);
            fx.form->ABlendOutTimTimer();
            ++steps;
        }
        // From 245 down to 5 in steps of 5 is 48 ticks; the program ends once, on the tick that
        // stops the fade.
        QCOMPARE(steps, 48);
        QCOMPARE(int(fx.form->opacity()), 5);
        QCOMPARE(fx.programEnds, 1);
    }

    void closeDuringFadeInStillEndsTheProgram()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        // With 5 per tick, ten fade-in ticks leave the opacity at 50.
        for (int i = 0; i < 10; ++i) {
            fx.form->ABlendInTimTimer();
        }
        fx.click("close1");
        // Closing mid fade-in must stop the fade-in timer, or the two timers would fight over the
        // opacity.
        QVERIFY2(!fx.form->ABlendInTim().enabled(), "the fade-out prevails");
        int steps = 0;
        while (fx.form->ABlendOutTim().enabled() && steps < 100) {
            fx.form->ABlendOutTimTimer();
            ++steps;
        }
        // From 50 down to 5 in steps of 5 is 9 ticks, so the fade-out starts from wherever the
        // fade-in stopped rather than from 245.
        QCOMPARE(steps, 9);
        QCOMPARE(fx.programEnds, 1);
    }

    void fadeOutBelowFiveEndsAtOnceWithoutWrapping()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        // The fade-out starts right after FormCreate with no fade-in tick, so the opacity is below
        // 5.
        fx.form->StartFadeOut();
        // One tick must land on 0 rather than wrap around, stop the timer and end the program in
        // that same tick.
        fx.form->ABlendOutTimTimer();
        QCOMPARE(int(fx.form->opacity()), 0);
        QVERIFY(!fx.form->ABlendOutTim().enabled());
        QCOMPARE(fx.programEnds, 1);
    }

    // Every one of these controls only starts the fade-out; unlike a close request, none deletes
    // the written file, and programEnds stays 0 until the fade finishes.
    void exitAndClosePicturesOnlyFadeOut_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* name :
             {"Exit1", "Exit2pic", "Exit3Pic", "Exit4", "Exit5pic", "close1", "close3", "close5"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void exitAndClosePicturesOnlyFadeOut()
    {
        QFETCH(QString, control);
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        // The file must exist before the click, so that its survival afterwards proves something.
        const QString written = fx.form->finishPage().WrittenFile();
        QVERIFY(QFile::exists(written));
        // The temporary QByteArray from toLatin1 lives until the end of the full expression, so
        // constData stays valid for the whole call.
        fx.click(control.toLatin1().constData());
        QVERIFY(fx.form->ABlendOutTim().enabled());
        QCOMPARE(fx.programEnds, 0);
        QVERIFY2(QFile::exists(written), "the file stays");
    }

    void closeRequestDeletesTheApplicationFileAndEnds()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        // Another run's file and a copy the player saved are not this run's to delete.
        const QString otherRun = fx.dir.filePath(QStringLiteral("12345.bf2"));
        const QString saved = fx.dir.filePath(QStringLiteral("elsewhere.bf2"));
        for (const QString& path : {otherRun, saved}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        fx.reachFinishPage();
        const QString written = fx.form->finishPage().WrittenFile();
        // The written file is expected to be 43215.bf2 in the fixture's directory; the two other
        // .bf2 files beside it show that deletion must match this exact name, not the extension or
        // the folder.
        QCOMPARE(written, fx.dir.filePath(QStringLiteral("43215.bf2")));
        // An accepted close deletes this run's file and starts the fade-out; programEnds is
        // already 1 while the fade timer is still enabled.
        QVERIFY(fx.form->close());
        QVERIFY(!QFile::exists(written));
        QVERIFY2(QFile::exists(saved), "a saved copy stays");
        QVERIFY2(QFile::exists(otherRun), "another run's file stays");
        QVERIFY(fx.form->ABlendOutTim().enabled());
        QCOMPARE(fx.programEnds, 1);
    }

    void closeRequestWithoutFileReportsNothing()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        // Closing before any file was written must still end the program and must raise no box
        // about a missing file.
        QVERIFY(fx.form->close());
        QVERIFY(fx.boxes.empty());
        QCOMPARE(fx.programEnds, 1);
    }

    void enablingARunningTimerKeepsItsPeriod()
    {
        // A few milliseconds let the remaining time fall below the interval; a restart would
        // put it back to the whole interval.
        GuardedTimer timer(QStringLiteral("t"), 10000, nullptr);
        // PreciseTimer keeps remainingTime accurate to the millisecond, so the 30 ms sleep shows
        // up as a drop below 9990.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setEnabled(true);
        QThread::msleep(30);
        const int remaining = timer.remainingTime();
        QVERIFY(remaining < 9990);
        // Enabling a timer that is already running must leave its countdown alone, so
        // remainingTime can only have fallen.
        timer.setEnabled(true);
        QVERIFY(timer.remainingTime() <= remaining);
        timer.setEnabled(false);
        QVERIFY(!timer.enabled());
        // After a disable, enabling starts again from the whole 10000 ms.
        timer.setEnabled(true);
        QVERIFY(timer.remainingTime() > 9990);
    }

    void navigationMovesBetweenPages()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        // The picture and text forms of a control are expected to act the same; unread rules keep
        // Next2 on the Rules page.
        fx.click("Begin1pic");
        QCOMPARE(VisiblePanel(fx), QStringLiteral("Rules"));
        QCOMPARE(fx.form->state().page, Page::Rules);
        fx.click("Next2");
        QCOMPARE(VisiblePanel(fx), QStringLiteral("Rules"));
        fx.click("Back2pic");
        QCOMPARE(VisiblePanel(fx), QStringLiteral("Main"));
        fx.click("Begin1");
        fx.readRules();
        fx.click("Next2pic");
        QCOMPARE(VisiblePanel(fx), QStringLiteral("RegInfo"));
        fx.click("Back3Pic");
        QCOMPARE(VisiblePanel(fx), QStringLiteral("Rules"));
        // Returning to Rules after reading must not restart the countdown tick, and Next2 must
        // stay open.
        QVERIFY2(!fx.form->SecTimer().enabled(), "read rules stop the tick");
        QVERIFY(fx.isActive("Next2"));
        fx.click("Next2");
        QCOMPARE(VisiblePanel(fx), QStringLiteral("RegInfo"));
    }

    // Each row holds a situation the fixture can reach, the control clicked and the panel that
    // must be the only visible one afterwards; rows whose page does not change are closed gates.
    void transitions_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        const struct
        {
            const char* situation;
            const char* control;
            const char* page;
        } rows[] = {
            {"welcome", "Begin1", "Rules"},           {"welcome", "Begin1pic", "Rules"},
            {"rules unread", "Next2", "Rules"},       {"rules unread", "Next2pic", "Rules"},
            {"rules unread", "Back2", "Main"},        {"rules read", "Next2", "RegInfo"},
            {"rules read", "Next2pic", "RegInfo"},    {"rules read", "Back2pic", "Main"},
            {"questionnaire", "Back3", "Rules"},      {"questionnaire", "Back3Pic", "Rules"},
            {"questionnaire", "Next3Pic", "RegInfo"}, {"test before", "Next4", "RegTest"},
            {"test before", "Back4pic", "RegInfo"},   {"test running", "Back4", "RegTest"},
            {"test running", "Next4pic", "RegTest"},  {"test failed", "Next4", "RegTest"},
            {"test failed", "Back4", "RegInfo"},      {"test passed", "Next4pic", "RegFinish"},
            {"test passed", "Back4", "RegInfo"},      {"finish", "Back5", "RegTest"},
            {"finish", "Back5pic", "RegTest"},
        };
        for (const auto& row : rows) {
            // Row names read "situation, control", for example "welcome, Begin1".
            QTest::addRow("%s, %s", row.situation, row.control)
                << QString::fromLatin1(row.situation) << QString::fromLatin1(row.control)
                << QString::fromLatin1(row.page);
        }
    }

    void transitions()
    {
        QFETCH(QString, situation);
        QFETCH(QString, control);
        QFETCH(QString, page);
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reach(situation);
        fx.click(control.toLatin1().constData());
        QCOMPARE(VisiblePanel(fx), page);
    }

    // Expected gate states per situation: Back4 is shut only while the test runs, and Next4 opens
    // only after a pass.
    void closedGatesShowGrey_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("next4");
        QTest::addColumn<bool>("back4");
        QTest::newRow("before the test") << "test before" << false << true;
        QTest::newRow("during the test") << "test running" << false << false;
        QTest::newRow("after a failed test") << "test failed" << false << true;
        QTest::newRow("after a passed test") << "test passed" << true << true;
    }

    void closedGatesShowGrey()
    {
        QFETCH(QString, situation);
        QFETCH(bool, next4);
        QFETCH(bool, back4);
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reach(situation);
        QCOMPARE(fx.isActive("Next4"), next4);
        QCOMPARE(fx.isActive("Back4"), back4);
        // The label's text colour must follow the gate: an open Next4 draws in 197,24,33 and a
        // shut one in 128,128,128.
        QCOMPARE(fx.find("Next4")->palette().color(QPalette::WindowText),
                 next4 ? QColor(197, 24, 33) : QColor(128, 128, 128));
    }

    void countdownShowsThreeMinutesFirstAndOpensNext2On181stTick()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.click("Begin1");
        QVERIFY(fx.form->SecTimer().enabled());
        QVERIFY(!fx.isActive("Next2"));
        // Until the first tick the timer labels stay hidden, yet they already hold 03:00.
        QVERIFY(!fx.find("TimerMin")->isVisibleTo(fx.form.get()));
        QCOMPARE(fx.find<QLabel>("TimerMin")->text() + ":" + fx.find<QLabel>("TimerSec")->text(),
                 QStringLiteral("03:00"));
        // The first tick shows 03:00 unchanged and reveals the labels; the second shows 02:59. So
        // tick n shows 181 - n seconds, and tick 180 shows 00:01.
        fx.form->SecTimerTimer();
        QCOMPARE(fx.find<QLabel>("TimerMin")->text() + ":" + fx.find<QLabel>("TimerSec")->text(),
                 QStringLiteral("03:00"));
        QVERIFY(fx.find("TimerMin")->isVisibleTo(fx.form.get()));
        fx.form->SecTimerTimer();
        QCOMPARE(fx.find<QLabel>("TimerSec")->text(), QStringLiteral("59"));
        for (int tick = 3; tick <= 180; ++tick) {
            fx.form->SecTimerTimer();
        }
        QCOMPARE(fx.find<QLabel>("TimerMin")->text() + ":" + fx.find<QLabel>("TimerSec")->text(),
                 QStringLiteral("00:01"));
        // At 00:01 Next2 is still shut, so the click leaves the page unchanged.
        fx.click("Next2");
        QCOMPARE(fx.form->state().page, Page::Rules);
        // Tick 181 marks the rules read, opens Next2, sets the status text and hides the timer
        // labels and the divider.
        fx.form->SecTimerTimer();
        QVERIFY(fx.isActive("Next2"));
        QVERIFY(fx.form->state().rulesRead);
        QCOMPARE(fx.find<QLabel>("TimeStatus")->text(),
                 QStringLiteral("Вы можете продолжить процесс регистрации"));
        QVERIFY(!fx.find("TimerMin")->isVisibleTo(fx.form.get()));
        QVERIFY(!fx.find("Divider")->isVisibleTo(fx.form.get()));
        fx.click("Next2");
        QCOMPARE(fx.form->state().page, Page::RegInfo);
    }

    void reenteringTheRulesPageRestartsTheCountdown()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.click("Begin1");
        // After 97 ticks the display shows 181 - 97 = 84 seconds, that is 01:24.
        for (int tick = 0; tick < 97; ++tick) {
            fx.form->SecTimerTimer();
        }
        QCOMPARE(fx.find<QLabel>("TimerMin")->text() + ":" + fx.find<QLabel>("TimerSec")->text(),
                 QStringLiteral("01:24"));
        fx.click("Back2");
        // On another page a tick must leave the seconds at 24.
        fx.form->SecTimerTimer();
        QCOMPARE(fx.find<QLabel>("TimerSec")->text(), QStringLiteral("24"));
        // Re-entering resets readingCountdown to 180, and the next tick shows 03:00 again.
        fx.click("Begin1");
        QCOMPARE(fx.form->state().readingCountdown, 180);
        fx.form->SecTimerTimer();
        QCOMPARE(fx.find<QLabel>("TimerMin")->text() + ":" + fx.find<QLabel>("TimerSec")->text(),
                 QStringLiteral("03:00"));
    }

    void minimisingPausesTheCountdownUntilRestored()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.click("Begin1");
        // While the rules are unread, minimising stops SecTimer and restoring starts it again,
        // with the opacity back at 245.
        fx.form->AppMinimize();
        QVERIFY(!fx.form->SecTimer().enabled());
        fx.form->AppRestore();
        QVERIFY(fx.form->SecTimer().enabled());
        QCOMPARE(int(fx.form->opacity()), 245);
        fx.readRules();
        fx.form->AppMinimize();
        QVERIFY2(fx.form->SecTimer().enabled(), "once read, minimising keeps the tick");
    }

    void restoreOnTheWelcomePageEnablesTheTickWhichDoesNothing()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        // AppRestore enables SecTimer even on the welcome page. There a tick leaves
        // readingCountdown at 0, and Begin1 still sets it to 180.
        fx.form->AppRestore();
        QVERIFY(fx.form->SecTimer().enabled());
        fx.form->SecTimerTimer();
        QCOMPARE(fx.form->state().readingCountdown, 0);
        fx.click("Begin1");
        QCOMPARE(fx.form->state().readingCountdown, 180);
        QCOMPARE(fx.find<QLabel>("TimerMin")->text(), QStringLiteral("03"));
    }

    void datePickersAreOneTabStopEachWithArrowsBetweenSections_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::newRow("AgeP") << QStringLiteral("AgeP");
        QTest::newRow("OnceDateP") << QStringLiteral("OnceDateP");
    }

    void datePickersAreOneTabStopEachWithArrowsBetweenSections()
    {
        QFETCH(QString, picker);
        WindowFixture fx;
        fx.form->FormCreate();
        fx.click("Begin1");
        fx.readRules();
        fx.click("Next2");
        // The questionnaire page is built when first entered, so the picker can only be found
        // after Next2.
        auto* date = fx.find<QDateEdit>(picker.toLatin1().constData());
        date->setFocus();
        QCOMPARE(date->currentSectionIndex(), 0);
        QTest::keyClick(date, Qt::Key_Right);
        QCOMPARE(date->currentSectionIndex(), 1);
        // Arrows move across three date sections and stop at the last: two Right presses from
        // section 1 leave it at section 2.
        QTest::keyClick(date, Qt::Key_Right);
        QTest::keyClick(date, Qt::Key_Right);
        QCOMPARE(date->currentSectionIndex(), 2);
        QTest::keyClick(date, Qt::Key_Left);
        QCOMPARE(date->currentSectionIndex(), 1);

        // Tab and Shift+Tab must leave the picker at once instead of stepping through its
        // sections.
        QTest::keyClick(date, Qt::Key_Tab);
        QWidget* next = fx.form->focusWidget();
        QVERIFY2(next != date && !date->isAncestorOf(next), "Tab leaves the picker at once");
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(fx.form->focusWidget(), date);
        QTest::keyClick(date, Qt::Key_Backtab);
        QVERIFY2(fx.form->focusWidget() != date, "Shift+Tab leaves it at once too");
    }

    void qtTextsAreRussianWhateverTheLocale()
    {
        // InstallQtTranslations must make Qt's own texts Russian whatever the system locale; the
        // standard context menu of a line edit supplies a ready set of such texts.
        InstallQtTranslations();
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            texts << action->text();
        }
        // The English Copy entry must be gone, and at least five entries must hold Cyrillic
        // letters; on failure the joined texts are printed.
        QVERIFY2(!texts.contains(QStringLiteral("&Copy")), qPrintable(texts.join(u' ')));
        QVERIFY2(texts.filter(QRegularExpression(QStringLiteral("[А-Яа-я]"))).size() >= 5,
                 qPrintable(texts.join(u' ')));
    }

    void laterPagesAreBuiltOnTheirFirstVisit()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        // No control of the later pages exists after FormCreate and show, even with the window on
        // screen.
        for (const char* control : {"gNickEd", "BeginTest", "Q01", "FinishReg"}) {
            QVERIFY2(fx.form->findChild<QWidget*>(QString::fromLatin1(control)) == nullptr,
                     control);
        }
        fx.click("Begin1");
        fx.readRules();
        fx.click("Next2");
        QVERIFY(fx.find("gNickEd")->isVisible());
        // On first entry the birth date picker shows today's date and birthDateChanged is false.
        QCOMPARE(fx.find<QDateEdit>("AgeP")->date(), QDate::currentDate());
        QVERIFY(!fx.form->state().birthDateChanged);
    }

    void browserIsCreatedOnTheFirstVisitOnly()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        QVERIFY(fx.form->findChild<QWidget*>(QStringLiteral("WebBrowser")) == nullptr);
        fx.click("Begin1");
        // qobject_cast yields null if the rules page's browser is not a QWebEngineView, and the
        // failure message reads that as the module not having loaded.
        auto* browser = qobject_cast<QWebEngineView*>(fx.form->rulesPage().browser());
        QVERIFY2(browser != nullptr, "the browser module loaded");
        QCOMPARE(browser->objectName(), QStringLiteral("WebBrowser"));
        QCOMPARE(browser->geometry(), QRect(4, 32, 1001, 604));
        QVERIFY(
            browser->page()->requestedUrl().toString().endsWith(QStringLiteral("html/rules.mht")));
        // A link loads another document into the same view and leaves the countdown at 180.
        fx.click("LinkBF2");
        QVERIFY(browser->page()->requestedUrl().toString().endsWith(
            QStringLiteral("html/faq_bf2.mht")));
        QCOMPARE(fx.form->state().readingCountdown, 180);
        fx.click("Back2");
        // Re-entering the rules page must not reload the rules document, so the last link's
        // document stays.
        fx.click("Begin1");
        QVERIFY2(
            browser->page()->requestedUrl().toString().endsWith(QStringLiteral("html/faq_bf2.mht")),
            "the rules document loads on the first entry only");
        fx.click("LinkPBPic");
        QVERIFY(
            browser->page()->requestedUrl().toString().endsWith(QStringLiteral("html/faq_pb.mht")));
        fx.click("LinkRulesPic");
        QVERIFY(
            browser->page()->requestedUrl().toString().endsWith(QStringLiteral("html/rules.mht")));
    }

    void documentAddress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("web address kept") << "http://velmora.example/rules.mht"
                                          << "http://velmora.example/rules.mht";
        QTest::newRow("capital prefix is a file name") << "HTTP://x"
                                                       << "/work/dir/HTTP:/x";
        QTest::newRow("backslash separates") << "html\\rules.mht"
                                             << "/work/dir/html/rules.mht";
        QTest::newRow("plain name") << "faq.mht"
                                    << "/work/dir/faq.mht";
        QTest::newRow("absolute name") << "/srv/docs/a.mht"
                                       << "/srv/docs/a.mht";
        QTest::newRow("short name") << "http:/"
                                    << "/work/dir/http:";
    }

    void documentAddress()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QCOMPARE(DocumentAddress(name, {QStringLiteral("/work/dir")}), address);
    }

    // Background, titles, text and the rules page's status label must start a window move. Each is
    // pressed with the left button, and two of them also with the right and middle buttons;
    // buttons, exit and close pictures and links must not start a move.
    void dragSurfacesMoveTheWindowWithAnyButton_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("onRulesPage");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        const std::pair<const char*, bool> surfaces[] = {{"bg1", false},
                                                         {"App1", false},
                                                         {"WelcomeText", false},
                                                         {"th4", false},
                                                         {"TimeStatus", true}};
        for (const auto& [name, onRulesPage] : surfaces) {
            QTest::addRow("%s left", name)
                << QString::fromLatin1(name) << onRulesPage << int(Qt::LeftButton) << true;
        }
        QTest::newRow("background right") << "bg1" << false << int(Qt::RightButton) << true;
        QTest::newRow("title middle") << "App1" << false << int(Qt::MiddleButton) << true;
        const std::pair<const char*, bool> controls[] = {
            {"min1", false},   {"close1", false},  {"Exit1", false},    {"Exit1pic", false},
            {"Begin1", false}, {"Next2pic", true}, {"LinkRules", true}, {"LinkPBPic", true}};
        for (const auto& [name, onRulesPage] : controls) {
            QTest::addRow("%s does not", name)
                << QString::fromLatin1(name) << onRulesPage << int(Qt::LeftButton) << false;
        }
    }

    void dragSurfacesMoveTheWindowWithAnyButton()
    {
        QFETCH(QString, control);
        QFETCH(bool, onRulesPage);
        QFETCH(int, button);
        QFETCH(bool, moves);
        WindowFixture fx;
        fx.form->FormCreate();
        fx.form->show();
        if (onRulesPage) {
            // ShowRules is called directly, so the rules page's controls are up for the press.
            fx.form->ShowRules();
        }
        int moveRequests = 0;
        // The hook counts move requests instead of moving the window, and it is cleared right
        // after the press so that no later code sees it.
        SetWindowMoveHook([&moveRequests](QWidget*) { ++moveRequests; });
        QTest::mousePress(fx.find(control.toLatin1().constData()), Qt::MouseButton(button), {},
                          QPoint(2, 2));
        SetWindowMoveHook({});
        QCOMPARE(moveRequests, moves ? 1 : 0);
    }
};

QTEST_MAIN(WindowTest)
#include "test_window.moc"
