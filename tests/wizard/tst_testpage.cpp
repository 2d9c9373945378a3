/*
 * Tests the wizard's step-three quiz page. The page has a rules box with a start button, twenty
 * hidden question boxes, a result box, a clock readout and five stacked backgrounds. init builds a
 * fresh panel for every test: the page widget, bg4 and the two NavPairs, handed together with a
 * WizardState and a FakeFlow to a new TestPage, with FillTestRules called. Tests drive the page
 * through EnterPage, the BeginTest click, answer clicks, TestClockTick and the Next4/Back4
 * handlers. They then read the results from WizardState fields, from which widgets are visible
 * relative to the panel, from the NavPairs' isActive, and from the navigation names collected in
 * flow->log. ScoreAfterAnswer and ClockDigits are pure functions and are checked on their own from
 * data tables.
 */
#include "fakeflow.h"
#include "wizard/questionbank.h"
#include "wizard/testpage.h"
#include "wizard/widgets.h"
#include "wizard/wizardstate.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace tarvelin;

namespace {

// The key in question order, A = 1 .. D = 4.
const QString kKey = QStringLiteral("BCCDAABCABCBBADDACCC");

// Object-name prefix of a question box, with the number zero-padded to two digits: 7 gives "Q07"
// and 16 gives "Q16". Child widgets add suffixes such as "Q", "A".."D", "Ans" and "AnsB".
QString QuestionName(int question)
{
    return QStringLiteral("Q%1").arg(question, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestTestPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no test sees page state left by
    // another.
    void init();
    // The page is released first because it was built on references to state and flow and on
    // widgets owned by panel; those must still exist while the page is destroyed.
    void cleanup();

    void scoreAfterAnswer_data();
    void scoreAfterAnswer();
    void clockDigits_data();
    void clockDigits();

    void rulesBox();
    void composedRules_data();
    void composedRules();
    void resultBoxHiddenAtStart();
    void clockHiddenAtStart();
    void backgroundsBeneathEverything();
    void questionBoxes();
    void loadQuestionBankWritesEveryText();

    void beginTest();
    void scoring_data();
    void scoring();
    void backgroundsAndBoxesFollowTheQuestion();
    void clockAfter75Ticks();
    void clockStopsAtTheLimitButTheTestGoesOn();
    void next4CopiesTheClockWhenPassed();
    void gatesBeforeAndDuringTheTest();
    void gatesAfterAFailedTest();
    void gatesAfterAPassedTestAndComingBack();

private:
    // Searches all descendants of panel by object name. If none is found, qFatal aborts the whole
    // run with the missing name, so callers dereference the result without checking it.
    template <typename T> T* Find(const QString& name) const
    {
        T* widget = panel->findChild<T*>(name);
        if (!widget) {
            qFatal("no control %s", qPrintable(name));
        }
        return widget;
    }
    // Uses isVisibleTo(panel) because the panel itself is never shown. This reports whether the
    // widget would be visible once the panel is, which is what each test checks.
    bool Shown(const QString& name) const { return Find<QWidget>(name)->isVisibleTo(panel.get()); }
    // Answers the question on display by its button; correct ones with the key.
    void AnswerCurrent(bool correct);
    // Answers the twenty questions in order, the first correctAnswers rightly and the rest
    // wrongly. For example, with 14, questions 1 to 14 are right and 15 to 20 are wrong.
    void RunTest(int correctAnswers);
    // Returns the names of every visible background among bg4..bg8 joined by commas. Two visible
    // at once would show as "bg4,bg5" and fail a comparison against a single name.
    QString VisibleBackground() const;

    // Plays the RegTest page and owns every widget the page creates, including bg4 and the
    // navigation controls.
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<WizardState> state;
    std::unique_ptr<FakeFlow> flow;
    // Created in init from MakeNavPair; the tests read their isActive to see which way the page
    // lets the user go.
    NavPair next4;
    NavPair back4;
    std::unique_ptr<TestPage> page;
};

void TestTestPage::init()
{
    panel = std::make_unique<QWidget>();
    panel->setObjectName(QStringLiteral("RegTest"));
    // Same size as every background picture, which the tests expect to cover the page at 0, 0.
    panel->resize(1010, 743);
    auto* bg4 = new QLabel(panel.get());
    bg4->setObjectName(QStringLiteral("bg4"));
    bg4->setGeometry(0, 0, 1010, 743);
    back4 = MakeNavPair(panel.get(),
                        {"Back4", "Back4pic", "Назад", {754, 692, 96, 42}, {737, 696, 130, 41}});
    next4 = MakeNavPair(panel.get(),
                        {"Next4", "Next4pic", "Далее", {890, 692, 97, 42}, {872, 696, 130, 41}});
    state = std::make_unique<WizardState>();
    flow = std::make_unique<FakeFlow>();
    // All tests construct the page the same way, so checks on layout reflect only what the
    // constructor and FillTestRules build.
    page = std::make_unique<TestPage>(panel.get(), *state, *flow, next4, back4, bg4);
    // Called for every test, so composedRules finds the rule lines already assembled.
    page->FillTestRules();
}

void TestTestPage::cleanup()
{
    page.reset();
    flow.reset();
    state.reset();
    panel.reset();
}

void TestTestPage::AnswerCurrent(bool correct)
{
    // questionCounter is the 1-based number of the question on display.
    const int question = static_cast<int>(state->questionCounter);
    QVERIFY(Shown(QuestionName(question)));
    // Converts the key letter for this question to a 0-based index, with 'A' giving 0 and 'D'
    // giving 3.
    const int right = kKey.at(question - 1).unicode() - 'A';
    // A wrong answer is the next letter round: a right index of 3 gives (3 + 1) % 4 = 0, so button
    // A. It can never equal the right one.
    const int answer = correct ? right : (right + 1) % 4;
    // Builds a button name such as "Q05AnsC" from the box prefix, "Ans" and the chosen letter.
    Find<QPushButton>(QuestionName(question) + QStringLiteral("Ans") + QChar('A' + answer))
        ->click();
}

void TestTestPage::RunTest(int correctAnswers)
{
    page->EnterPage();
    Find<QPushButton>(QStringLiteral("BeginTest"))->click();
    for (int question = 1; question <= 20; ++question) {
        AnswerCurrent(question <= correctAnswers);
    }
}

QString TestTestPage::VisibleBackground() const
{
    QStringList shown;
    for (int i = 4; i <= 8; ++i) {
        if (Shown(QStringLiteral("bg%1").arg(i))) {
            shown << QStringLiteral("bg%1").arg(i);
        }
    }
    return shown.join(QLatin1Char(','));
}

// A correct answer adds 10 and a wrong one adds nothing. The result is then held to at most 200,
// so 190 rises to 200, 200 stays 200, and even a wrong answer from 250 comes back down to 200.
void TestTestPage::scoreAfterAnswer_data()
{
    QTest::addColumn<qint64>("score");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<qint64>("after");
    QTest::newRow("first-correct") << qint64(0) << true << qint64(10);
    QTest::newRow("wrong") << qint64(140) << false << qint64(140);
    QTest::newRow("to-200") << qint64(190) << true << qint64(200);
    QTest::newRow("capped") << qint64(200) << true << qint64(200);
    QTest::newRow("cut-back") << qint64(250) << false << qint64(200);
}

void TestTestPage::scoreAfterAnswer()
{
    QFETCH(qint64, score);
    QFETCH(bool, correct);
    QFETCH(qint64, after);
    QCOMPARE(ScoreAfterAnswer(score, correct), after);
}

// Shows the value as at least two digits, padding with a zero below 10. 60 stays "60"; there is no
// wrap into minutes.
void TestTestPage::clockDigits_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("digits");
    QTest::newRow("0") << qint64(0) << "00";
    QTest::newRow("9") << qint64(9) << "09";
    QTest::newRow("10") << qint64(10) << "10";
    QTest::newRow("59") << qint64(59) << "59";
    QTest::newRow("60") << qint64(60) << "60";
}

void TestTestPage::clockDigits()
{
    QFETCH(qint64, value);
    QFETCH(QString, digits);
    QCOMPARE(ClockDigits(value), digits);
}

void TestTestPage::rulesBox()
{
    auto* rules = Find<QGroupBox>(QStringLiteral("TestRules"));
    QVERIFY(Shown(QStringLiteral("TestRules")));
    QCOMPARE(rules->title(), QStringLiteral(" Шаг №3 "));
    QCOMPARE(rules->geometry(), QRect(56, 72, 897, 577));
    QCOMPARE(rules->font().pixelSize(), 20);
    QVERIFY(rules->font().bold());
    QVERIFY(IsDragSurface(rules));

    // Each entry holds an object name, a left edge, a top edge, a font pixel size and the expected
    // text. Every line is 897 by 21, the full width of the rules box, centred.
    const QList<std::tuple<const char*, int, int, int, const char*>> lines{
        {"HRLine", 0, 32, 19, "ТЕСТ НОВОБРАНЦА - VELMORA"},
        {"HLine2", 0, 104, 16,
         "Общая направленность теста - игра Battlefield 2, в частности правила сервера."},
        {"HLine7", 0, 224, 16,
         "Это уменьшенные сроки наказаний, рассмотрение спорных ситуаций, вопросов."},
        {"HLine8", 0, 272, 17, "ВНИМАНИЕ!"},
        {"HLine9", 0, 296, 15, "НЕ ПЫТАЙТЕСЬ ОБМАНУТЬ ПРОГРАММУ И НЕ ВЫКЛАДЫВАЙТЕ ГОТОВЫЕ ОТВЕТЫ!"},
        {"HLine10", 0, 320, 16,
         "Суть данного теста заключается в осведомлённости вас и ваших товарищей"},
        {"HLine11", 0, 344, 16,
         "обо всех игровых моментах, правилах и возможностях на нашем сервере Battlefield 2"},
        {"HLine12", 0, 368, 16,
         "В ваших интересах поддержание порядка и интереса к игре на нашем сервере."},
        {"HLine13", 8, 392, 16,
         "За выкладывание ответов администрацией будут удалены аккаунты нарушителей."},
        {"HLine14", 0, 432, 15, "С уважением, администрация сервера VELMORA"},
    };
    for (const auto& [name, left, top, pixels, text] : lines) {
        auto* label = rules->findChild<QLabel*>(QString::fromUtf8(name));
        QVERIFY2(label, name);
        QCOMPARE(label->text(), QString::fromUtf8(text));
        QCOMPARE(DesignedGeometry(label), QRect(left, top, 897, 21));
        QCOMPARE(label->font().pixelSize(), pixels);
        QVERIFY(label->font().bold());
        QCOMPARE(label->palette().color(QPalette::WindowText), kMaroon);
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(IsDragSurface(label));
    }

    auto* begin = Find<QPushButton>(QStringLiteral("BeginTest"));
    QCOMPARE(begin->parentWidget(), rules);
    QCOMPARE(begin->text(), QStringLiteral("Начать тест!"));
    QCOMPARE(begin->geometry(), QRect(344, 480, 209, 81));
    QCOMPARE(begin->font().pixelSize(), 16);
    QVERIFY(!begin->font().bold());
}

// The rule texts give the quiz arithmetic the other tests rely on: 20 questions at 10 points make
// 200, and 150 passes. The trailing space in HLine6 is part of the expected text.
void TestTestPage::composedRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("HLine1")
        << "HLine1"
        << QStringLiteral(
               "На данном этапе вам нужно пройти небольшой тест, состоящий из 20 вопросов.");
    QTest::newRow("HLine3")
        << "HLine3"
        << QStringLiteral("Для успешного прохождения данного этапа вам нужно набрать 150 баллов.");
    QTest::newRow("HLine4")
        << "HLine4"
        << QStringLiteral("Каждый из вопросов может принести вам по 10 баллов за верный ответ.");
    QTest::newRow("HLine5")
        << "HLine5"
        << QStringLiteral("В итоге вы можете набрать 200 баллов. Чем больше наберёте - тем лучше.");
    QTest::newRow("HLine6") << "HLine6"
                            << QStringLiteral("За 200 баллов на тесте можно получить небольшое "
                                              "поощрение от Администрации сервера. ");
}

