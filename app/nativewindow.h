#pragma once

class QWidget;

namespace tarvelin {

// Settles, before the application object exists, what the program asks of the window system:
// nothing is drawn with GL (the browser renders in software), so the GL stack stays unloaded.
void PrepareWindowSystem();

// Sends what the program has asked of the window system (an opacity step, say) at once, instead
// of whenever the event loop next flushes its connection.
void FlushWindowSystem();

// Gives the program's windows and taskbar entries its icon. Decoding the icon and handing it to the
// window system would delay the welcome page's first paint, so the wizard gives it once its
// fade-in has run (until then the window has no taskbar entry); a box shown earlier gives it first.
void InstallWindowIcon();

// Keeps a created top-level window out of the taskbar from its first showing on, and whenever
// the shell makes its button afresh while it is not minimised.
void KeepOutOfTaskbarAtStart(QWidget* window);

// Shows or hides the taskbar entry of a top-level window on the screen, minimised or not,
// without re-creating or re-showing the window.
void ShowInTaskbar(QWidget* window, bool shown);

} // namespace tarvelin
