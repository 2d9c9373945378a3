// The window as a screen reader reads it: its accessibility tree read over AT-SPI by pyatspi in
// another process, as Orca reads it, on every page; and the events a reader hears, as the
// countdown runs and as real keys (XTEST) move the focus. The window runs in this process on a
// real desktop (Xvfb with openbox), active, its browser warmed behind the welcome page.
#include "../gui/windowfixture.h"
#include "accessibletree.h"
#include "wizard/questionbank.h"
#include "wizard/rulespage.h"
#include "wizard/summary.h"
#include "xdesktop.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <utility>

using namespace tarvelin;

namespace {

const QString kButton = QStringLiteral("push button");
const QString kLink = QStringLiteral("link");
const QString kList = QStringLiteral("list");
const QString kListItem = QStringLiteral("list item");
const QString kLabel = QStringLiteral("label");
const QString kDocument = QStringLiteral("document web");
const QString kComboBox = QStringLiteral("combo box");
const QString kFocusable = QStringLiteral("focusable");
const QString kShowing = QStringLiteral("showing");
const QString kRequired = QStringLiteral("Обязательное поле");
const QString kFocusChanged = QStringLiteral("object:state-changed:focused");
const QString kDescriptionChanged = QStringLiteral("object:property-change:accessible-description");
const QString kEnabledChanged = QStringLiteral("object:state-changed:enabled");
const QString kSensitiveChanged = QStringLiteral("object:state-changed:sensitive");
const QString kNext = QStringLiteral("Далее");
const QString kGateCaption = QStringLiteral("Продолжить можно через ");

const QString kCountdownCaption = QStringLiteral("Продолжить регистрацию можно через ");
const QRegularExpression kCountdown(QStringLiteral("^%1[0-3]:[0-5][0-9]$").arg(kCountdownCaption));
// Digits standing alone, which a screen reader would read without their sentence.
const QRegularExpression kLoneDigits(QStringLiteral("^([0-9]{1,2}|:)$"));

constexpr int kReadingSeconds = 180;

// A clock reading as the window says it: minutes, then two digits of seconds.
QString Clock(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString WithoutRequiredMark(const QString& caption)
{
    return caption.startsWith(QLatin1Char('*')) ? caption.mid(1) : caption;
}

// A caption as a screen reader names its field: without the mark of a required field and
// without the colon.
QString FieldName(const QString& caption)
{
    QString name = WithoutRequiredMark(caption);
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name;
}

QString Describe(const QList<AccessibleNode>& nodes)
{
    QStringList lines;
    for (const AccessibleNode& node : nodes) {
        QStringList path;
        for (int index : node.path) {
            path << QString::number(index);
        }
        lines << QStringLiteral("%1 \"%2\" (%3) [%4] at %5")
                     .arg(node.role, node.name, node.description,
                          node.states.join(QLatin1Char(',')), path.join(QLatin1Char('/')));
    }
    return lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1String("; "));
}

// The window's own nodes on the page shown: showing, and outside the web documents, whose text
// may repeat a control's name.
QList<AccessibleNode> Shown(const AccessibleTree& tree, const QList<AccessibleNode>& nodes)
{
    QList<AccessibleNode> shown;
    for (const AccessibleNode& node : nodes) {
        if (node.has(kShowing) && !tree.inDocument(node)) {
            shown << node;
        }
    }
    return shown;
}

QList<AccessibleNode> Shown(const AccessibleTree& tree, const QString& role, const QString& name)
{
    return Shown(tree, tree.find(role, name));
}

// The events heard from the button named `name`, of any type but a focus change.
QList<HeardEvent> FromButton(const QList<HeardEvent>& events, const QString& name)
{
    QList<HeardEvent> from;
    for (const HeardEvent& event : events) {
        if (event.role == kButton && event.name == name && event.type != kFocusChanged) {
            from << event;
        }
    }
    return from;
}

// The names of the objects the focus was heard coming to, in order.
QStringList FocusArrivals(const QList<HeardEvent>& events)
{
    QStringList names;
    for (const HeardEvent& event : events) {
        if (event.type == kFocusChanged && event.detail == 1) {
            names << event.name;
        }
    }
    return names;
}

// The outline of the tree read last, shown when a check fails: a check's own message is cut
// short.
QString lastOutline;

// The window on the desktop, started as a player starts it and driven by the fixture. Only the
// test ticks its one-second timer: the real one would move the clocks while the tree is read.
class Session
{
public:
    // Empty when the window stands active on the desktop with its browser warmed.
    QString open()
    {
        if (!desktop.error().isEmpty()) {
            return desktop.error();
        }
        if (!fx.form->FormCreate()) {
            return QStringLiteral("the window was not created");
        }
        const auto window = static_cast<std::uint32_t>(fx.form->winId());
        fx.form->show();
        if (!QTest::qWaitFor([&] { return desktop.isViewable(window); }, 15000)) {
            return QStringLiteral("the window did not show");
        }
        // The player's click that started the program lets the window manager activate it.
        if (!XDesktop::activate(window) ||
            !QTest::qWaitFor([&] { return QApplication::activeWindow() == fx.form.get(); }, 5000)) {
            return QStringLiteral("the window did not become active");
        }
        // Time for the browser to warm behind the welcome page.
        QTest::qWait(3000);
        if (fx.form->rulesPage().browser() == nullptr) {
            return QStringLiteral("the browser was not warmed");
        }
        return {};
    }