void TestTestPage::composedRules()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(Find<QLabel>(name)->text(), text);
}

void TestTestPage::resultBoxHiddenAtStart()
{
    // At the start, XScore already reads 0 points, and both outcome lines, XComplete and XFail,
    // are hidden until the test ends.
    auto* finish = Find<QGroupBox>(QStringLiteral("TestFinish"));
    QVERIFY(!Shown(QStringLiteral("TestFinish")));
    QCOMPARE(finish->title(), QStringLiteral(" ТЕСТ ЗАВЕРШЁН "));
    QCOMPARE(finish->geometry(), QRect(56, 72, 897, 577));
    QCOMPARE(finish->font().pixelSize(), 17);

    // Each entry holds the name, geometry, whether the label is visible within the box, and the
    // text. XComplete and XFail share one spot, since only one of them is shown.
    const QList<std::tuple<const char*, QRect, bool, const char*>> lines{
        {"XRLine", {16, 80, 865, 65}, true, "ТЕСТ ЗАВЕРШЁН"},
        {"XScore", {16, 232, 865, 21}, true, "Вы набрали: 0 Баллов"},
        {"XComplete",
         {16, 272, 865, 21},
         false,
         "Вы можете пройти к завершающему этапу регистрации"},
        {"XFail",
         {16, 272, 865, 45},
         false,
         "Извините, но вы не набрали достаточное количество баллов, пожалуйста попробуйте ещё "
         "раз.  Перезапустите программу и начните процесс регистрации сначала."},
    };
    for (const auto& [name, geometry, visible, text] : lines) {
        auto* label = finish->findChild<QLabel*>(QString::fromUtf8(name));
        QCOMPARE(label->text(), QString::fromUtf8(text));
        QCOMPARE(DesignedGeometry(label), geometry);
        QCOMPARE(label->isVisibleTo(finish), visible);
        QCOMPARE(label->palette().color(QPalette::WindowText), kMaroon);
        QVERIFY(IsDragSurface(label));
    }
    // XFail holds two sentences in a 45 px tall label, so it wraps.
    QVERIFY(finish->findChild<QLabel*>(QStringLiteral("XFail"))->wordWrap());
}

