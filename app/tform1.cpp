#include "app/tform1.h"

#include "app/nativewindow.h"
#include "app/probe.h"
#include "wizard/accessibility.h"
#include "wizard/finishpage.h"
#include "wizard/messagebox.h"
#include "wizard/questionnairepage.h"
#include "wizard/rulespage.h"
#include "wizard/testpage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace tarvelin {

namespace {

constexpr int kFadeIntervalMs = 15;
constexpr int kSecondMs = 1000;
constexpr std::uint8_t kFadeStep = 5;
constexpr std::uint8_t kShownOpacity = 245;
constexpr std::uint8_t kEndOpacity = 5;
constexpr std::uint8_t kRestoreFlashOpacity = 122;

struct ChromeSpec
{
    const char* panel;
    const char* pageName; // what a screen reader calls the page
    const char* background;
    const char* title;
    const char* minimise;
    const char* close;
    NavSpec exit;
};

constexpr QRect kExitLabel(20, 692, 101, 42);
constexpr QRect kExitPicture(6, 696, 130, 41);

const ChromeSpec kChrome[] = {
    {"Main",
     "Добро пожаловать",
     "bg1",
     "App1",
     "min1",
     "close1",
     {"Exit1", "Exit1pic", "Выход", kExitLabel, kExitPicture}},
    {"Rules",
     "Правила сервера",
     "bg2",
     "App2",
     "min2",
     "close2",
     {"Exit2", "Exit2pic", "Выход", kExitLabel, kExitPicture}},
    {"RegInfo",
     "Личная анкета игрока",
     "bg3",
     "App3",
     "min3",
     "close3",
     {"Exit3", "Exit3Pic", "Выход", kExitLabel, kExitPicture}},
    {"RegTest",
     "Тест новобранца",
     "bg4",
     "App4",
     "min4",
     "close4",
     {"Exit4", "Exit4pic", "Выход", kExitLabel, kExitPicture}},
    {"RegFinish",
     "Завершение регистрации",
     "bg9",
     "App5",
     "min5",
     "close5",
     {"Exit5", "Exit5pic", "Выход", kExitLabel, kExitPicture}},
};

constexpr QRect kBackLabel(754, 692, 96, 42);
constexpr QRect kBackPicture(737, 696, 130, 41);
constexpr QRect kNextLabel(890, 692, 97, 42);
constexpr QRect kNextPicture(872, 696, 130, 41);

struct NavigationSpec
{
    Page page;
    NavSpec nav;
    void (TForm1::*handler)();
};

const NavigationSpec kNavigation[] = {
    {Page::Main,
     {"Begin1", "Begin1pic", "Начать!", {868, 692, 125, 42}, {856, 696, 146, 41}},
     &TForm1::Begin1Click},
    {Page::Rules, {"Back2", "Back2pic", "Назад", kBackLabel, kBackPicture}, &TForm1::Back2Click},
    {Page::Rules, {"Next2", "Next2pic", "Далее", kNextLabel, kNextPicture}, &TForm1::Next2Click},
    {Page::RegInfo, {"Back3", "Back3Pic", "Назад", kBackLabel, kBackPicture}, &TForm1::Back3Click},
    {Page::RegInfo, {"Next3", "Next3Pic", "Далее", kNextLabel, kNextPicture}, &TForm1::Next3Click},
    {Page::RegTest, {"Back4", "Back4pic", "Назад", kBackLabel, kBackPicture}, &TForm1::Back4Click},
    {Page::RegTest, {"Next4", "Next4pic", "Далее", kNextLabel, kNextPicture}, &TForm1::Next4Click},
    {Page::RegFinish,
     {"Back5", "Back5pic", "Назад", {890, 692, 96, 42}, {873, 696, 130, 41}},
     &TForm1::Back5Click},
};

struct WelcomeText
{
    const char* name;
    QRect geometry;
    int pixelSize;
    bool bold;
    QColor colour;
    bool autoSize;
    const char* text;
};

const QColor kWindowText(0, 0, 0);

const WelcomeText kWelcomeTexts[] = {
    {"WelcomeText", {0, 112, 1009, 33}, 27, false, kMaroon, false, "Добро пожаловать"},
    {"Intro",
     {0, 144, 1009, 18},
     15,
     true,
     kWindowText,
     false,
     "Эта программа поможет вам пройти процесс регистрации для игры на сервере velmora"},
    {"thall",
     {0, 368, 1009, 18},
     15,
     true,
     kWindowText,
     false,
     "Регистрация состоит всего из 4 этапов:"},
    {"th1",
     {40, 440, 870, 16},
     13,
     false,
     kWindowText,
     true,
     "1) Ознакомление с правилами сервера, кодексом, FAQ по подключению и настройке PunkBuster, а "
     "также решениями многих возможных проблем."},
    {"th2",
     {40, 488, 870, 16},
     13,
     false,
     kWindowText,
     true,
     "2) Заполнение анкетных данных личного профиля игрока (Предварительно вам нужно создать "
     "ONLINE-аккаунт и узнать идентификационный PID)"},
    {"th3",
     {40, 536, 899, 16},
     13,
     false,
     kWindowText,
     true,
     "3) Небольшой тест, состоящий из 20 вопросов, определяющий ваш уровень. Пройти на следующий "
     "этап регистрации можно лишь набрав 150 баллов"},
    {"th4",
     {40, 584, 377, 16},
     13,
     false,
     kWindowText,
     true,
     "4) Подтверждение вашего аккаунта администратором сервера."},
};

QString ImagePath(const char* name, const char* extension)
{
    return QStringLiteral(":/images/%1.%2").arg(QLatin1String(name), QLatin1String(extension));
}

} // namespace