    // A situation of the page flow, as WindowFixture::reach names it.
    void goTo(const QString& situation)
    {
        fx.reach(situation);
        holdClock();
    }

    void holdClock() { fx.form->SecTimer().stop(); }

    void tick(int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick) {
            fx.form->SecTimerTimer();
        }
    }

    AccessibleTree read() const
    {
        return remembered(AccessibleTree::read(QCoreApplication::applicationPid()));
    }

    AccessibleTree readUntil(const std::function<bool(const AccessibleTree&)>& done) const
    {
        // Chromium builds a document's tree after loading it, in its own time.
        return remembered(
            AccessibleTree::readUntil(QCoreApplication::applicationPid(), done, 20000));
    }

    XDesktop desktop;
    WindowFixture fx;

private:
    static AccessibleTree remembered(AccessibleTree tree)
    {
        lastOutline = tree.outline();
        return tree;
    }
};

} // namespace

class AccessibleTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString missing = AccessibleTree::missing();
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
        const QString error = AccessibleTree::startBus();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Qt's bridge connects when the bus comes up; without a screen reader it serves only with
        // QT_LINUX_ACCESSIBILITY_ALWAYS_ON set.
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000),
                 "Qt's AT-SPI bridge did not come up (is QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 set?)");
    }

    void init() { lastOutline.clear(); }

    void cleanup()
    {
        if (QTest::currentTestFailed() && !lastOutline.isEmpty()) {
            qInfo().noquote() << "The tree read last, its showing nodes:\n" + lastOutline;
        }
    }

    void controlsAreNamedFocusableAndFocused_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("focusedRole");
        QTest::addColumn<QString>("focusedName");

        const QStringList windowButtons = {QStringLiteral("Выход"), QStringLiteral("Свернуть"),
                                           QStringLiteral("Закрыть")};
        QTest::newRow("welcome") << QStringLiteral("welcome")
                                 << QStringList{QStringLiteral("Начать!")} + windowButtons
                                 << QStringList{} << kButton << QStringLiteral("Начать!");
        QTest::newRow("rules") << QStringLiteral("rules unread")
                               << QStringList{QStringLiteral("Назад"), QStringLiteral("Далее")} +
                                      windowButtons
                               << QStringList{QStringLiteral("ПРАВИЛА СЕРВЕРА"),
                                              QStringLiteral("FAQ по Battlefield 2"),
                                              QStringLiteral("FAQ по PunkBuster")}
                               << kButton << QStringLiteral("Далее");
        QTest::newRow("questionnaire")
            << QStringLiteral("questionnaire") << QStringList{} << QStringList{}
            << QStringLiteral("text") << QStringLiteral("Ваше имя");
        QTest::newRow("test") << QStringLiteral("test before")
                              << QStringList{QStringLiteral("Начать тест!")} << QStringList{}
                              << kButton << QStringLiteral("Начать тест!");
        QTest::newRow("finish") << QStringLiteral("finish")
                                << QStringList{QStringLiteral("Отправить через Internet")}
                                << QStringList{} << kButton
                                << QStringLiteral("Отправить через Internet");
    }

    void controlsAreNamedFocusableAndFocused()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, links);
        QFETCH(QString, focusedRole);
        QFETCH(QString, focusedName);

        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(page);
        const AccessibleTree tree = session.read();
        QVERIFY2(tree.error().isEmpty(), qPrintable(tree.error()));

        for (const auto& [role, names] : {std::pair{kButton, buttons}, std::pair{kLink, links}}) {
            for (const QString& name : names) {
                const QList<AccessibleNode> controls = Shown(tree, role, name);
                const QString what =
                    QStringLiteral("%1 \"%2\": %3").arg(role, name, Describe(tree.find({}, name)));
                QVERIFY2(controls.size() == 1, qPrintable(what));
                QVERIFY2(controls.first().has(kFocusable), qPrintable(what));
            }
        }
        // A hidden page has no contents in the tree: the browser warmed behind the welcome page
        // is out of reach until its page shows.
        if (page != QLatin1String("rules unread")) {
            QVERIFY2(tree.withRole(kDocument).isEmpty(),
                     qPrintable(Describe(tree.withRole(kDocument))));
        }
        // One focus, on the control. Chromium reports a document focused while nothing in it
        // is, as its own tree's focus; the window's focus stands elsewhere.
        QList<AccessibleNode> focused = tree.focused();
        focused.removeIf([](const AccessibleNode& node) { return node.role == kDocument; });
        QVERIFY2(focused.size() == 1 && focused.first().role == focusedRole &&
                     focused.first().name == focusedName,
                 qPrintable(QStringLiteral("focused: %1").arg(Describe(focused))));
    }

    void countdownIsOneObjectUntilNextOpens()
    {
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(QStringLiteral("rules unread"));

        struct Step
        {
            int ticks;
            QString countdown;
            bool nextOpen;
            QString nextDescription;
        };
        const Step steps[] = {
            {0, kCountdownCaption + Clock(kReadingSeconds), false,
             kGateCaption + Clock(kReadingSeconds)},
            // The first tick shows the full time, as the digits do.
            {5, kCountdownCaption + Clock(kReadingSeconds - 4), false,
             kGateCaption + Clock(kReadingSeconds - 4)},
            {kReadingSeconds + 1, QStringLiteral("Вы можете продолжить процесс регистрации"), true,
             QString()},
        };
        QList<int> countdownPath;
        for (const Step& step : steps) {
            session.tick(step.ticks);
            const AccessibleTree tree = session.read();
            QVERIFY2(tree.error().isEmpty(), qPrintable(tree.error()));
            const QString at = QStringLiteral(", after %1 ticks").arg(step.ticks);
            if (countdownPath.isEmpty()) {
                const QList<AccessibleNode> countdowns = tree.find({}, kCountdown);
                QVERIFY2(countdowns.size() == 1, qPrintable(Describe(countdowns) + at));
                countdownPath = countdowns.first().path;
            }
            const AccessibleNode* countdown = tree.at(countdownPath);
            QVERIFY2(countdown != nullptr, qPrintable(QLatin1String("no countdown") + at));
            QVERIFY2(countdown->name == step.countdown,
                     qPrintable(QStringLiteral("\"%1\"%2").arg(countdown->name, at)));
            const QList<AccessibleNode> digits = Shown(tree, tree.find({}, kLoneDigits));
            QVERIFY2(digits.isEmpty(), qPrintable(Describe(digits) + at));

            const QList<AccessibleNode> next = Shown(tree, kButton, kNext);
            QVERIFY2(next.size() == 1, qPrintable(Describe(next) + at));
            QVERIFY2(next.first().description == step.nextDescription,
                     qPrintable(Describe(next) + at));
            for (const QString& state : {QStringLiteral("enabled"), QStringLiteral("sensitive")}) {
                QVERIFY2(next.first().has(state) == step.nextOpen,
                         qPrintable(state + QLatin1Char(' ') + Describe(next) + at));
            }
        }
    }

    // What a screen reader hears of the closed "Далее", where the focus stands, as the countdown
    // runs: its description saying the time left on the half minute, and when the gate opens
    // the description cleared, then the button's own change to available.
    void closedNextIsHeardAsTheCountdownRuns()
    {
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(QStringLiteral("rules unread"));
        QWidget* next = session.fx.find("Next2pic");
        QWidget* back = session.fx.find("Back2pic");
        const auto moveFocus = [&] {
            back->setFocus(Qt::OtherFocusReason);
            next->setFocus(Qt::OtherFocusReason);
        };
        AccessibleEvents events;
        const QString listening =
            events.listen(QCoreApplication::applicationPid(),
                          {kDescriptionChanged, kEnabledChanged, kSensitiveChanged}, moveFocus);
        QVERIFY2(listening.isEmpty(), qPrintable(listening));

        // Each half minute is heard once, with the time it says; the seconds between are not.
        int ticks = 0;
        for (int seconds = kReadingSeconds; seconds > 0; seconds -= 30) {
            const qsizetype mark = events.mark();
            const int reached = kReadingSeconds - seconds + 1;
            session.tick(reached - ticks);
            ticks = reached;
            events.waitFor(
                [&](const QList<HeardEvent>& heard) {
                    return !FromButton(heard.mid(mark), kNext).isEmpty();
                },
                10000);
            const QList<HeardEvent> heard = FromButton(events.since(mark), kNext);
            const QString what = Clock(seconds) + QLatin1String(": ") +
                                 AccessibleEvents::describe(events.since(mark));
            QVERIFY2(heard.size() == 1 && heard.first().type == kDescriptionChanged &&
                         heard.first().description == kGateCaption + Clock(seconds),
                     qPrintable(what));
        }

        const qsizetype opening = events.mark();
        session.tick(kReadingSeconds + 1 - ticks);
        events.waitFor(
            [&](const QList<HeardEvent>& heard) {
                return FromButton(heard.mid(opening), kNext).size() >= 3;
            },
            10000);
        QStringList heard;
        for (const HeardEvent& event : FromButton(events.since(opening), kNext)) {
            heard << QStringLiteral("%1 %2 \"%3\"")
                         .arg(event.type)
                         .arg(event.detail)
                         .arg(event.description);
        }
        QCOMPARE(heard, (QStringList{kDescriptionChanged + QStringLiteral(" 0 \"\""),
                                     kEnabledChanged + QStringLiteral(" 1 \"\""),
                                     kSensitiveChanged + QStringLiteral(" 1 \"\"")}));

        // The ticks after tell nothing more: the focus moved after them is heard first.
        const qsizetype after = events.mark();
        session.tick(1);
        moveFocus();
        QVERIFY(events.waitFor(
            [&](const QList<HeardEvent>& heard) {
                return FocusArrivals(heard.mid(after)).contains(kNext);
            },
            10000));
        QVERIFY2(FromButton(events.since(after), kNext).isEmpty(),
                 qPrintable(AccessibleEvents::describe(events.since(after))));
    }

    // Tab and Shift+Tab, pressed as real keys, take the focus through the page's stops in their
    // order, and a screen reader hears it come to each.
    void tabIsHeardGoingThroughThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<QStringList>("heard");
        const QString minimise = QStringLiteral("Свернуть");
        const QString close = QStringLiteral("Закрыть");
        const QString exit = QStringLiteral("Выход");
        const QString back = QStringLiteral("Назад");
        const QString start = QStringLiteral("Начать!");
        const QString send = QStringLiteral("Отправить через Internet");
        const QString save = QStringLiteral("Сохранить как файл..");
        QTest::newRow("welcome") << QStringLiteral("welcome") << true
                                 << QStringList{minimise, close, exit, start};
        QTest::newRow("welcome backwards")
            << QStringLiteral("welcome") << false << QStringList{exit, close, minimise, start};
        // Ahead, Tab goes on into the document and through its links.
        QTest::newRow("rules backwards")
            << QStringLiteral("rules unread") << false
            << QStringList{back, exit, QStringLiteral("FAQ по PunkBuster"),
                           QStringLiteral("FAQ по Battlefield 2"),
                           QStringLiteral("ПРАВИЛА СЕРВЕРА")};
        QTest::newRow("test") << QStringLiteral("test before") << true
                              << QStringList{exit,     back,  kNext,
                                             minimise, close, QStringLiteral("Начать тест!")};
        QTest::newRow("finish") << QStringLiteral("finish") << true
                                << QStringList{save, exit, back, minimise, close, send};
        QTest::newRow("finish backwards") << QStringLiteral("finish") << false
                                          << QStringList{close, minimise, back, exit, save, send};
    }

    void tabIsHeardGoingThroughThePage()
    {
        QFETCH(QString, page);
        QFETCH(bool, ahead);
        QFETCH(QStringList, heard);
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(page);
        QWidget* start = QApplication::focusWidget();
        QVERIFY(start != nullptr);
        const QString startName =
            QAccessible::queryAccessibleInterface(start)->text(QAccessible::Name);
        QWidget* minimise = session.fx.form->TabStops(session.fx.form->state().page).first();
        AccessibleEvents events;
        const QString listening = events.listen(QCoreApplication::applicationPid(), {}, [&] {
            minimise->setFocus(Qt::OtherFocusReason);
            start->setFocus(Qt::OtherFocusReason);
        });
        QVERIFY2(listening.isEmpty(), qPrintable(listening));
        // The last of those focus changes heard before the keys.
        QVERIFY(events.waitFor(
            [&](const QList<HeardEvent>& heard) {
                const QStringList arrivals = FocusArrivals(heard);
                return !arrivals.isEmpty() && arrivals.last() == startName;
            },
            10000));

        const qsizetype mark = events.mark();
        for (qsizetype press = 1; press <= heard.size(); ++press) {
            QVERIFY(XDesktop::pressKey(ahead ? "Tab" : "shift+Tab"));
            QVERIFY2(events.waitFor(
                         [&](const QList<HeardEvent>& events) {
                             return FocusArrivals(events.mid(mark)).size() >= press;
                         },
                         10000),
                     qPrintable(AccessibleEvents::describe(events.since(mark))));
        }
        QCOMPARE(FocusArrivals(events.since(mark)), heard);
    }

    void browserIsNamedAfterItsDocumentAndHoldsItsText()
    {
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(QStringLiteral("rules unread"));

        const QString title = QStringLiteral("VELMORA — Правила сервера и кодекс");
        // From the rules document's code of conduct, near its end.
        const QString phrase = QStringLiteral("Сегодняшний новичок завтра прикроет вам спину");
        const auto view = [](const AccessibleTree& tree) -> const AccessibleNode* {
            const QList<AccessibleNode> documents = tree.withRole(kDocument);
            return documents.isEmpty() ? nullptr : tree.parent(documents.first());
        };
        const auto holdsPhrase = [&](const AccessibleTree& tree) {
            const AccessibleNode* browser = view(tree);
            if (browser == nullptr) {
                return false;
            }
            const QList<AccessibleNode> below = tree.descendants(*browser);
            return std::any_of(below.begin(), below.end(), [&](const AccessibleNode& node) {
                return node.name.contains(phrase) || node.text.contains(phrase);
            });
        };
        const AccessibleTree tree = session.readUntil([&](const AccessibleTree& tree) {
            return view(tree) != nullptr && view(tree)->name == title && holdsPhrase(tree);
        });
        QVERIFY2(tree.error().isEmpty(), qPrintable(tree.error()));
        const AccessibleNode* browser = view(tree);
        QVERIFY2(browser != nullptr, "no web document");
        QVERIFY2(browser->name == title, qPrintable(Describe({*browser})));
        QVERIFY2(holdsPhrase(tree), qPrintable(phrase));
    }

    void questionnaireFieldsAreNamedByTheirCaptions()
    {
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(QStringLiteral("questionnaire"));
        const AccessibleTree tree = session.read();
        QVERIFY2(tree.error().isEmpty(), qPrintable(tree.error()));

        const char* const captions[] = {"PrefixL",   "gNickL",      "ClanL",    "PIDL",
                                        "fNickL",    "AliasL",      "CommentL", "NameL",
                                        "AgeL",      "CityL",       "EmailL",   "ICQL",
                                        "OnceDateL", "GamerLevelL", "OSL",      "OSVerL"};
        for (const char* caption : captions) {
            const QString text = session.fx.find<QLabel>(caption)->text();
            // A drop-down list is named by its value on Linux and read with its caption through
            // the labelled-by relation, as Qt has it there.
            QList<AccessibleNode> fields = Shown(tree, tree.nodes());
            fields.removeIf([&](const AccessibleNode& node) {
                const bool named = node.name == FieldName(text) ||
                                   (node.role == kComboBox && node.labels.contains(text));
                return !named || node.role == kLabel;
            });
            const QString what =
                QStringLiteral("the field of \"%1\": %2").arg(text, Describe(fields));
            QVERIFY2(fields.size() == 1, qPrintable(what));
            QVERIFY2(fields.first().has(kFocusable), qPrintable(what));
            QVERIFY2(fields.first().description ==
                         (text.startsWith(QLatin1Char('*')) ? kRequired : QString()),
                     qPrintable(what));
        }
    }

    void answersAndClockAreSpokenWhole()
    {
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(QStringLiteral("test before"));
        session.fx.find<QPushButton>("BeginTest")->click();
        session.holdClock();
        const int ticks = 65;
        session.tick(ticks);
        const AccessibleTree tree = session.read();
        QVERIFY2(tree.error().isEmpty(), qPrintable(tree.error()));

        const BankQuestion& first = QuestionBank().front();
        QStringList answers;
        for (int answer = 0; answer < kAnswersPerQuestion; ++answer) {
            // The answer's own "A. " is the button's caption already.
            answers << QStringLiteral("Вариант %1: %2")
                           .arg(QString(QLatin1Char("ABCD"[answer])),
                                QString::fromUtf8(first.answers[answer]).mid(3));
        }
        for (const QString& name : answers) {
            const QList<AccessibleNode> buttons = Shown(tree, kButton, name);
            const QString what = QStringLiteral("%1: %2").arg(name, Describe(buttons));
            QVERIFY2(buttons.size() == 1, qPrintable(what));
            QVERIFY2(buttons.first().has(kFocusable), qPrintable(what));
            QCOMPARE(buttons.first().description, QString::fromUtf8(first.text));
        }
        const QList<AccessibleNode> focused = tree.focused();
        QVERIFY2(focused.size() == 1 && focused.first().role == kButton &&
                     focused.first().name == answers.first(),
                 qPrintable(QStringLiteral("focused: %1").arg(Describe(focused))));

        // The first tick shows 0:00, as the digits do.
        const QString clock = QStringLiteral("Общее время теста: %1").arg(Clock(ticks - 1));
        const QList<AccessibleNode> clocks = Shown(tree, {}, clock);
        QVERIFY2(clocks.size() == 1, qPrintable(clock + QLatin1String(": ") + Describe(clocks)));
        const QList<AccessibleNode> digits = Shown(tree, tree.find({}, kLoneDigits));
        QVERIFY2(digits.isEmpty(), qPrintable(Describe(digits)));
    }

    void summaryIsAListOfCaptionsAndValues()
    {
        Session session;
        const QString opened = session.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        session.goTo(QStringLiteral("finish"));
        const AccessibleTree tree = session.read();
        QVERIFY2(tree.error().isEmpty(), qPrintable(tree.error()));

        // The rows as the window shows them: each caption label followed by its value label.
        QStringList rows;
        const QList<QLabel*> labels =
            session.fx.find<QGroupBox>("InfoBox")->findChildren<QLabel*>();
        for (qsizetype i = 0; i + 1 < labels.size(); i += 2) {
            QVERIFY(labels[i]->objectName().startsWith(QLatin1String("fC")));
            QVERIFY(labels[i + 1]->objectName().startsWith(QLatin1String("io")));
            rows << WithoutRequiredMark(labels[i]->text()) + QLatin1Char(' ') +
                        labels[i + 1]->text();
        }
        QCOMPARE(rows.size(), kSummaryRows);
        // What the fixture typed and left out, as a check of the rows' reading.
        for (const QString& row :
             {QStringLiteral("Имя: Иван Петров"), QStringLiteral("Город: Москва"),
              QStringLiteral("Клан: VLM"), QStringLiteral("Префикс: Не указано")}) {
            QVERIFY2(rows.contains(row), qPrintable(rows.join(QLatin1Char('\n'))));
        }

        QList<AccessibleNode> lists = Shown(tree, tree.withRole(kList));
        lists.removeIf([&](const AccessibleNode& list) {
            const QList<AccessibleNode> items = tree.children(list);
            return std::none_of(items.begin(), items.end(),
                                [](const AccessibleNode& item) { return item.role == kListItem; });
        });
        QVERIFY2(lists.size() == 1, qPrintable(Describe(lists)));
        QStringList items;
        for (const AccessibleNode& item : tree.children(lists.first())) {
            QVERIFY2(item.role == kListItem, qPrintable(Describe({item})));
            items << item.name;
        }
        QCOMPARE(items, rows);
    }
};

QTEST_MAIN(AccessibleTreeTest)
#include "test_accessibletree.moc"