void TestTestPage::clockHiddenAtStart()
{
    // Geometries here are in page coordinates; the clock digits and the separator are green, the
    // caption black.
    const QList<std::tuple<const char*, QRect, QColor, const char*>> labels{
        {"TestTime", {360, 700, 225, 29}, Qt::black, "Общее время теста:"},
        {"QTimerMin", {592, 700, 34, 32}, QColor(0, 255, 0), "00"},
        {"QDiv", {624, 700, 12, 32}, QColor(0, 255, 0), ":"},
        {"QTimerSec", {634, 700, 34, 32}, QColor(0, 255, 0), "00"},
    };
    // The labels stand in one readout on the page; their places are the page's.
    auto* readout = Find<QWidget>(QStringLiteral("TestClock"));
    QCOMPARE(readout->parentWidget(), panel.get());
    QVERIFY(!readout->isVisibleTo(panel.get()));
    for (const auto& [name, geometry, colour, text] : labels) {
        auto* label = Find<QLabel>(QString::fromUtf8(name));
        QCOMPARE(label->parentWidget(), readout);
        // Shifting the label's rectangle by the readout's position turns it from TestClock
        // coordinates into page coordinates, e.g. QDiv must land at 624, 700.
        QCOMPARE(DesignedGeometry(label).translated(readout->pos()), geometry);
        QCOMPARE(label->text(), QString::fromUtf8(text));
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        QVERIFY(!label->isVisibleTo(panel.get()));
        QVERIFY(IsDragSurface(label));
    }
}

