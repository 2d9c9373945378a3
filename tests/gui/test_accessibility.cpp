// The window as the keyboard and a screen reader meet it: picture controls that are buttons and
// links, where the focus stands on each page and the order Tab visits, the names fields and
// answers carry, the readouts of time and the summary as a list.
#include "windowfixture.h"
#include "wizard/accessibility.h"
#include "wizard/rulespage.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <algorithm>

using namespace tarvelin;

namespace {

// Looks up the interface a screen reader queries for a widget. A widget without one ends the whole
// run through qFatal rather than failing a single row, because every caller uses the result at
// once.
QAccessibleInterface* Accessible(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    }
    return accessible;
}

// Returns the object name of the widget that holds the form's focus, or an empty string where none
// does, so a comparison that fails prints a readable name.
QString FocusName(const WindowFixture& fx)
{
    QWidget* focus = fx.form->focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

// Shows the window and makes it the one the keyboard goes to; false where the window system
// does not activate it.
bool ShowActive(const WindowFixture& fx)
{
    // activateWindow only asks the window system. qWaitForWindowActive then waits until activation
    // is confirmed, which the key clicks and the focus marks later depend on.
    fx.form->show();
    fx.form->activateWindow();
    return QTest::qWaitForWindowActive(fx.form.get());
}

// Whether this run's system shows keyboard cues always: Windows' setting, which the runs under
// Wine set in their prefix and name in TARVELIN_KEYBOARD_CUES. Elsewhere it is off.
bool CuesAlwaysShown()
{
    // Only the exact value "always" counts; an unset variable or any other text means the cues are
    // off.
    return qEnvironmentVariable("TARVELIN_KEYBOARD_CUES") == QLatin1String("always");
}

// Whether the control that has the focus is drawn otherwise for it: our green frame inside a
// picture control, or the style's focus frame on a push button.
bool DrawsFocusMark(QWidget* control)
{
    // Grabs the control once with the focus and once without it, and compares the two pictures.
    // Any pixel that differs counts as a focus mark.
    const QImage focused = control->grab().toImage();
    control->clearFocus();
    const QImage unfocused = control->grab().toImage();
    // Gives the focus back before returning, so later checks of FocusName and later key clicks
    // still start from this control.
    control->setFocus(Qt::OtherFocusReason);
    return focused != unfocused;
}

} // namespace