TForm1::TForm1(WindowEnvironment environment)
    : environment_(std::move(environment)),
      blendIn_(QStringLiteral("ABlendInTim"), kFadeIntervalMs, this),
      blendOut_(QStringLiteral("ABlendOutTim"), kFadeIntervalMs, this),
      secTimer_(QStringLiteral("SecTimer"), kSecondMs, this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kWindowSize);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    setWindowOpacity(0.0);
    connect(&blendIn_, &QTimer::timeout, this, &TForm1::ABlendInTimTimer);
    connect(&blendOut_, &QTimer::timeout, this, &TForm1::ABlendOutTimTimer);
    connect(&secTimer_, &QTimer::timeout, this, &TForm1::SecTimerTimer);
    InstallAccessibleInterfaces();
    BuildPages();
    // Centred in the work area, clear of a taskbar.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // The native window is created once, here, and lives as long as the form.
    winId();
    KeepOutOfTaskbarAtStart(this);
}

TForm1::~TForm1() = default;

void TForm1::BuildPages()
{
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const ChromeSpec& chrome = kChrome[i];
        auto* panel = new QWidget(this);
        panel->setObjectName(chrome.panel);
        MakeAccessiblePage(panel, QString::fromUtf8(chrome.pageName));
        panel->setGeometry(QRect(QPoint(0, 0), kWindowSize));
        MakeDragSurface(panel);
        QLabel* background =
            MakePicture(panel, chrome.background, ImagePath(chrome.background, "jpg"), rect());
        background->setCursor(Qt::ArrowCursor);
        MakeDragSurface(background);
        QLabel* title = MakeLabel(panel, chrome.title, {}, {248, 7, 505, 18},
                                  PixelFont(QStringLiteral("Tahoma"), 15, true), Qt::white,
                                  Qt::AlignHCenter | Qt::AlignTop);
        MakeDragSurface(title);
        ClickableLabel* minimise =
            MakePicture(panel, chrome.minimise, ImagePath("min", "png"), {954, 3, 24, 24});
        minimise->makePressable(QAccessible::Button, kMinimiseName);
        connect(minimise, &ClickableLabel::clicked, this, &TForm1::min1Click);
        ClickableLabel* close =
            MakePicture(panel, chrome.close, ImagePath("close", "png"), {982, 3, 24, 24});
        close->makePressable(QAccessible::Button, kCloseName);
        connect(close, &ClickableLabel::clicked, this, &TForm1::close1Click);
        const NavPair exit = MakeNavPair(panel, chrome.exit);
        exit.onClick([this] { Exit1Click(); });
        panels_[i] = panel;
        backgrounds_[i] = background;
        chromeStops_[i] = {minimise, close, exit.picture};
    }
    BuildWelcomeTexts();
    BuildNavigation();
}