void TestTestPage::backgroundsBeneathEverything()
{
    // Before any question only the first background is visible.
    QCOMPARE(VisibleBackground(), QStringLiteral("bg4"));
    for (int i = 5; i <= 8; ++i) {
        auto* picture = Find<QLabel>(QStringLiteral("bg%1").arg(i));
        QCOMPARE(picture->geometry(), QRect(0, 0, 1010, 743));
        QVERIFY(IsDragSurface(picture));
        // Lowered: listed before every control of the page.
        QVERIFY(panel->children().indexOf(picture) <
                panel->children().indexOf(Find<QWidget>(QStringLiteral("Q01"))));
        QVERIFY(panel->children().indexOf(picture) <
                panel->children().indexOf(Find<QWidget>(QStringLiteral("Next4"))));
    }
}

void TestTestPage::questionBoxes()
{
    // Every question box has the same place and font. Only its number, the navy title colour for
    // question 16, and the taller D answer for questions 7 and 15 vary.
    for (int question = 1; question <= 20; ++question) {
        const QString name = QuestionName(question);
        auto* box = Find<QGroupBox>(name);
        QCOMPARE(box->title(), QStringLiteral(" Вопрос №%1 ").arg(question));
        QCOMPARE(box->geometry(), QRect(56, 72, 897, 577));
        QVERIFY(!box->isVisibleTo(panel.get()));
        QCOMPARE(box->palette().color(QPalette::WindowText),
                 question == 16 ? kNavy : QColor(Qt::black));
        QCOMPARE(box->font().pixelSize(), 17);
        QVERIFY(box->font().bold());
        QVERIFY(IsDragSurface(box));

        // Questions 7 and 15 carry a two-line D answer: a 42 px label that wraps, where the others
        // are 21 px and do not wrap.
        const bool tall = question == 7 || question == 15;
        const QList<std::tuple<QString, QRect, const char*>> labels{
            {"Q", {16, 80, 865, 65}, "Задача или вопрос"},
            {"A", {40, 176, 841, 21}, "Вариант ответа A"},
            {"B", {40, 200, 841, 21}, "Вариант ответа B"},
            {"C", {40, 224, 841, 21}, "Вариант ответа C"},
            {"D", {40, 248, 841, tall ? 42 : 21}, "Вариант ответа D"},
            {"Ans", {24, 328, 849, 21}, "Выберите один из вариантов ответа:"},
        };
        for (const auto& [suffix, geometry, text] : labels) {
            auto* label = box->findChild<QLabel*>(name + suffix);
            QVERIFY(label);
            QCOMPARE(DesignedGeometry(label), geometry);
            QCOMPARE(label->text(), QString::fromUtf8(text));
            QCOMPARE(label->palette().color(QPalette::WindowText),
                     suffix == QLatin1String("Ans") ? kNavy : kMaroon);
            QVERIFY(IsDragSurface(label));
        }
        QCOMPARE(box->findChild<QLabel*>(name + "D")->wordWrap(), tall);
        QVERIFY(box->findChild<QLabel*>(name + "Q")->wordWrap());

        // Listed in the expected tab order. A and C share the top row and B and D the bottom one,
        // so A/B form the left column and C/D the right.
        const QList<std::pair<char, QRect>> buttons{{'A', {64, 368, 345, 81}},
                                                    {'C', {488, 368, 345, 81}},
                                                    {'B', {64, 472, 345, 81}},
                                                    {'D', {488, 472, 345, 81}}};
        // Tab takes the answers row by row, as they are read.
        const QList<QWidget*> stops = page->TabStops();
        // Each button's tab stop must come directly after the one before it, so Tab moves A, C, B,
        // D within a box.
        qsizetype previous = -1;
        for (const auto& [letter, geometry] : buttons) {
            auto* button = box->findChild<QPushButton*>(name + "Ans" + QChar(letter));
            QVERIFY(button);
            QCOMPARE(button->geometry(), geometry);
            QCOMPARE(button->text(), QStringLiteral("Вариант ") + QChar(letter));
            QCOMPARE(button->font(), box->font());
            QVERIFY(!IsDragSurface(button));
            const qsizetype stop = stops.indexOf(button);
            QVERIFY(stop >= 0);
            if (previous >= 0) {
                QCOMPARE(stop, previous + 1);
            }
            previous = stop;
        }
    }
}

