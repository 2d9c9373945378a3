#pragma once

#include "app/tform1.h"
#include "wizard/messagebox.h"
#include "wizard/savedialog.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

// A window in a temporary executable directory whose boxes, dialogs and program end are
// recorded instead of shown.
class WindowFixture
{
public:
    explicit WindowFixture(std::string platform = "WinNT", Settings settings = {})
    {
        SetMessageBoxHook([this](const MessageBoxRequest& box) { boxes.push_back(box); });
        WindowEnvironment environment;
        environment.settings = std::move(settings);
        environment.exeDir = dir.path();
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

    QTemporaryDir dir;
    std::vector<MessageBoxRequest> boxes;
    int programEnds = 0;
    std::unique_ptr<TForm1> form;
};

} // namespace tarvelin