// The contents of the other pages are built when the browser is warmed or on their first visit,
// with their defaults, so that start-up pays only for the welcome page.
RulesPage& TForm1::rulesPage()
{
    if (!rules_) {
        rules_ = std::make_unique<RulesPage>(panel(Page::Rules), state_, *this, next2_);
    }
    return *rules_;
}

QuestionnairePage& TForm1::questionnairePage()
{
    if (!questionnaire_) {
        questionnaire_ = std::make_unique<QuestionnairePage>(panel(Page::RegInfo), state_, *this);
        questionnaire_->ResetQuestionnaireDates();
    }
    return *questionnaire_;
}

TestPage& TForm1::testPage()
{
    if (!test_) {
        test_ = std::make_unique<TestPage>(panel(Page::RegTest), state_, *this, next4_, back4_,
                                           backgrounds_[static_cast<std::size_t>(Page::RegTest)]);
        test_->FillTestRules();
    }
    return *test_;
}

FinishPage& TForm1::finishPage()
{
    if (!finish_) {
        finish_ = std::make_unique<FinishPage>(
            panel(Page::RegFinish), state_, questionnairePage(), environment_.settings,
            environment_.applicationFileFolders, [this] { CloseIfHeld(); });
    }
    return *finish_;
}

void TForm1::BuildWelcomeTexts()
{
    for (const WelcomeText& text : kWelcomeTexts) {
        QLabel* label =
            MakeLabel(panel(Page::Main), text.name, QString::fromUtf8(text.text), text.geometry,
                      PixelFont(QStringLiteral("Tahoma"), text.pixelSize, text.bold), text.colour,
                      Qt::AlignHCenter | Qt::AlignTop);
        // The stages are laid out as auto-sized labels: each as wide as its text, all starting
        // at the same left edge.
        if (text.autoSize) {
            AutoSize(label);
        }
        MakeDragSurface(label);
    }
}

void TForm1::BuildNavigation()
{
    for (const NavigationSpec& layout : kNavigation) {
        const NavPair pair = MakeNavPair(panel(layout.page), layout.nav);
        pair.onClick([this, handler = layout.handler] { (this->*handler)(); });
        navigationStops_[static_cast<std::size_t>(layout.page)].append(pair.picture);
        const QString name = pair.label->objectName();
        if (name == QLatin1String("Next2")) {
            next2_ = pair;
        } else if (name == QLatin1String("Next4")) {
            next4_ = pair;
        } else if (name == QLatin1String("Back4")) {
            back4_ = pair;
        }
    }
}

bool TForm1::FormCreate()
{
    if (environment_.platformName() != "WinNT") {
        InstallWindowIcon();
        ShowError(nullptr, kPlatformRefusal);
        return false;
    }
    // The window has no title bar: the caption shows in the five title labels, and the native
    // title is what the taskbar entry shows.
    setWindowTitle(kApplicationTitle);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->findChild<QLabel*>(kChrome[i].title)->setText(kWindowCaption);
    }
    state_.page = Page::Main;
    ShowMain();
    return true;
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    repaint();
    // The keyboard comes to the new window at once, whether or not the window manager gives
    // new windows the focus: a player without a mouse starts with Return.
    activateWindow();
    blendIn_.setEnabled(true);
}