void TestTestPage::loadQuestionBankWritesEveryText()
{
    // Loading the bank only rewrites label texts: every question box stays hidden, the rules stay
    // shown and questionCounter stays 0.
    page->LoadQuestionBank();
    for (int question = 1; question <= 20; ++question) {
        // The bank is indexed from 0 while questions are numbered from 1.
        const BankQuestion& entry = QuestionBank().at(question - 1);
        const QString name = QuestionName(question);
        QCOMPARE(Find<QLabel>(name + "Q")->text(), QString::fromUtf8(entry.text));
        for (int answer = 0; answer < 4; ++answer) {
            QCOMPARE(Find<QLabel>(name + QChar('A' + answer))->text(),
                     QString::fromUtf8(entry.answers.at(answer)));
        }
        QVERIFY(!Shown(name));
    }
    // Answer D of questions 14 and 16 must be the same text, and runs of spaces inside question
    // texts must survive loading.
    QCOMPARE(Find<QLabel>("Q16D")->text(), Find<QLabel>("Q14D")->text());
    QVERIFY(Find<QLabel>("Q07Q")->text().contains(QStringLiteral("очереди.   Ваши действия?")));
    QVERIFY(Find<QLabel>("Q18Q")->text().contains(QStringLiteral("точке.    Ваши действия?")));
    QVERIFY(Find<QLabel>("Q16D")->text().startsWith(QStringLiteral("D. Восполнение")));
    QVERIFY(Shown(QStringLiteral("TestRules")));
    QCOMPARE(state->questionCounter, 0);
}