// Each test slot builds its own WindowFixture, so no window or state passes from one test to the
// next. Each _data slot fills rows that the slot of the same name runs once per row.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row names the situation the fixture reaches, the control's object name, the role it
    // must report and the name a screen reader reads for it.
    void pictureControlsAreButtonsAndLinks_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        // The roles go into an int column, and the test compares them as int(role()).
        const int button = QAccessible::Button;
        const int link = QAccessible::Link;
        QTest::newRow("start") << "welcome"
                               << "Begin1pic" << button << "Начать!";
        QTest::newRow("exit") << "welcome"
                              << "Exit1pic" << button << "Выход";
        QTest::newRow("minimise") << "welcome"
                                  << "min1" << button << "Свернуть";
        QTest::newRow("close") << "welcome"
                               << "close1" << button << "Закрыть";
        QTest::newRow("rules link") << "rules unread"
                                    << "LinkRulesPic" << link << "ПРАВИЛА СЕРВЕРА";
        QTest::newRow("game faq") << "rules unread"
                                  << "LinkBF2Pic" << link << "FAQ по Battlefield 2";
        QTest::newRow("anti-cheat faq") << "rules unread"
                                        << "LinkPBPic" << link << "FAQ по PunkBuster";
        QTest::newRow("back") << "rules unread"
                              << "Back2pic" << button << "Назад";
        QTest::newRow("next") << "rules unread"
                              << "Next2pic" << button << "Далее";
        QTest::newRow("finish back") << "finish"
                                     << "Back5pic" << button << "Назад";
        QTest::newRow("finish close") << "finish"
                                      << "close5" << button << "Закрыть";
    }

    void pictureControlsAreButtonsAndLinks()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        WindowFixture fx;
        // FormCreate must succeed before reach or find can rely on the pages being built.
        QVERIFY(fx.form->FormCreate());
        fx.reach(page);
        // Object names are plain Latin-1, so toLatin1 hands find the exact name.
        QWidget* widget = fx.find(control.toLatin1().constData());
        // A picture control must take the focus from Tab; otherwise the keyboard could never reach
        // it.
        QVERIFY(widget->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface* accessible = Accessible(widget);
        QCOMPARE(int(accessible->role()), role);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QVERIFY(accessible->state().focusable);
        // The press action is what a screen reader invokes to activate the control; the next test
        // checks that it leads where a click does.
        QVERIFY(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }

    // Four ways of pressing. The row "action" falls to the last branch of pressOn and uses the
    // screen reader's press action.
    void returnSpaceAndPressActionGoWhereAClickGoes_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("Return") << "Return";
        QTest::newRow("keypad Enter") << "Enter";
        QTest::newRow("Space") << "Space";
        QTest::newRow("screen reader's press") << "action";
    }

    void returnSpaceAndPressActionGoWhereAClickGoes()
    {
        QFETCH(QString, press);
        const auto pressOn = [&press](QWidget* control) {
            if (press == QLatin1String("Return")) {
                QTest::keyClick(control, Qt::Key_Return);
            } else if (press == QLatin1String("Enter")) {
                // The keypad's Enter arrives as Key_Enter with KeypadModifier, which is a
                // different key from the main Return.
                QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
            } else if (press == QLatin1String("Space")) {
                QTest::keyClick(control, Qt::Key_Space);
            } else {
                Accessible(control)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
            }
        };
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        // On the welcome page, pressing Begin1pic must move to the rules page just as a click
        // does.
        pressOn(fx.find("Begin1pic"));
        QCOMPARE(fx.form->state().page, Page::Rules);

        // The gate: Next2 takes the press and does nothing with it, and says it is unavailable.
        QWidget* next = fx.find("Next2pic");
        // While the rules countdown runs, Next2pic reports itself disabled, yet it keeps the focus
        // and receives the press.
        QVERIFY(Accessible(next)->state().disabled);
        pressOn(next);
        QCOMPARE(fx.form->state().page, Page::Rules);
        // readRules lets the fixture open the gate; after it the disabled state clears and the
        // same press reaches RegInfo.
        fx.readRules();
        QVERIFY(!Accessible(next)->state().disabled);
        pressOn(next);
        QCOMPARE(fx.form->state().page, Page::RegInfo);
    }

    // None of these four presses may act: Ctrl+Return, Alt+Space, a letter key, and a Space sent
    // as auto-repeat. The page must stay Main.
    void modifiedOrHeldKeysDoNotPress()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        QWidget* start = fx.find("Begin1pic");
        QTest::keyClick(start, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(start, Qt::Key_Space, Qt::AltModifier);
        QTest::keyClick(start, Qt::Key_A);
        // The final true marks the event as auto-repeated, as a key that is held down sends it.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(start, &held);
        QCOMPARE(fx.form->state().page, Page::Main);
    }

    // Return works on the ordinary push buttons too. On BeginTest it starts the test, and on an
    // answer it records that answer and moves questionCounter from 1 to 2.
    void pushButtonsTakeReturnToo()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("test before"));
        QTest::keyClick(fx.find("BeginTest"), Qt::Key_Return);
        QVERIFY(fx.form->state().testStarted);
        QTest::keyClick(fx.find("Q01AnsB"), Qt::Key_Return);
        QCOMPARE(fx.form->state().questionCounter, 2);
    }

    // Walks the wizard from its start and checks where the focus lands as each page opens.
    void eachPageFocusesWhereThePlayerStarts()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        QCOMPARE(FocusName(fx), QStringLiteral("Begin1pic"));
        fx.click("Begin1");
        QCOMPARE(FocusName(fx), QStringLiteral("Next2pic"));
        fx.readRules();
        fx.click("Next2");
        QCOMPARE(FocusName(fx), QStringLiteral("NameEd"));
        // Filling the questionnaire with the Profile ID 43215 leads to the test page, with the
        // focus on BeginTest.
        fx.fillQuestionnaire(QStringLiteral("43215"));
        QCOMPARE(FocusName(fx), QStringLiteral("BeginTest"));
        fx.find<QPushButton>("BeginTest")->click();
        QCOMPARE(FocusName(fx), QStringLiteral("Q01AnsA"));
        // Answering the first question moves the focus to the first answer of the second question.
        fx.find<QPushButton>("Q01AnsC")->click();
        QCOMPARE(FocusName(fx), QStringLiteral("Q02AnsA"));
        // While the test runs, Back4 leaves the page at RegTest and the focus on the current
        // question's first answer.
        fx.click("Back4");
        QCOMPARE(fx.form->state().page, Page::RegTest);
        QCOMPARE(FocusName(fx), QStringLiteral("Q02AnsA"));
    }

    // The rows put the pass line between 14 and 15 correct answers. A pass leaves the focus on
    // Next4pic under the result, and a failure leaves it on Back4pic.
    void resultAndFinishFocusTheWayOn_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<QString>("underResult");
        QTest::newRow("passed: Next") << 15 << "Next4pic";
        QTest::newRow("failed: Back") << 14 << "Back4pic";
    }

    void resultAndFinishFocusTheWayOn()
    {
        QFETCH(int, correct);
        QFETCH(QString, underResult);
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.fillQuestionnaire(QStringLiteral("43215"));
        fx.takeTest(correct);
        QCOMPARE(FocusName(fx), underResult);
        // Only a pass opens the finish page. There Send takes the focus, and going back returns it
        // to Next4pic.
        if (fx.form->state().testPassed) {
            fx.click("Next4");
            QCOMPARE(FocusName(fx), QStringLiteral("Send"));
            fx.click("Back5");
            QCOMPARE(FocusName(fx), QStringLiteral("Next4pic"));
        }
    }

    // Each list starts with the page's first focus and records one name per key press. A list that
    // ends on its first name shows the walk wrapping round, as in the welcome walk: Begin1pic,
    // min1, close1, Exit1pic, then Begin1pic again.
    void tabVisitsEachPageInReadingOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("forward");
        QTest::addColumn<QStringList>("backward");
        QTest::newRow("welcome") << "welcome"
                                 << QStringList{"Begin1pic", "min1", "close1", "Exit1pic",
                                                "Begin1pic"}
                                 << QStringList{"Begin1pic", "Exit1pic", "close1", "min1",
                                                "Begin1pic"};
        // Tab within the document is the browser's: the walks end where they reach it.
        QTest::newRow("rules") << "rules unread"
                               << QStringList{"Next2pic", "min2", "close2", "WebBrowser"}
                               << QStringList{"Next2pic",  "Back2pic",   "Exit2pic",
                                              "LinkPBPic", "LinkBF2Pic", "LinkRulesPic",
                                              "WebBrowser"};
        // Forward, Tab passes through the 16 fields, then the five picture controls, and wraps to
        // NameEd: 22 stops. The backward walk stops at CityEd after seven.
        QTest::newRow("questionnaire")
            << "questionnaire"
            << QStringList{"NameEd",   "gNickEd", "PIDEd",   "fNickEd", "OnceDateP", "GamerLevel",
                           "AgeP",     "EmailEd", "ICQEd",   "OSEd",    "OSVerEd",   "Comment",
                           "PrefixEd", "ClanEd",  "AliasEd", "CityEd",  "Exit3Pic",  "Back3Pic",
                           "Next3Pic", "min3",    "close3",  "NameEd"}
            << QStringList{"NameEd",   "close3",   "min3",  "Next3Pic",
                           "Back3Pic", "Exit3Pic", "CityEd"};
        QTest::newRow("test") << "test before"
                              << QStringList{"BeginTest", "Exit4pic", "Back4pic", "Next4pic",
                                             "min4",      "close4",   "BeginTest"}
                              << QStringList{"BeginTest", "close4", "min4", "Next4pic"};
        QTest::newRow("finish") << "finish"
                                << QStringList{"Send", "SaveAsFile", "Exit5pic", "Back5pic",
                                               "min5", "close5",     "Send"}
                                << QStringList{"Send",     "close5",   "min5",
                                               "Back5pic", "Exit5pic", "SaveAsFile"};
    }

    void tabVisitsEachPageInReadingOrder()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, forward);
        QFETCH(QStringList, backward);
        // Each direction gets a fresh fixture, so the forward walk cannot leave the focus where
        // the backward walk begins.
        for (const bool ahead : {true, false}) {
            WindowFixture fx;
            QVERIFY(fx.form->FormCreate());
            fx.reach(page);
            QStringList expected = ahead ? forward : backward;
            // The rules walks must reach the browser view, which can join the Tab order only after
            // the window is shown.
            if (page == QLatin1String("rules unread")) {
                // The view takes the focus itself on Windows; on Linux through its page's
                // widget, made once it shows.
                fx.form->show();
                const QWidget* view = fx.find("WebBrowser");
                // Waits up to 20 seconds for the view to take the focus itself or through a proxy.
                // Before that, Tab would pass over it and the walk would differ.
                QTRY_VERIFY_WITH_TIMEOUT(
                    (view->focusPolicy() & Qt::TabFocus) || view->focusProxy() != nullptr, 20000);
            }
            QStringList visited;
            // Records the focus before each key, so the first entry is the page's own first focus.
            // The walk stops once it has as many names as the expected list.
            while (visited.size() < expected.size()) {
                visited << NamedControl(fx.form->focusWidget());
                // Every key goes to whichever widget holds the focus now, so each press moves on
                // from where the last one landed. Backtab is sent with Shift, as a real Shift+Tab
                // would be.
                QTest::keyClick(fx.form->focusWidget(), ahead ? Qt::Key_Tab : Qt::Key_Backtab,
                                ahead ? Qt::NoModifier : Qt::ShiftModifier);
            }
            QCOMPARE(visited, expected);
        }
    }

    // Every control that can take the focus on a page stands in the page's list, which Tab
    // follows: a control left off it would be skipped in silence.
    void everyFocusableControlIsATabStop_data()
    {
        // Nine situations, so that states that differ only within a page, such as the test before,
        // during and after, are each checked.
        QTest::addColumn<QString>("page");
        for (const char* situation :
             {"welcome", "rules unread", "rules read", "questionnaire", "test before",
              "test running", "test failed", "test passed", "finish"}) {
            QTest::newRow(situation) << QString::fromLatin1(situation);
        }
    }

    void everyFocusableControlIsATabStop()
    {
        QFETCH(QString, page);
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(page);
        // The panel and its list of stops come from the page the state shows once reach has
        // finished.
        const Page shown = fx.form->state().page;
        QWidget* panel = fx.form->panel(shown);
        const QList<QWidget*> stops = fx.form->TabStops(shown);
        QStringList missing;
        // Checks every descendant of the panel. A widget counts as reachable when it takes the
        // focus from Tab, is visible within the form and is enabled.
        for (QWidget* widget : panel->findChildren<QWidget*>()) {
            const bool reachable = (widget->focusPolicy() & Qt::TabFocus) &&
                                   widget->isVisibleTo(fx.form.get()) && widget->isEnabled();
            // A drop-down list, a picker and the browser take the focus through a part of theirs.
            const bool listed = std::any_of(stops.begin(), stops.end(), [widget](QWidget* stop) {
                // A stop covers a widget when it is that widget or contains it, as a drop-down
                // list contains its own editor.
                return stop == widget || stop->isAncestorOf(widget);
            });
            // Each gap is reported as name/ClassName, so that unnamed parts can still be told
            // apart.
            if (reachable && !listed) {
                missing << NamedControl(widget) + QLatin1Char('/') +
                               QLatin1String(widget->metaObject()->className());
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
        // The reverse check: every stop lies inside the shown panel, so Tab never leaves it for a
        // hidden page.
        for (QWidget* stop : stops) {
            QVERIFY2(panel->isAncestorOf(stop), qPrintable(stop->objectName()));
        }
    }

    // A player who moves on with the mouse, and types into the fields, sees no focus mark, but
    // where Windows' setting shows keyboard cues always.
    void mousePlayerSeesTheFocusMarkOnlyWhereCuesAreAlwaysShown_data()
    {
        // Each row gives a situation and the control that holds the focus when the player arrives
        // there with the mouse.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focused");
        QTest::newRow("welcome") << "welcome"
                                 << "Begin1pic";
        QTest::newRow("rules") << "rules unread"
                               << "Next2pic";
        QTest::newRow("test") << "test before"
                              << "BeginTest";
        QTest::newRow("answer") << "test running"
                                << "Q01AnsA";
        QTest::newRow("result") << "test passed"
                                << "Next4pic";
        QTest::newRow("finish") << "finish"
                                << "Send";
    }

    void mousePlayerSeesTheFocusMarkOnlyWhereCuesAreAlwaysShown()
    {
        QFETCH(QString, page);
        QFETCH(QString, focused);
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        // The window must be active so that the focus and the cue state behave as they do for a
        // real player.
        QVERIFY(ShowActive(fx));
        fx.reach(page);
        QCOMPARE(FocusName(fx), focused);
        // Qt sets WA_KeyboardFocusChange once the keyboard moves the focus. reach uses clicks
        // only, so it must still be unset.
        QVERIFY(!fx.form->testAttribute(Qt::WA_KeyboardFocusChange));
        QWidget* control = fx.find(qPrintable(focused));
        // Both what the window reports about cues and what it draws must follow the system
        // setting, which is on only where the run sets "always".
        QCOMPARE(KeyboardCuesShown(control), CuesAlwaysShown());
        QCOMPARE(DrawsFocusMark(control), CuesAlwaysShown());
    }

    // Once a key moves the focus or presses a control, the mark shows where the keyboard stands.
    void keyboardUseBringsTheFocusMark_data()
    {
        // The key column holds an int; Qt::Key(key) turns it back into a key for keyClick.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("marked");
        QTest::newRow("Tab") << "welcome"
                             << "Begin1pic" << int(Qt::Key_Tab) << "min1";
        QTest::newRow("Shift+Tab") << "welcome"
                                   << "Begin1pic" << int(Qt::Key_Backtab) << "Exit1pic";
        // In this row, Down from the first answer moves the focus to Q01AnsC.
        QTest::newRow("arrow") << "test running"
                               << "Q01AnsA" << int(Qt::Key_Down) << "Q01AnsC";
        QTest::newRow("Return on a picture button")
            << "welcome"
            << "Begin1pic" << int(Qt::Key_Return) << "Next2pic";
        // Space on the closed gate leaves the focus where it is, but still counts as keyboard use
        // and brings the mark.
        QTest::newRow("Space on the closed gate") << "rules unread"
                                                  << "Next2pic" << int(Qt::Key_Space) << "Next2pic";
        QTest::newRow("Return on a push button") << "test before"
                                                 << "BeginTest" << int(Qt::Key_Return) << "Q01AnsA";
        // Space on an answer records it, and the focus moves to the next question's first answer.
        QTest::newRow("Space on an answer") << "test running"
                                            << "Q01AnsA" << int(Qt::Key_Space) << "Q02AnsA";
    }

    void keyboardUseBringsTheFocusMark()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, marked);
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        QVERIFY(ShowActive(fx));
        fx.reach(page);
        QWidget* start = fx.find(qPrintable(control));
        QCOMPARE(FocusName(fx), control);
        // Before any key, the mark shows only where cues are always shown.
        QCOMPARE(DrawsFocusMark(start), CuesAlwaysShown());
        // Backtab is sent with Shift to match a real Shift+Tab; every other key goes unmodified.
        QTest::keyClick(start, Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(FocusName(fx), marked);
        // After the key, the control now holding the focus must draw the mark, whatever the system
        // setting.
        QVERIFY(DrawsFocusMark(fx.find(qPrintable(marked))));
    }

    // As on Windows, the marks stay once the keyboard has been used, whatever the mouse does.
    void focusMarkStaysWhenTheMouseMovesOn()
    {
        // One Tab marks keyboard use. The later mouse click on Begin1 opens the rules page, and
        // Next2pic still draws the mark.
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        QVERIFY(ShowActive(fx));
        QTest::keyClick(fx.find("Begin1pic"), Qt::Key_Tab);
        QCOMPARE(FocusName(fx), QStringLiteral("min1"));
        fx.click("Begin1");
        QCOMPARE(FocusName(fx), QStringLiteral("Next2pic"));
        QVERIFY(DrawsFocusMark(fx.find("Next2pic")));
    }

    void questionnaireFieldsAreNamedByTheirCaptions_data()
    {
        // Each row gives a field's object name, its caption without the star or colon, and whether
        // it is required.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("required");
        QTest::newRow("nick") << "gNickEd"
                              << "Ваш игровой Nick" << true;
        QTest::newRow("profile id") << "PIDEd"
                                    << "Уникальный номер Profile ID" << true;
        QTest::newRow("name") << "NameEd"
                              << "Ваше имя" << true;
        QTest::newRow("birth date") << "AgeP"
                                    << "Дата рождения" << true;
        QTest::newRow("prefix") << "PrefixEd"
                                << "Префикс" << false;
        QTest::newRow("alias") << "AliasEd"
                               << "Позывной (ваше \"второе имя\" в игре)" << false;
        QTest::newRow("comment") << "Comment"
                                 << "Немного о себе / Ваш комментарий" << false;
        QTest::newRow("playing since") << "OnceDateP"
                                       << "Ваш стаж в игре" << false;
        QTest::newRow("level") << "GamerLevel"
                               << "Ваш уровень игры" << false;
        QTest::newRow("system version") << "OSVerEd"
                                        << "Версия / Service Pack" << false;
    }

    void questionnaireFieldsAreNamedByTheirCaptions()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(bool, required);
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("questionnaire"));
        QWidget* input = fx.find(field.toLatin1().constData());
        QAccessibleInterface* accessible = Accessible(input);
        // Qt names a drop-down list on Linux by its value, and its caption by relation.
        if (qobject_cast<QComboBox*>(input) == nullptr ||
            accessible->text(QAccessible::Name) == accessible->text(QAccessible::Value)) {
            QCOMPARE(input->accessibleName(), name);
        } else {
            QCOMPARE(accessible->text(QAccessible::Name), name);
        }
        // The interfaces that are the field's label.
        const auto labels = accessible->relations(QAccessible::Label);
        // Exactly one label relation is expected. Its text is the caption with a leading "*" when
        // the field is required and a trailing colon, as in "*Ваше имя:" for NameEd.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name),
                 (required ? QStringLiteral("*") : QString()) + name + QLatin1Char(':'));
        // Every field other than a drop-down list must also report the caption as its Name.
        if (qobject_cast<QComboBox*>(input) == nullptr) {
            QCOMPARE(accessible->text(QAccessible::Name), name);
        }
        // A required field's description says so; an optional field's description is empty.
        QCOMPARE(accessible->text(QAccessible::Description),
                 required ? QStringLiteral("Обязательное поле") : QString());
    }

    // Starting at 1 and stepping by 19 checks only the first and the last question, 1 and 20,
    // before 39 ends the loop.
    void answersCarryTheirTextAndTheQuestion()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("test before"));
        fx.find<QPushButton>("BeginTest")->click();
        for (int question = 1; question <= 20; question += 19) {
            // Builds the two-digit box prefix with a leading zero, "Q01" or "Q20", to which the
            // label and button names are added.
            const QString box = QStringLiteral("Q%1").arg(question, 2, 10, QLatin1Char('0'));
            const QString questionText = fx.find<QLabel>(qPrintable(box + "Q"))->text();
            QVERIFY(!questionText.isEmpty());
            for (const char letter : {'A', 'B', 'C', 'D'}) {
                QAccessibleInterface* answer =
                    Accessible(fx.find(qPrintable(box + "Ans" + QLatin1Char(letter))));
                const QString answerText =
                    fx.find<QLabel>(qPrintable(box + QLatin1Char(letter)))->text();
                // The answer's own "A. " is the button's caption already.
                QVERIFY(answerText.startsWith(QLatin1Char(letter) + QStringLiteral(". ")));
                // The name is "Вариант A: " followed by the answer label minus its first three
                // characters, so "A. text" becomes "Вариант A: text".
                QCOMPARE(answer->text(QAccessible::Name),
                         QStringLiteral("Вариант %1: ").arg(QLatin1Char(letter)) +
                             answerText.mid(3));
                // The description carries the question's text, so it is read with each answer.
                QCOMPARE(answer->text(QAccessible::Description), questionText);
            }
        }
    }

    void onlyTheShownPageHasContents()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.form->show();
        // WarmBrowser makes the browser while the welcome page is shown. The wait of up to 20
        // seconds lets it appear before the hidden rules page is examined.
        fx.form->WarmBrowser();
        QTRY_VERIFY_WITH_TIMEOUT(fx.form->rulesPage().browser() != nullptr, 20000);
        // Collects the object names of a page's direct accessible children.
        const auto names = [](QAccessibleInterface* page) {
            QStringList children;
            for (int i = 0; i < page->childCount(); ++i) {
                children << page->child(i)->object()->objectName();
            }
            return children;
        };
        // Main and Rules are the panels of the two pages, and each one's accessible name is its
        // title.
        QAccessibleInterface* welcome = Accessible(fx.find("Main"));
        QAccessibleInterface* rules = Accessible(fx.find("Rules"));
        QCOMPARE(welcome->text(QAccessible::Name), QStringLiteral("Добро пожаловать"));
        QCOMPARE(rules->text(QAccessible::Name), QStringLiteral("Правила сервера"));
        // The warmed browser stands on the hidden rules page, out of a screen reader's reach.
        QCOMPARE(rules->childCount(), 0);
        QVERIFY(names(welcome).contains(QStringLiteral("Begin1pic")));
        // The caption over a picture control is that control's name, not a text beside it.
        QVERIFY(!names(welcome).contains(QStringLiteral("Begin1")));
        QVERIFY(names(welcome).contains(QStringLiteral("WelcomeText")));

        // After the switch, the welcome page exposes no children. The rules page exposes the
        // browser and the picture links, but not the link captions.
        fx.click("Begin1");
        QCOMPARE(welcome->childCount(), 0);
        const QStringList shown = names(rules);
        QVERIFY(shown.contains(QStringLiteral("WebBrowser")));
        QVERIFY(shown.contains(QStringLiteral("LinkRulesPic")));
        QVERIFY(!shown.contains(QStringLiteral("LinkRules")));
        // The index the interface reports for Countdown must match the position of Countdown among
        // the children the same interface lists.
        QCOMPARE(rules->indexOfChild(Accessible(fx.find("Countdown"))),
                 shown.indexOf(QStringLiteral("Countdown")));
    }

    // The countdown's four labels belong to one widget that exposes no children and reads as a
    // single sentence.
    void countdownIsOneSentenceToldEveryHalfMinute()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.click("Begin1");
        QWidget* countdown = fx.find("Countdown");
        QAccessibleInterface* accessible = Accessible(countdown);
        QCOMPARE(accessible->childCount(), 0);
        for (const char* piece : {"TimeStatus", "TimerMin", "Divider", "TimerSec"}) {
            QCOMPARE(fx.find(piece)->parentWidget(), countdown);
        }
        QCOMPARE(accessible->text(QAccessible::Name),
                 QStringLiteral("Продолжить регистрацию можно через 3:00"));

        QSignalSpy told(countdown, SIGNAL(announced(QString)));
        QStringList names;
        // Makes 181 timer calls. The name recorded at index k shows 180−k seconds: index 121 reads
        // 0:59, and index 180, the 181st call, opens the gate.
        for (int tick = 0; tick <= 180; ++tick) {
            fx.form->SecTimerTimer();
            names << accessible->text(QAccessible::Name);
        }
        QCOMPARE(names.at(0), QStringLiteral("Продолжить регистрацию можно через 3:00"));
        QCOMPARE(names.at(2), QStringLiteral("Продолжить регистрацию можно через 2:58"));
        QCOMPARE(names.at(121), QStringLiteral("Продолжить регистрацию можно через 0:59"));
        QCOMPARE(names.at(179), QStringLiteral("Продолжить регистрацию можно через 0:01"));
        QCOMPARE(names.at(180), QStringLiteral("Вы можете продолжить процесс регистрации"));
        QStringList toldTexts;
        // The announced signal fires at 3:00 and then every 30 seconds down to 0:30, and once more
        // with the open sentence: seven in all. The other ticks change the name in silence.
        for (const QList<QVariant>& announcement : told) {
            toldTexts << announcement.at(0).toString();
        }
        const QString counting = QStringLiteral("Продолжить регистрацию можно через %1");
        QCOMPARE(toldTexts,
                 (QStringList{counting.arg("3:00"), counting.arg("2:30"), counting.arg("2:00"),
                              counting.arg("1:30"), counting.arg("1:00"), counting.arg("0:30"),
                              QStringLiteral("Вы можете продолжить процесс регистрации")}));
        // The ticks after the gate opened tell nothing more.
        fx.form->SecTimerTimer();
        QCOMPARE(told.count(), 7);
    }

    // The focus stands on the closed "Далее", whose description says when it opens: a screen
    // reader reads it with the name on Tab or when asked, which it does not do for a text beside.
    void closedNextSaysWhenItOpens()
    {
        // Next2pic's description follows the same timing as the countdown. At index 179 it reads
        // 0:01 and the button is still disabled; at index 180 the description is empty and the
        // button is enabled.
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.click("Begin1");
        QAccessibleInterface* next = Accessible(fx.find("Next2pic"));
        const QString gate = QStringLiteral("Продолжить можно через %1");
        QCOMPARE(next->text(QAccessible::Description), gate.arg("3:00"));
        QStringList descriptions;
        QList<bool> closed;
        for (int tick = 0; tick <= 180; ++tick) {
            fx.form->SecTimerTimer();
            descriptions << next->text(QAccessible::Description);
            closed << next->state().disabled;
        }
        QCOMPARE(descriptions.at(0), gate.arg("3:00"));
        QCOMPARE(descriptions.at(2), gate.arg("2:58"));
        QCOMPARE(descriptions.at(121), gate.arg("0:59"));
        QCOMPARE(descriptions.at(179), gate.arg("0:01"));
        QVERIFY(closed.at(179));
        QCOMPARE(descriptions.at(180), QString());
        QVERIFY(!closed.at(180));
    }

    void testClockIsOneSentence()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("test before"));
        fx.find<QPushButton>("BeginTest")->click();
        // 66 timer calls after the start make the clock read 1:05.
        for (int tick = 0; tick <= 65; ++tick) {
            fx.form->SecTimerTimer();
        }
        QWidget* clock = fx.find("TestClock");
        QVERIFY(clock->isVisibleTo(fx.form.get()));
        // The clock reads as one sentence and exposes no parts of its own.
        QCOMPARE(Accessible(clock)->childCount(), 0);
        QCOMPARE(Accessible(clock)->text(QAccessible::Name),
                 QStringLiteral("Общее время теста: 1:05"));
    }

    // The finish page's summary is a list of 20 items, each a caption and its value, drawn from
    // what the fixture entered. An optional field left empty reads "Не указано", as the prefix
    // does here.
    void summaryIsAListOfCaptionsAndValues()
    {
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("finish"));
        QAccessibleInterface* list = Accessible(fx.find("InfoBox"));
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 20);
        QStringList items;
        for (int i = 0; i < list->childCount(); ++i) {
            QCOMPARE(list->child(i)->role(), QAccessible::ListItem);
            items << list->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(items.at(0), QStringLiteral("Программа регистрации: Tarvelin"));
        QCOMPARE(items.at(3), QStringLiteral("Имя: Иван Петров"));
        QCOMPARE(items.at(6), QStringLiteral("Profile ID: 43215"));
        QCOMPARE(items.at(10), QStringLiteral("Город: Москва"));
        QCOMPARE(items.at(12), QStringLiteral("Префикс: Не указано"));
        QCOMPARE(items.at(13), QStringLiteral("Клан: VLM"));
    }
};

// QTEST_MAIN creates the application and runs each private slot, calling each _data slot before
// its test.
QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
