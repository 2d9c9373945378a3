#pragma once

#include "app/nativewindow.h"
#include "app/tform1.h"
#include "wizard/finishpage.h"
#include "wizard/messagebox.h"
#include "wizard/programfolders.h"
#include "wizard/questionbank.h"
#include "wizard/savedialog.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

// The window runs as the program runs it: without the window system's GL integration (the
// browser renders in software). Chromium's sandbox refuses to run as root. Each test program
// includes this header once.
inline const bool kWebEnginePrepared = [] {
    PrepareWindowSystem();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

// The name of the control a focused widget belongs to: drop-down lists, pickers and the browser
// take the focus through an unnamed inner part of theirs. Empty for no widget.
inline QString NamedControl(const QWidget* widget)
{
    while (widget != nullptr && widget->objectName().isEmpty()) {
        widget = widget->parentWidget();
    }
    return widget != nullptr ? widget->objectName() : QString();
}

// Mail settings for a server of the tests on this machine.
inline Settings LocalMailSettings(int port)
{
    Settings settings;
    settings.mail.host = "127.0.0.1";
    settings.mail.port = port;
    settings.mail.connectTimeoutMs = 3000;
    return settings;
}

// A window whose boxes, dialogs and program end are recorded instead of shown. Its application
// file goes into a temporary directory, or into the first of `fileFolders` that takes it.
class WindowFixture
{
public:
    explicit WindowFixture(std::string platform = "WinNT", Settings settings = {},
                           ApplicationFileFolders fileFolders = {})
    {
        // The modules and documents are built beside the program, not beside the tests.
        SetProgramDir(qEnvironmentVariable("TARVELIN_BIN_DIR"));
        SetMessageBoxHook([this](const MessageBoxRequest& box) { boxes.push_back(box); });
        WindowEnvironment environment;
        environment.settings = std::move(settings);
        environment.applicationFileFolders = fileFolders.program.isEmpty()
                                                 ? ApplicationFileFolders{dir.path(), {}}
                                                 : std::move(fileFolders);
        environment.platformName = [platform] {
            return platform;
        };
        environment.endProgram = [this] {
            ++programEnds;
        };
        form = std::make_unique<TForm1>(std::move(environment));
    }

    ~WindowFixture()
    {
        // Qt's Windows style keeps each window that has seen Alt in a list until it closes: a
        // window only deleted stays there, and a later one at the same address would show the
        // keyboard cues as if Alt had been pressed in it.
        form->close();
        form.reset();
        SetMessageBoxHook({});
        SetSaveDialogHook({});
    }

    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    template <typename T = QWidget> T* find(const char* name) const
    {
        T* widget = form->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control named %s", name);
        }
        return widget;
    }

    void click(const char* name) const
    {
        QWidget* widget = find(name);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    bool isActive(const char* label) const
    {
        return find(label)->palette().color(QPalette::WindowText) == kActiveColour;
    }

    // The ticks that open Next2 after entering the rules page.
    void readRules() const
    {
        for (int tick = 0; tick <= 180; ++tick) {
            form->SecTimerTimer();
        }
    }

    // Walks from the welcome page to a filled questionnaire and presses Next3.
    void fillQuestionnaire(const QString& pid) const
    {
        click("Begin1");
        readRules();
        click("Next2");
        find<QLineEdit>("gNickEd")->setText(QStringLiteral("Sniper"));
        QTest::keyClicks(find<QLineEdit>("PIDEd"), pid);
        find<QLineEdit>("NameEd")->setText(QStringLiteral("Иван Петров"));
        find<QLineEdit>("CityEd")->setText(QStringLiteral("Москва"));
        find<QLineEdit>("ClanEd")->setText(QStringLiteral("VLM"));
        find<QDateEdit>("AgeP")->setDate(QDate::currentDate().addDays(-20 * 365));
        find<QPlainTextEdit>("Comment")->setPlainText(
            QStringLiteral("Играю с 2008 года\nЛюблю танки"));
        click("Next3");
    }

    // Starts the test, lets the clock tick, and answers the first `correct` questions right and
    // the others wrong.
    void takeTest(int correct, int clockTicks = 0) const
    {
        find<QPushButton>("BeginTest")->click();
        for (int tick = 0; tick < clockTicks; ++tick) {
            form->SecTimerTimer();
        }
        for (int question = 1; question <= 20; ++question) {
            int answer = 1;
            while (IsCorrectAnswer(question, answer) != (question <= correct)) {
                ++answer;
            }
            const QString button = QStringLiteral("Q%1Ans%2")
                                       .arg(question, 2, 10, QLatin1Char('0'))
                                       .arg(QLatin1Char("ABCD"[answer - 1]));
            find<QPushButton>(button.toLatin1().constData())->click();
        }
    }

    // Brings a fresh window into one situation of the page flow: "welcome", "rules unread",
    // "rules read", "questionnaire", "test before", "test running", "test failed", "test passed"
    // or "finish" (after 15 right answers).
    void reach(const QString& situation) const
    {
        if (situation == QLatin1String("welcome")) {
            return;
        }
        click("Begin1");
        if (situation == QLatin1String("rules unread")) {
            return;
        }
        readRules();
        if (situation == QLatin1String("rules read")) {
            return;
        }
        if (situation == QLatin1String("questionnaire")) {
            click("Next2");
            return;
        }
        fillQuestionnaire(QStringLiteral("43215"));
        if (situation == QLatin1String("test before")) {
            return;
        }
        if (situation == QLatin1String("test running")) {
            find<QPushButton>("BeginTest")->click();
            return;
        }
        takeTest(situation == QLatin1String("test failed") ? 14 : 15);
        if (situation == QLatin1String("finish")) {
            click("Next4");
        }
    }

    void reachFinishPage(const QString& pid = QStringLiteral("43215")) const
    {
        fillQuestionnaire(pid);
        takeTest(20);
        click("Next4");
    }

    QTemporaryDir dir;
    std::vector<MessageBoxRequest> boxes;
    int programEnds = 0;
    std::unique_ptr<TForm1> form;
};

} // namespace tarvelin