void TForm1::SetOpacity(std::uint8_t opacity)
{
    opacity_ = opacity;
    setWindowOpacity(opacity / 255.0);
    FlushWindowSystem();
}

void TForm1::ABlendInTimTimer()
{
    if (opacity_ < kShownOpacity) {
        SetOpacity(static_cast<std::uint8_t>(opacity_ + kFadeStep));
    }
    if (opacity_ >= kShownOpacity) {
        blendIn_.setEnabled(false);
        // The welcome page stands: the icon comes now, and the browser starts now rather than on
        // the player's click.
        InstallWindowIcon();
        QTimer::singleShot(0, this, &TForm1::WarmBrowser);
    }
}

void TForm1::WarmBrowser()
{
    if (probe::Enabled()) {
        probe::Report("warm-start", 0);
    }
    rulesPage().WarmBrowser([] {
        if (probe::Enabled()) {
            probe::Report("warm-done", 0);
        }
    });
}

void TForm1::ABlendOutTimTimer()
{
    // Saturating: a fade-out that starts below 5 ends at once instead of wrapping to opaque.
    SetOpacity(opacity_ > kFadeStep ? static_cast<std::uint8_t>(opacity_ - kFadeStep) : 0);
    if (opacity_ <= kEndOpacity) {
        blendOut_.setEnabled(false);
        environment_.endProgram();
    }
}

void TForm1::StartFadeOut()
{
    // The fade-out wins over a fade-in still running, so the program always ends.
    blendIn_.setEnabled(false);
    blendOut_.setEnabled(true);
    // From here on the window takes no input (eventFilter).
    QApplication::instance()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // A click or a key on a page that is fading out would still act: Send would start an attempt
    // that holds the nearly invisible window until it ends. The boxes are windows of their own.
    const auto* widget = qobject_cast<QWidget*>(watched);
    const bool input = event->isInputEvent() || event->type() == QEvent::Shortcut;
    return input && widget != nullptr && isAncestorOf(widget);
}

void TForm1::close1Click()
{
    StartFadeOut();
}

void TForm1::Exit1Click()
{
    StartFadeOut();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The mail library is reading the file: the close waits for the attempt to end.
    if (finish_ && finish_->AttemptRunning()) {
        closeHeld_ = true;
        event->ignore();
        return;
    }
    // The file a player delivers stays only when the wizard is left through its own controls.
    if (finish_ && !finish_->WrittenFile().isEmpty()) {
        QFile::remove(finish_->WrittenFile());
    }
    StartFadeOut();
    event->accept();
    environment_.endProgram();
}

void TForm1::CloseIfHeld()
{
    if (closeHeld_) {
        closeHeld_ = false;
        close();
    }
}

void TForm1::min1Click()
{
    // The entry comes before the window leaves the screen, so the player never loses sight of
    // both; changeEvent gives it to minimises from elsewhere.
    ShowInTaskbar(this, true);
    showMinimized();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if (isMinimized() && !minimised_) {
        minimised_ = true;
        ShowInTaskbar(this, true);
        AppMinimize();
    } else if (!isMinimized() && minimised_) {
        minimised_ = false;
        ShowInTaskbar(this, false);
        AppRestore();
    }
}

void TForm1::AppMinimize()
{
    if (!state_.rulesRead) {
        secTimer_.setEnabled(false);
    }
}

void TForm1::AppRestore()
{
    if (!state_.rulesRead) {
        secTimer_.setEnabled(true);
    }
    SetOpacity(kRestoreFlashOpacity);
    SetOpacity(kShownOpacity);
    repaint();
    for (Page page : {Page::Main, Page::Rules, Page::RegInfo}) {
        panel(page)->repaint();
    }
}

void TForm1::SecTimerTimer()
{
    if (state_.page == Page::Rules) {
        rulesPage().CountdownTick();
        if (probe::Enabled()) {
            probe::Report("countdown", state_.readingCountdown);
        }
    }
    if (state_.page == Page::RegTest && state_.testStarted) {
        testPage().TestClockTick();
    }
}