void TestTestPage::beginTest()
{
    page->EnterPage();
    Find<QPushButton>(QStringLiteral("BeginTest"))->click();
    QVERIFY(state->testStarted);
    // Checked relative to TestRules, since the rules box being hidden would hide the button
    // relative to the panel regardless.
    QVERIFY(!Find<QWidget>(QStringLiteral("BeginTest"))->isVisibleTo(Find<QWidget>("TestRules")));
    QVERIFY(!Shown(QStringLiteral("TestRules")));
    // While the test runs, neither navigation control is active, and the one-second timer is on.
    QVERIFY(!next4.isActive());
    QVERIFY(!back4.isActive());
    QVERIFY(flow->secTimer.enabled());
    QCOMPARE(state->questionCounter, 1);
    QVERIFY(Shown(QStringLiteral("Q01")));
    QCOMPARE(Find<QLabel>("Q01Q")->text(), QString::fromUtf8(QuestionBank().at(0).text));
}

// Each correct answer is worth 10 and passing needs 150: 14 correct gives 140 and fails, 15 gives
// exactly 150 and passes.
void TestTestPage::scoring_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<bool>("passed");
    QTest::newRow("all-wrong") << 0 << qint64(0) << false;
    QTest::newRow("14-correct") << 14 << qint64(140) << false;
    QTest::newRow("15-correct") << 15 << qint64(150) << true;
    QTest::newRow("all-correct") << 20 << qint64(200) << true;
}

void TestTestPage::scoring()
{
    QFETCH(int, correct);
    QFETCH(qint64, score);
    QFETCH(bool, passed);

    RunTest(correct);
    QCOMPARE(state->testScore, score);
    QCOMPARE(state->testPassed, passed);
    QVERIFY(!state->testStarted);
    // After the twentieth answer the counter has moved one past the last question, to 21.
    QCOMPARE(state->questionCounter, 21);
    QVERIFY(Shown(QStringLiteral("TestFinish")));
    QCOMPARE(Find<QLabel>("XScore")->text(), QStringLiteral("Вы набрали: %1 Баллов").arg(score));
    QCOMPARE(Shown(QStringLiteral("XComplete")), passed);
    QCOMPARE(Shown(QStringLiteral("XFail")), !passed);
    // Next4 becomes active only on a pass; Back4 is active after any result.
    QCOMPARE(next4.isActive(), passed);
    QVERIFY(back4.isActive());
    for (int question = 1; question <= 20; ++question) {
        QVERIFY(!Shown(QuestionName(question)));
        // Answers are read at indices 1 to 20, and each must be non-zero once its question was
        // answered.
        QVERIFY(state->answers.at(question) != 0);
    }
}

