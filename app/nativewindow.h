#pragma once

class QWidget;

namespace tarvelin {

// Settles, before the application object exists, what the program asks of the window system:
// nothing is drawn with GL (the browser renders in software), so the GL stack stays unloaded.
void PrepareWindowSystem();

// Sends what the program has asked of the window system (an opacity step, say) at once, instead
// of whenever the event loop next flushes its connection.
void FlushWindowSystem();

// Keeps a created top-level window out of the taskbar from its first showing on.
void KeepOutOfTaskbarAtStart(QWidget* window);

// Shows or hides the taskbar entry of a top-level window on the screen, minimised or not,
// without re-creating or re-showing the window.
void ShowInTaskbar(QWidget* window, bool shown);

} // namespace tarvelin
