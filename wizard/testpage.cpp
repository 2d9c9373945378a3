/*
 * Builds and runs the test step: a rules box, one box per bank question, a result box, five
 * backgrounds and an elapsed-time clock, all placed on the panel. BeginTestClick hides the rules,
 * closes both navigation pairs, enables the flow's second timer, fills the bank texts and shows
 * question 1. Each answer button stores its choice in state_.answers at the current
 * questionCounter, and ScoreAnswer adds points and advances the counter. ShowCurrentQuestion then
 * swaps the boxes and backgrounds until the counter passes kBankSize, when ShowResult reopens
 * Back4 and, on a passing score, Next4. TestClockTick counts state_.testClock up to
 * kTestTimeLimit, and Next4Click copies that time into the record.
 */
#include "wizard/testpage.h"

#include "wizard/accessibility.h"
#include "wizard/guardedtimer.h"
#include "wizard/pageflow.h"
#include "wizard/questionbank.h"
#include "wizard/wizardstate.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

namespace tarvelin {

namespace {

const QRect kBoxGeometry(56, 72, 897, 577);
// Matches the width of kBoxGeometry; every rules line spans the whole box.
constexpr int kBoxWidth = 897;
// The size of every background picture that BuildBackgrounds creates.
constexpr int kPageWidth = 1010;
constexpr int kPageHeight = 743;

const QString kTahoma = QStringLiteral("Tahoma");

struct RulesLine
{
    const char* name;
    int left;
    int top;
    int pixels;
    const char* text; // empty: composed by FillTestRules
};

// The lines are spaced 24 pixels apart, with gaps before and after the warning block. Lines with
// empty text stay blank until FillTestRules writes them.
const RulesLine kRulesLines[] = {
    {"HRLine", 0, 32, 19, "ТЕСТ НОВОБРАНЦА - VELMORA"},
    {"HLine1", 0, 80, 16, ""},
    {"HLine2", 0, 104, 16,
     "Общая направленность теста - игра Battlefield 2, в частности правила сервера."},
    {"HLine3", 0, 128, 16, ""},
    {"HLine4", 0, 152, 16, ""},
    {"HLine5", 0, 176, 16, ""},
    {"HLine6", 0, 200, 16, ""},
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
constexpr int kRulesLineHeight = 21;

struct ComposedRule
{
    const char* name;
    const char* beginning;
    int number;
    const char* end;
};

// The numbers come from the bank's own constants, so the rules text always states the sizes and
// scores the scoring code uses.
const ComposedRule kComposedRules[] = {
    {"HLine1", "На данном этапе вам нужно пройти небольшой тест, состоящий из ", kBankSize,
     " вопросов."},
    {"HLine3", "Для успешного прохождения данного этапа вам нужно набрать ", kPassScore,
     " баллов."},
    {"HLine4", "Каждый из вопросов может принести вам по ", kPointsPerAnswer,
     " баллов за верный ответ."},
    {"HLine5", "В итоге вы можете набрать ", kMaximumScore,
     " баллов. Чем больше наберёте - тем лучше."},
    {"HLine6", "За ", kRewardScore,
     " баллов на тесте можно получить небольшое поощрение от Администрации сервера. "},
};

struct ResultLine
{
    const char* name;
    int top;
    int height;
    bool visible;
    bool wrapped;
    const char* text;
};

// The score line is rewritten by ShowResult. Only one of the pass and fail lines becomes visible,
// and only the fail line wraps, into 45 pixels.
const ResultLine kResultLines[] = {
    {"XRLine", 80, 65, true, false, "ТЕСТ ЗАВЕРШЁН"},
    {"XScore", 232, 21, true, false, "Вы набрали: 0 Баллов"},
    {"XComplete", 272, 21, false, false, "Вы можете пройти к завершающему этапу регистрации"},
    {"XFail", 272, 45, false, true,
     "Извините, но вы не набрали достаточное количество баллов, пожалуйста попробуйте ещё раз.  "
     "Перезапустите программу и начните процесс регистрации сначала."},
};

struct QuestionLabel
{
    const char* suffix;
    QRect geometry;
    Qt::Alignment alignment;
    const QColor* colour;
    const char* text;
};

// Each suffix is appended to the question's name, e.g. "Q07A". The placeholder texts are replaced
// by LoadQuestionBank.
const QuestionLabel kQuestionLabels[] = {
    {"Q", {16, 80, 865, 65}, Qt::AlignHCenter | Qt::AlignTop, &kMaroon, "Задача или вопрос"},
    {"A", {40, 176, 841, 21}, Qt::AlignLeft | Qt::AlignTop, &kMaroon, "Вариант ответа A"},
    {"B", {40, 200, 841, 21}, Qt::AlignLeft | Qt::AlignTop, &kMaroon, "Вариант ответа B"},
    {"C", {40, 224, 841, 21}, Qt::AlignLeft | Qt::AlignTop, &kMaroon, "Вариант ответа C"},
    {"D", {40, 248, 841, 21}, Qt::AlignLeft | Qt::AlignTop, &kMaroon, "Вариант ответа D"},
    {"Ans",
     {24, 328, 849, 21},
     Qt::AlignHCenter | Qt::AlignTop,
     &kNavy,
     "Выберите один из вариантов ответа:"},
};
constexpr int kQuestionPixels = 16;
// These two answers D are too long for one line.
constexpr int kTallAnswerHeight = 42;
// BuildQuestionBoxes gives answer D of these questions a 42-pixel, word-wrapped label.
constexpr int kTallAnswerQuestions[] = {7, 15};
// Only this question's box caption is navy; all others are black.
constexpr int kNavyCaptionQuestion = 16;

// The four buttons, in tab order: a two-by-two grid filled by columns.
struct AnswerButton
{
    char letter;
    QRect geometry;
    void (TestPage::*handler)();
};

// The handlers pass 1..4 for A..D to Answer.
const AnswerButton kAnswerButtons[] = {
    {'A', {64, 368, 345, 81}, &TestPage::AnsAClick},
    {'C', {488, 368, 345, 81}, &TestPage::AnsCClick},
    {'B', {64, 472, 345, 81}, &TestPage::AnsBClick},
    {'D', {488, 472, 345, 81}, &TestPage::AnsDClick},
};

struct ClockLabel
{
    const char* name;
    QRect geometry;
    const char* family;
    int pixels;
    QColor colour;
    const char* text;
};

// The clock's caption and digits stand in one readout, placed so that the coordinates below are
// those of the page.
constexpr QRect kClockGeometry(350, 690, 330, 50);

// BuildClock reads one entry for each slot of clock_ and takes the minute and second digits from
// indices 1 and 3, so this order must hold.
const ClockLabel kClockLabels[] = {
    {"TestTime", {360, 700, 225, 29}, "Tahoma", 24, Qt::black, "Общее время теста:"},
    {"QTimerMin", {592, 700, 34, 32}, "Verdana", 27, kLime, "00"},
    {"QDiv", {624, 700, 12, 32}, "Verdana", 27, kLime, ":"},
    {"QTimerSec", {634, 700, 34, 32}, "Verdana", 27, kLime, "00"},
};

// The background exchanges: at question c, background `shown` replaces the one before it.
struct BackgroundExchange
{
    std::int64_t question;
    std::size_t shown; // index into bg4 .. bg8
};

// At question 3, bg5 (index 1) replaces bg4 (index 0), and so on up to bg8 at question 18. The
// counter only moves forward, so each exchange happens once per test.
const BackgroundExchange kBackgroundExchanges[] = {{3, 1}, {8, 2}, {13, 3}, {18, 4}};

// An answer's text without the letter it starts with, which its button's caption carries.
QString WithoutAnswerLetter(const QString& answer)
{
    // Example: "B. text" becomes "text", so the button reads as its caption, ": ", then "text".
    static const QRegularExpression letter(QStringLiteral("^[A-D]\\. "));
    return QString(answer).remove(letter);
}

QString QuestionName(int question)
{
    // Pads to two digits: question 7 gives "Q07".
    return QStringLiteral("Q%1").arg(question, 2, 10, QLatin1Char('0'));
}

// The group box caption only: the buttons inside keep their own text colour.
void SetCaptionColour(QGroupBox* box, const QColor& colour)
{
    // Only WindowText changes, and the box's child buttons keep their own text colour.
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, colour);
    box->setPalette(palette);
}

QGroupBox* MakeBox(QWidget* panel, const QString& name, const QString& title, int pixels,
                   const QColor& captionColour)
{
    auto* box = new QGroupBox(title, panel);
    box->setObjectName(name);
    box->setGeometry(kBoxGeometry);
    box->setFont(PixelFont(kTahoma, pixels, true));
    GiveTitleRoom(box);
    SetCaptionColour(box, captionColour);
    MakeDragSurface(box);
    return box;
}

QLabel* MakeBoxLabel(QGroupBox* box, const QString& name, const QString& text,
                     const QRect& geometry, int pixels, const QColor& colour,
                     Qt::Alignment alignment)
{
    QLabel* label =
        MakeLabel(box, name, text, geometry, PixelFont(kTahoma, pixels, true), colour, alignment);
    MakeDragSurface(label);
    return label;
}

QLabel* BoxLabel(QGroupBox* box, const QString& name)
{
    // Labels are direct children of their box, so the search does not descend into the buttons.
    return box->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
}

} // namespace

// A wrong answer leaves the score unchanged, and the total never exceeds kMaximumScore.
std::int64_t ScoreAfterAnswer(std::int64_t score, bool correct)
{
    return std::min<std::int64_t>(score + (correct ? kPointsPerAnswer : 0), kMaximumScore);
}

TestPage::TestPage(QWidget* panel, WizardState& state, PageFlow& flow, NavPair next4, NavPair back4,
                   QLabel* bg4)
    : panel_(panel), state_(state), flow_(flow), next4_(next4), back4_(back4)
{
    BuildBackgrounds(bg4);
    BuildTestRules();
    BuildTestFinish();
    BuildQuestionBoxes();
    BuildClock();
}

void TestPage::BuildBackgrounds(QLabel* bg4)
{
    // bg4 comes from the caller. bg5..bg8 are created here hidden and lowered beneath the boxes,
    // and ShowCurrentQuestion reveals them in turn.
    backgrounds_[0] = bg4;
    for (std::size_t i = 1; i < backgrounds_.size(); ++i) {
        const QString name = QStringLiteral("bg%1").arg(i + 4);
        QLabel* picture = MakePicture(panel_, name, QStringLiteral(":/images/%1.jpg").arg(name),
                                      QRect(0, 0, kPageWidth, kPageHeight));
        picture->setCursor(Qt::ArrowCursor);
        MakeDragSurface(picture);
        picture->hide();
        picture->lower();
        backgrounds_[i] = picture;
    }
}

void TestPage::BuildTestRules()
{
    testRules_ =
        MakeBox(panel_, QStringLiteral("TestRules"), QStringLiteral(" Шаг №3 "), 20, Qt::black);
    for (const RulesLine& line : kRulesLines) {
        MakeBoxLabel(testRules_, QString::fromUtf8(line.name), QString::fromUtf8(line.text),
                     QRect(line.left, line.top, kBoxWidth, kRulesLineHeight), line.pixels, kMaroon,
                     Qt::AlignHCenter | Qt::AlignTop);
    }
    beginTest_ = new QPushButton(QStringLiteral("Начать тест!"), testRules_);
    beginTest_->setObjectName(QStringLiteral("BeginTest"));
    beginTest_->setGeometry(344, 480, 209, 81);
    beginTest_->setFont(PixelFont(kTahoma, 16));
    PressOnReturn(beginTest_);
    // The connection uses panel_ as its context, so it is dropped when the panel is destroyed.
    QObject::connect(beginTest_, &QPushButton::clicked, panel_, [this] { BeginTestClick(); });
}

void TestPage::BuildTestFinish()
{
    testFinish_ = MakeBox(panel_, QStringLiteral("TestFinish"), QStringLiteral(" ТЕСТ ЗАВЕРШЁН "),
                          17, Qt::black);
    for (const ResultLine& line : kResultLines) {
        QLabel* label = MakeBoxLabel(
            testFinish_, QString::fromUtf8(line.name), QString::fromUtf8(line.text),
            QRect(16, line.top, 865, line.height), 16, kMaroon, Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(line.wrapped);
        FitToText(label);
        label->setVisible(line.visible);
    }
    // Pointers to the lines that ShowResult changes are looked up by name once the labels exist.
    xScore_ = BoxLabel(testFinish_, QStringLiteral("XScore"));
    xComplete_ = BoxLabel(testFinish_, QStringLiteral("XComplete"));
    xFail_ = BoxLabel(testFinish_, QStringLiteral("XFail"));
    testFinish_->hide();
}

void TestPage::BuildQuestionBoxes()
{
    for (int question = 1; question <= kBankSize; ++question) {
        const QString name = QuestionName(question);
        QGroupBox* box = MakeBox(panel_, name, QStringLiteral(" Вопрос №%1 ").arg(question), 17,
                                 question == kNavyCaptionQuestion ? kNavy : QColor(Qt::black));
        for (const QuestionLabel& layout : kQuestionLabels) {
            MakeBoxLabel(box, name + QLatin1String(layout.suffix), QString::fromUtf8(layout.text),
                         layout.geometry, kQuestionPixels, *layout.colour, layout.alignment);
        }
        QLabel* questionText = BoxLabel(box, name + QLatin1Char('Q'));
        questionText->setWordWrap(true);
        FitToText(questionText);
        // The tall answer keeps its designed position and width but is fitted into 42 pixels with
        // wrapping.
        if (std::ranges::find(kTallAnswerQuestions, question) != std::end(kTallAnswerQuestions)) {
            QLabel* answerD = BoxLabel(box, name + QLatin1Char('D'));
            QRect designed = DesignedGeometry(answerD);
            designed.setHeight(kTallAnswerHeight);
            answerD->setWordWrap(true);
            FitToText(answerD, designed);
        }
        for (const AnswerButton& layout : kAnswerButtons) {
            auto* button = new QPushButton(QStringLiteral("Вариант %1").arg(layout.letter), box);
            button->setObjectName(name + QStringLiteral("Ans") + QLatin1Char(layout.letter));
            button->setGeometry(layout.geometry);
            PressOnReturn(button);
            // The handler is captured by value, so each button keeps its own letter's handler
            // after the loop moves on.
            QObject::connect(button, &QPushButton::clicked, panel_,
                             [this, handler = layout.handler] { (this->*handler)(); });
        }
        box->hide();
        // Box i is stored at index i - 1; every later lookup uses questionCounter - 1.
        questionBoxes_[static_cast<std::size_t>(question - 1)] = box;
    }
}

void TestPage::BuildClock()
{
    clockReadout_ = new Readout(panel_, QStringLiteral("TestClock"), kClockGeometry);
    clockReadout_->hide();
    for (std::size_t i = 0; i < clock_.size(); ++i) {
        const ClockLabel& layout = kClockLabels[i];
        const QFont font = PixelFont(QString::fromUtf8(layout.family), layout.pixels);
        QLabel* label =
            MakeLabel(clockReadout_, QString::fromUtf8(layout.name), QString::fromUtf8(layout.text),
                      layout.geometry.translated(-kClockGeometry.topLeft()), font, layout.colour);
        // The clock stands on a box of the artwork.
        FitFontToWidth(label, font, layout.geometry.width());
        MakeDragSurface(label);
        label->hide();
        clock_[i] = label;
    }
    // Indices 1 and 3 are the minute and second digits in kClockLabels; indices 0 and 2 are the
    // caption and the colon.
    qTimerMin_ = clock_[1];
    qTimerSec_ = clock_[3];
}

void TestPage::FillTestRules()
{
    for (const ComposedRule& rule : kComposedRules) {
        SetFittedText(BoxLabel(testRules_, QString::fromUtf8(rule.name)),
                      QString::fromUtf8(rule.beginning) + QString::number(rule.number) +
                          QString::fromUtf8(rule.end));
    }
}

// Bank entry i - 1 fills box i. Answers are lettered 'A' + index, so kAnswersPerQuestion letters
// must match the labels and buttons built for A..D.
void TestPage::LoadQuestionBank()
{
    for (int question = 1; question <= kBankSize; ++question) {
        const BankQuestion& entry = QuestionBank()[static_cast<std::size_t>(question - 1)];
        QGroupBox* box = questionBoxes_[static_cast<std::size_t>(question - 1)];
        const QString name = QuestionName(question);
        const QString questionText = QString::fromUtf8(entry.text);
        SetFittedText(BoxLabel(box, name + QLatin1Char('Q')), questionText);
        for (int answer = 0; answer < kAnswersPerQuestion; ++answer) {
            const QChar letter(QLatin1Char('A' + answer));
            const QString text = QString::fromUtf8(entry.answers[static_cast<std::size_t>(answer)]);
            SetFittedText(BoxLabel(box, name + letter), text);
            // A screen reader reads the answer with its button, and the question beside it.
            auto* button = box->findChild<QPushButton*>(name + QStringLiteral("Ans") + letter);
            // Example: the button captioned with B and the answer "B. text" is named caption + ":
            // text"; the question text becomes its description.
            button->setAccessibleName(button->text() + QStringLiteral(": ") +
                                      WithoutAnswerLetter(text));
            button->setAccessibleDescription(questionText);
        }
    }
}

// The order matters: testStarted and questionCounter must be set before FirstControl, which looks
// for question 1's A button only while the test runs. The texts are loaded before the first box is
// shown.
void TestPage::BeginTestClick()
{
    state_.testStarted = true;
    beginTest_->hide();
    testRules_->hide();
    next4_.setActive(false);
    back4_.setActive(false);
    flow_.SecTimer().setEnabled(true);
    LoadQuestionBank();
    state_.questionCounter = 1;
    questionBoxes_[0]->show();
    FirstControl()->setFocus();
}

void TestPage::AnsAClick()
{
    Answer(1);
}

void TestPage::AnsBClick()
{
    Answer(2);
}

void TestPage::AnsCClick()
{
    Answer(3);
}

void TestPage::AnsDClick()
{
    Answer(4);
}

// state_.answers is indexed by the 1-based question number, so it needs at least kBankSize + 1
// entries. The guard ignores presses once the counter has passed the bank.
void TestPage::Answer(int answer)
{
    // Only the box of the question on display has buttons that can be pressed.
    if (state_.questionCounter < 1 || state_.questionCounter > kBankSize) {
        return;
    }
    state_.answers[static_cast<std::size_t>(state_.questionCounter)] = answer;
    ScoreAnswer();
}

void TestPage::ScoreAnswer()
{
    // Example: on question 5, a correct choice adds kPointsPerAnswer, capped by ScoreAfterAnswer,
    // and the counter moves to 6.
    const std::int64_t question = state_.questionCounter;
    const bool onDisplay = question >= 1 && question <= kBankSize;
    const bool correct =
        onDisplay && IsCorrectAnswer(static_cast<int>(question),
                                     state_.answers[static_cast<std::size_t>(question)]);
    state_.testScore = ScoreAfterAnswer(state_.testScore, correct);
    ++state_.questionCounter;
    ShowCurrentQuestion();
}

void TestPage::ShowCurrentQuestion()
{
    // Every box is hidden first, so at most one question box is visible afterwards.
    for (QGroupBox* box : questionBoxes_) {
        box->hide();
    }
    const std::int64_t question = state_.questionCounter;
    for (const BackgroundExchange& exchange : kBackgroundExchanges) {
        if (exchange.question == question) {
            backgrounds_[exchange.shown]->show();
            backgrounds_[exchange.shown - 1]->hide();
        }
    }
    if (question >= 1 && question <= kBankSize) {
        questionBoxes_[static_cast<std::size_t>(question - 1)]->show();
    }
    // When the counter reaches kBankSize + 1 no question box is shown, and the result box takes
    // its place.
    if (question > kBankSize) {
        ShowResult();
    }
    // After ShowResult, FirstControl finds the test stopped and the rules hidden, so the focus
    // goes to Next4 on a pass and to Back4 otherwise.
    FirstControl()->setFocus();
}

void TestPage::ShowResult()
{
    // Clearing testStarted lets Back4Click leave the page and moves FirstControl off the question
    // buttons.
    state_.testStarted = false;
    back4_.setActive(true);
    testFinish_->show();
    SetFittedText(xScore_, QStringLiteral("Вы набрали: %1 Баллов").arg(state_.testScore));
    state_.testPassed = state_.testScore >= kPassScore;
    next4_.setActive(state_.testPassed);
    xComplete_->setVisible(state_.testPassed);
    xFail_->setVisible(!state_.testPassed);
}

// The elapsed time is shown before it is incremented: 95 shows as minutes ClockDigits(1) and
// seconds ClockDigits(35). Zero is never announced.
void TestPage::TestClockTick()
{
    const std::int64_t elapsed = state_.testClock;
    SetFittedText(qTimerSec_, ClockDigits(elapsed % 60));
    SetFittedText(qTimerMin_, ClockDigits(elapsed / 60));
    clockReadout_->setSpokenText(clock_[0]->text() + QLatin1Char(' ') + SpokenClock(elapsed),
                                 elapsed > 0 && IsAnnouncedReading(elapsed));
    // Reaching the limit only stops the timer and hides the clock; the questions and the score are
    // left as they are.
    if (elapsed < kTestTimeLimit) {
        SetClockVisible(true);
        ++state_.testClock;
    } else {
        flow_.SecTimer().setEnabled(false);
        SetClockVisible(false);
    }
}

void TestPage::SetClockVisible(bool visible)
{
    clockReadout_->setVisible(visible);
    for (QLabel* label : clock_) {
        label->setVisible(visible);
    }
}

// A running test gives the current question's A button, the rules screen gives BeginTest, and
// otherwise the open navigation picture is returned.
QWidget* TestPage::FirstControl() const
{
    const std::int64_t question = state_.questionCounter;
    if (state_.testStarted && question >= 1 && question <= kBankSize) {
        const QString name = QuestionName(static_cast<int>(question));
        return questionBoxes_[static_cast<std::size_t>(question - 1)]->findChild<QPushButton*>(
            name + QStringLiteral("AnsA"));
    }
    // Visibility is tested against the panel rather than the screen, so the answer holds while the
    // page itself is hidden.
    if (testRules_->isVisibleTo(panel_)) {
        return beginTest_;
    }
    return state_.testPassed ? next4_.picture : back4_.picture;
}

QList<QWidget*> TestPage::TabStops() const
{
    // BeginTest comes first, then every question's buttons in creation order, A, C, B, D per box.
    QList<QWidget*> stops{beginTest_};
    for (QGroupBox* box : questionBoxes_) {
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            stops.append(button);
        }
    }
    return stops;
}

void TestPage::Next4Click()
{
    // Next4 acts only after a passed test, even if it is pressed while closed.
    if (!state_.testPassed) {
        return;
    }
    state_.record.TestTime = state_.testClock;
    flow_.ShowRegFinish();
}

void TestPage::Back4Click()
{
    // Back4 is ignored while a test is running.
    if (!state_.testStarted) {
        flow_.ShowRegInfo();
    }
}

void TestPage::EnterPage()
{
    // On an unpassed entry only Next4 is closed; Back4 is left as it was. A passed test disables
    // the timer and opens both pairs.
    if (!state_.testPassed) {
        next4_.setActive(false);
        flow_.SecTimer().setEnabled(true);
    } else {
        flow_.SecTimer().setEnabled(false);
        next4_.setActive(true);
        back4_.setActive(true);
    }
}

} // namespace tarvelin
