#pragma once

// Keys and clicks sent as the keyboard and the mouse send them, through Windows' own input, so
// that they reach whichever window holds the keyboard, the program's or the browser control's;
// and where Windows itself says the keyboard is.
#include <windows.h>

class QWidget;

namespace tarvelin {

// How long a test waits for Wine to deliver input and move the focus: long on a loaded machine.
inline constexpr int kInputPatienceMs = 20000;

// Tab, or Shift+Tab where not `forward`.
void PressTab(bool forward);

// A left click at the middle of `window`.
void ClickInto(HWND window);

// Whether `window` is `outer` or one of its descendants.
bool WithinWindow(HWND outer, HWND window);

// The top-level window of `widget` activated, with the keyboard on `widget` in Qt's eyes and in
// Windows' alike.
bool FocusOnActiveWindow(QWidget* widget);

} // namespace tarvelin