void TestTestPage::backgroundsAndBoxesFollowTheQuestion()
{
    page->EnterPage();
    page->BeginTestClick();
    // Maps a question number to the background shown with it: 1–2 bg4, 3–7 bg5, 8–12 bg6, 13–17
    // bg7, 18–20 bg8.
    const auto backgroundOf = [](int question) {
        return question <= 2    ? "bg4"
               : question <= 7  ? "bg5"
               : question <= 12 ? "bg6"
               : question <= 17 ? "bg7"
                                : "bg8";
    };
    for (int question = 1; question <= 20; ++question) {
        QCOMPARE(VisibleBackground(), QString::fromLatin1(backgroundOf(question)));
        for (int other = 1; other <= 20; ++other) {
            QCOMPARE(Shown(QuestionName(other)), other == question);
        }
        // Always answers A, whatever the key says, since only the backgrounds and boxes matter
        // here.
        page->AnsAClick();
    }
    // bg8 stays shown after the last question, when the result box takes over.
    QCOMPARE(VisibleBackground(), QStringLiteral("bg8"));
}

void TestTestPage::clockAfter75Ticks()
{
    page->EnterPage();
    page->BeginTestClick();
    // The first tick shows the readout at 00:00, so the display runs one second behind the count.
    // After 75 ticks testClock is 75 but the readout shows 01:14, i.e. 74 seconds.
    page->TestClockTick();
    QCOMPARE(Find<QLabel>("QTimerMin")->text(), QStringLiteral("00"));
    QCOMPARE(Find<QLabel>("QTimerSec")->text(), QStringLiteral("00"));
    for (const char* name : {"TestTime", "QTimerMin", "QDiv", "QTimerSec"}) {
        QVERIFY(Shown(QString::fromLatin1(name)));
    }
    for (int tick = 2; tick <= 75; ++tick) {
        page->TestClockTick();
    }
    QCOMPARE(state->testClock, 75);
    QCOMPARE(Find<QLabel>("QTimerMin")->text(), QStringLiteral("01"));
    QCOMPARE(Find<QLabel>("QTimerSec")->text(), QStringLiteral("14"));
}

void TestTestPage::clockStopsAtTheLimitButTheTestGoesOn()
{
    page->EnterPage();
    page->BeginTestClick();
    AnswerCurrent(true);
    // Over 3600 ticks the minutes never exceed two digits. The last shown time is 59:59 (3599
    // seconds), with testClock at 3600.
    for (int tick = 1; tick <= 3600; ++tick) {
        page->TestClockTick();
        QVERIFY(Find<QLabel>("QTimerMin")->text().size() == 2);
    }
    QCOMPARE(state->testClock, 3600);
    QCOMPARE(Find<QLabel>("QTimerMin")->text(), QStringLiteral("59"));
    QCOMPARE(Find<QLabel>("QTimerSec")->text(), QStringLiteral("59"));
    QVERIFY(Shown(QStringLiteral("QTimerSec")));
    QVERIFY(flow->secTimer.enabled());

    // The next tick leaves the count at 3600, switches the timer off and hides the readout. The
    // test itself keeps going on question 2.
    page->TestClockTick();
    QCOMPARE(state->testClock, 3600);
    QVERIFY(!flow->secTimer.enabled());
    for (const char* name : {"TestTime", "QTimerMin", "QDiv", "QTimerSec"}) {
        QVERIFY(!Shown(QString::fromLatin1(name)));
    }
    QVERIFY(state->testStarted);
    QVERIFY(Shown(QStringLiteral("Q02")));

    for (int question = 2; question <= 20; ++question) {
        AnswerCurrent(true);
    }
    QVERIFY(state->testPassed);
    page->Next4Click();
    // Passing still copies the count held at the limit, 3600, into the record.
    QCOMPARE(state->record.TestTime, 3600);
}