void TForm1::SwitchTo(Page page)
{
    state_.page = page;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setVisible(static_cast<Page>(i) == page);
    }
    FirstControl(page)->setFocus(Qt::OtherFocusReason);
}

bool TForm1::focusNextPrevChild(bool next)
{
    // Tab follows the page's own order, whenever its controls were made: the browser makes the
    // widget that takes its focus only as it first shows.
    QList<QWidget*> stops = TabStops(state_.page);
    stops.removeIf([this](const QWidget* stop) {
        const bool takesFocus = (stop->focusPolicy() & Qt::TabFocus) || stop->focusProxy();
        return !takesFocus || !stop->isVisibleTo(this) || !stop->isEnabled();
    });
    if (stops.isEmpty()) {
        return false;
    }
    const QWidget* focus = focusWidget();
    const auto current = std::find_if(stops.cbegin(), stops.cend(), [focus](const QWidget* stop) {
        return focus != nullptr && (stop == focus || stop->isAncestorOf(focus));
    });
    const qsizetype count = stops.size();
    qsizetype target = next ? 0 : count - 1;
    if (current != stops.cend()) {
        target = (current - stops.cbegin() + (next ? 1 : count - 1)) % count;
    }
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QList<QWidget*> TForm1::PageStops(Page page)
{
    switch (page) {
    case Page::Main:
        break;
    case Page::Rules:
        return rulesPage().TabStops();
    case Page::RegInfo:
        return questionnairePage().TabStops();
    case Page::RegTest:
        return testPage().TabStops();
    case Page::RegFinish:
        return finishPage().TabStops();
    }
    return {};
}

QList<QWidget*> TForm1::TabStops(Page page)
{
    const auto index = static_cast<std::size_t>(page);
    const ChromeStops& chrome = chromeStops_[index];
    return QList<QWidget*>{chrome.minimise, chrome.close} + PageStops(page) +
           QList<QWidget*>{chrome.exit} + navigationStops_[index];
}

QWidget* TForm1::FirstControl(Page page)
{
    const auto index = static_cast<std::size_t>(page);
    switch (page) {
    case Page::Main:
    case Page::Rules:
        // The forward button: the one after Back where a page has both.
        return navigationStops_[index].last();
    case Page::RegInfo:
        return questionnairePage().TabStops().first();
    case Page::RegTest:
        return testPage().FirstControl();
    case Page::RegFinish:
        return finishPage().TabStops().first();
    }
    return chromeStops_[index].exit;
}

void TForm1::ShowMain()
{
    SwitchTo(Page::Main);
}

void TForm1::ShowRules()
{
    // Built and entered before its panel shows, so that its controls, the browser among them,
    // show with it and take their places in the tab order.
    rulesPage().EnterPage();
    SwitchTo(Page::Rules);
}

void TForm1::ShowRegInfo()
{
    questionnairePage();
    SwitchTo(Page::RegInfo);
}

void TForm1::ShowRegTest()
{
    testPage();
    SwitchTo(Page::RegTest);
    testPage().EnterPage();
}

void TForm1::ShowRegFinish()
{
    state_.page = Page::RegFinish;
    finishPage().ShowSummary();
    finish_->WriteApplicationFile();
    SwitchTo(Page::RegFinish);
    finish_->PresetFileName();
}

void TForm1::Begin1Click()
{
    ShowRules();
}

void TForm1::Next2Click()
{
    if (state_.rulesRead) {
        ShowRegInfo();
    }
}

void TForm1::Back2Click()
{
    ShowMain();
}

void TForm1::Next3Click()
{
    questionnairePage().Next3Click();
}

void TForm1::Back3Click()
{
    ShowRules();
}

void TForm1::Next4Click()
{
    testPage().Next4Click();
}

void TForm1::Back4Click()
{
    testPage().Back4Click();
}

void TForm1::Back5Click()
{
    ShowRegTest();
}

} // namespace tarvelin
