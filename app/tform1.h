#pragma once

#include "application/settings.h"
#include "wizard/finishpage.h"
#include "wizard/guardedtimer.h"
#include "wizard/pageflow.h"
#include "wizard/widgets.h"
#include "wizard/wizardstate.h"

#include <QList>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarvelin {

class QuestionnairePage;
class RulesPage;
class TestPage;

// What the window takes from its surroundings; tests put their own in.
struct WindowEnvironment
{
    Settings settings;
    ApplicationFileFolders applicationFileFolders; // where the application file may go
    std::function<std::string()> platformName;     // the Windows family the program runs on
    std::function<void()> endProgram;              // stops the message loop
};

// The one borderless window: five pages with their chrome, the fades, dragging, minimising,
// the page flow and the one-second tick.
class TForm1 : public QWidget, public PageFlow
{
    Q_OBJECT
public:
    explicit TForm1(WindowEnvironment environment);
    ~TForm1() override;

    // Checks the platform, sets titles and shows the welcome page. False when the start is
    // refused; the error box has been shown then.
    bool FormCreate();

    void ShowMain();
    void ShowRules();
    void ShowRegInfo() override;
    void ShowRegTest() override;
    void ShowRegFinish() override;
    void StartFadeOut() override;
    GuardedTimer& SecTimer() override { return secTimer_; }

    void FormShow();
    void ABlendInTimTimer();
    void ABlendOutTimTimer();
    void SecTimerTimer();
    void WarmBrowser();
    void min1Click();
    void close1Click();
    void Exit1Click();
    void AppMinimize();
    void AppRestore();

    void Begin1Click();
    void Next2Click();
    void Back2Click();
    void Next3Click();
    void Back3Click();
    void Next4Click();
    void Back4Click();
    void Back5Click();

    std::uint8_t opacity() const { return opacity_; }
    WizardState& state() { return state_; }
    GuardedTimer& ABlendInTim() { return blendIn_; }
    GuardedTimer& ABlendOutTim() { return blendOut_; }
    QWidget* panel(Page page) const { return panels_[static_cast<std::size_t>(page)]; }
    RulesPage& rulesPage();
    QuestionnairePage& questionnairePage();
    TestPage& testPage();
    FinishPage& finishPage();

    // The controls of a page in the order Tab visits them: the title bar's, the page's own, then
    // the bottom row's. Tab and Shift+Tab follow this list alone, not Qt's focus chain, so that
    // a control the browser makes late takes its place too.
    QList<QWidget*> TabStops(Page page);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void BuildPages();
    void BuildWelcomeTexts();
    void BuildNavigation();
    void SwitchTo(Page page);
    QList<QWidget*> PageStops(Page page);
    // The control that takes the focus as the page shows.
    QWidget* FirstControl(Page page);
    void SetOpacity(std::uint8_t opacity);
    void CloseIfHeld();

    WindowEnvironment environment_;
    WizardState state_;
    std::uint8_t opacity_ = 0;
    bool shownOnce_ = false;
    bool minimised_ = false;
    bool closeHeld_ = false;
    GuardedTimer blendIn_;
    GuardedTimer blendOut_;
    GuardedTimer secTimer_;
    std::array<QWidget*, 5> panels_{};
    std::array<QLabel*, 5> backgrounds_{};
    struct ChromeStops
    {
        QWidget* minimise = nullptr;
        QWidget* close = nullptr;
        QWidget* exit = nullptr;
    };
    std::array<ChromeStops, 5> chromeStops_{};
    std::array<QList<QWidget*>, 5> navigationStops_{}; // Back and Next, or Begin1
    NavPair next2_;
    NavPair next4_;
    NavPair back4_;
    std::unique_ptr<RulesPage> rules_;
    std::unique_ptr<QuestionnairePage> questionnaire_;
    std::unique_ptr<TestPage> test_;
    std::unique_ptr<FinishPage> finish_;
};

// The window's size in logical pixels, the pictures' own.
inline constexpr QSize kWindowSize(1010, 743);
inline const QString kWindowCaption = QStringLiteral("TARVELIN v1.01  -  VELMORA EDITION");
inline const QString kApplicationTitle = QStringLiteral("Tarvelin");
// The names a screen reader gives the title bar's two picture buttons.
inline const QString kMinimiseName = QStringLiteral("Свернуть");
inline const QString kCloseName = QStringLiteral("Закрыть");
inline const QString kPlatformRefusal =
    QStringLiteral(" Запуск программы возможен только с Windows NT / 2000 / XP или выше! ");

} // namespace tarvelin
