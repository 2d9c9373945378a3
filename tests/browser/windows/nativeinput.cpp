/*
 * Sends key presses and clicks through SendInput, so they reach whichever window holds the
 * keyboard. It also checks the focus as both Qt and Windows see it. KeyInput and MouseInput build
 * zeroed INPUT records, and Send passes a whole batch in one call.
 */
#include "nativeinput.h"

#include <QTest>
#include <QWidget>
#include <vector>

namespace tarvelin {

namespace {

INPUT KeyInput(WORD key, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    return input;
}

INPUT MouseInput(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

void Send(std::vector<INPUT> inputs)
{
    // One call for the whole batch, so the system inserts these events together without other
    // input between them.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace

void PressTab(bool forward)
{
    std::vector<INPUT> inputs{KeyInput(VK_TAB, 0), KeyInput(VK_TAB, KEYEVENTF_KEYUP)};
    if (!forward) {
        // This gives Shift down, Tab down, Tab up, Shift up, so Shift is held for the whole Tab
        // press.
        inputs.insert(inputs.begin(), KeyInput(VK_SHIFT, 0));
        inputs.push_back(KeyInput(VK_SHIFT, KEYEVENTF_KEYUP));
    }
    Send(inputs);
}

void ClickInto(HWND window)
{
    RECT area{};
    GetWindowRect(window, &area);
    // The cursor is moved to the centre in screen coordinates. The press and release carry no
    // position and act where the cursor is.
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    Send({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
}

bool WithinWindow(HWND outer, HWND window)
{
    // A null window is never within `outer`.
    return window != nullptr && (window == outer || IsChild(outer, window) != FALSE);
}

bool FocusOnActiveWindow(QWidget* widget)
{
    QWidget* top = widget->window();
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top, kInputPatienceMs)) {
        return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    const auto topWindow = reinterpret_cast<HWND>(top->winId());
    // Succeeds only when Qt gives `widget` the focus and Windows puts the keyboard on the
    // top-level window.
    return QTest::qWaitFor([&] { return widget->hasFocus() && GetFocus() == topWindow; },
                           kInputPatienceMs);
}

} // namespace tarvelin
