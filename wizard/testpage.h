#pragma once

#include "wizard/widgets.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tarvelin {

class PageFlow;
class Readout;
struct WizardState;

inline constexpr int kPointsPerAnswer = 10;
inline constexpr int kMaximumScore = 200;
inline constexpr int kRewardScore = 200;
inline constexpr std::int64_t kTestTimeLimit = 3600;

// The score after one answer: ten points more when it is correct, never above the maximum.
std::int64_t ScoreAfterAnswer(std::int64_t score, bool correct);

// The contents of the test page (panel RegTest) and the recruit test. The window owns the panel,
// its chrome with the background bg4, and the navigation pairs, and wires Next4 and Back4 here.
class TestPage
{
public:
    TestPage(QWidget* panel, WizardState& state, PageFlow& flow, NavPair next4, NavPair back4,
             QLabel* bg4);

    // Run once when the window is first shown.
    void FillTestRules();
    void LoadQuestionBank();
    void BeginTestClick();
    void AnsAClick();
    void AnsBClick();
    void AnsCClick();
    void AnsDClick();
    void ScoreAnswer();
    void ShowCurrentQuestion();
    // One tick of SecTimer while the test runs on this page.
    void TestClockTick();
    void Next4Click();
    void Back4Click();
    // The entry rule, run each time the window has shown this page.
    void EnterPage();

    // Where the keyboard stands as the page is shown or moves on: the start button, the first
    // answer of the question on display, or Next4 or Back4 under the result.
    QWidget* FirstControl() const;
    // The controls of the page between the window's own, in the order Tab visits them.
    QList<QWidget*> TabStops() const;

private:
    void BuildBackgrounds(QLabel* bg4);
    void BuildTestRules();
    void BuildTestFinish();
    void BuildQuestionBoxes();
    void BuildClock();
    void Answer(int answer);
    void ShowResult();
    void SetClockVisible(bool visible);

    QWidget* panel_;
    WizardState& state_;
    PageFlow& flow_;
    NavPair next4_;
    NavPair back4_;

    std::array<QLabel*, 5> backgrounds_{}; // bg4 .. bg8
    std::array<QGroupBox*, 20> questionBoxes_{};
    QGroupBox* testRules_ = nullptr;
    QPushButton* beginTest_ = nullptr;
    QGroupBox* testFinish_ = nullptr;
    QLabel* xScore_ = nullptr;
    QLabel* xComplete_ = nullptr;
    QLabel* xFail_ = nullptr;
    Readout* clockReadout_ = nullptr;
    std::array<QLabel*, 4> clock_{}; // TestTime, QTimerMin, QDiv, QTimerSec
    QLabel* qTimerMin_ = nullptr;
    QLabel* qTimerSec_ = nullptr;
};

} // namespace tarvelin