void TestTestPage::next4CopiesTheClockWhenPassed()
{
    page->EnterPage();
    page->BeginTestClick();
    for (int tick = 0; tick < 75; ++tick) {
        page->TestClockTick();
    }
    for (int question = 1; question <= 20; ++question) {
        AnswerCurrent(true);
    }
    // Cleared first so that 75 can only come from Next4Click copying testClock.
    state->record.TestTime = 0;
    page->Next4Click();
    QCOMPARE(state->record.TestTime, 75);
    // A single Next4 click after passing must ask for the finish page exactly once.
    QCOMPARE(flow->log, QStringList{"ShowRegFinish"});
}

// On entry before the test, Next4 is inactive and ignored, Back4 leads to the info page, and
// EnterPage has already switched the timer on.
void TestTestPage::gatesBeforeAndDuringTheTest()
{
    page->EnterPage();
    QVERIFY(!next4.isActive());
    QVERIFY(back4.isActive());
    QVERIFY(flow->secTimer.enabled());
    page->Next4Click();
    QVERIFY(flow->log.isEmpty());
    page->Back4Click();
    QCOMPARE(flow->log, QStringList{"ShowRegInfo"});

    flow->log.clear();
    page->EnterPage();
    page->BeginTestClick();
    QVERIFY(!next4.isActive());
    QVERIFY(!back4.isActive());
    page->Back4Click();
    page->Next4Click();
    QVERIFY(flow->log.isEmpty());
    // Clicks during the test neither navigate nor copy the clock into the record.
    QCOMPARE(state->record.TestTime, 0);
}

void TestTestPage::gatesAfterAFailedTest()
{
    // 14 correct is one answer short of the 150 needed to pass.
    RunTest(14);
    QVERIFY(!next4.isActive());
    QVERIFY(back4.isActive());
    page->Next4Click();
    QVERIFY(flow->log.isEmpty());
    page->Back4Click();
    QCOMPARE(flow->log, QStringList{"ShowRegInfo"});

    // Coming back through the questionnaire: the failure still shows, Next4 stays grey.
    page->EnterPage();
    QVERIFY(!next4.isActive());
    QVERIFY(back4.isActive());
    QVERIFY(Shown(QStringLiteral("TestFinish")));
    QVERIFY(Shown(QStringLiteral("XFail")));
    QVERIFY(!Shown(QStringLiteral("TestRules")));
    QVERIFY(!Find<QWidget>(QStringLiteral("BeginTest"))->isVisibleTo(Find<QWidget>("TestRules")));
    // After a failure, a Next4 click still adds nothing to the log.
    page->Next4Click();
    QCOMPARE(flow->log, QStringList{"ShowRegInfo"});
}

void TestTestPage::gatesAfterAPassedTestAndComingBack()
{
    RunTest(15);
    QVERIFY(next4.isActive());
    page->Next4Click();
    QCOMPARE(flow->log, QStringList{"ShowRegFinish"});

    // Back from the finish page.
    flow->secTimer.setEnabled(true);
    page->EnterPage();
    QVERIFY(!flow->secTimer.enabled());
    QVERIFY(next4.isActive());
    QVERIFY(back4.isActive());
    QVERIFY(Shown(QStringLiteral("TestFinish")));
    QVERIFY(Shown(QStringLiteral("XComplete")));
    // Both controls work again after returning, each adding its own navigation name in order.
    page->Next4Click();
    page->Back4Click();
    QCOMPARE(flow->log, (QStringList{"ShowRegFinish", "ShowRegFinish", "ShowRegInfo"}));
}

// Generates main, which runs each private slot in order. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTestPage)
#include "tst_testpage.moc"
