#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;

namespace tarvelin {

// The desktop as a player meets it, seen from the X server's side: a window manager (openbox,
// started here when the display has none), the program's windows and their properties, and real
// pointer and keyboard input (xdotool's XTEST events).
class XDesktop
{
public:
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Empty when the desktop is usable; otherwise what is missing.
    QString error() const { return error_; }

    // One change of a watched window's property, with the X server's time in milliseconds.
    struct PropertyChange
    {
        std::uint32_t window;
        std::uint32_t serverTimeMs;
        std::uint32_t value; // the property's first 32-bit value, 0 when it is gone
    };

    // Watches every top-level window created from now on for changes of `property`.
    void watchNewWindows(const char* property);
    // Watches one existing window for changes of the property watchNewWindows named.
    void watchWindow(std::uint32_t window);
    // Collects the changes that have arrived, waiting up to `timeoutMs` for `enough` to say
    // that the collection is complete.
    std::vector<PropertyChange>
    collectChanges(int timeoutMs,
                   const std::function<bool(const std::vector<PropertyChange>&)>& enough);

    // The top-level client window of process `pid` whose name is `name` (0 when none).
    std::uint32_t findWindow(qint64 pid, const QString& name, int timeoutMs);
    // Waits for the box of process `pid` captioned `caption`, answers it with `key` and waits
    // until it is gone: a key pressed before the box stands would go to the window below it.
    bool answerBox(qint64 pid, const QString& caption, const char* key, int timeoutMs);
    QString windowName(std::uint32_t window);
    QStringList netWmState(std::uint32_t window);
    bool isIconic(std::uint32_t window);
    // The window the window manager has made active (_NET_ACTIVE_WINDOW; 0 when none).
    std::uint32_t activeWindow();
    // Whether the keyboard's input goes to `window` (the X server's input focus).
    bool hasInputFocus(std::uint32_t window);
    bool isViewable(std::uint32_t window);
    QPoint rootPosition(std::uint32_t window);
    // Where a window stands on the screen and how large it is, in the screen's pixels.
    QRect geometry(std::uint32_t window);
    // The screen less what the window manager keeps for panels (_NET_WORKAREA).
    QRect workArea();
    // The widths of the frame the window manager draws around a window, left, right, top and
    // bottom (_NET_FRAME_EXTENTS; empty when it has not said).
    QList<std::uint32_t> frameExtents(std::uint32_t window);
    // The smallest size a window allows (WM_NORMAL_HINTS; empty when it sets none).
    QSize minimumSize(std::uint32_t window);
    // The size of the first icon a window offers the window manager (empty when none).
    QSize iconSize(std::uint32_t window);

    // What the screen shows in `area` (root coordinates), as the X server has it.
    QImage grab(const QRect& area);
    // Keeps what `area` shows as `name`.png for a person to look at, when
    // TARVELIN_SCREENSHOT_DIR names a folder.
    void keepScreenshot(const QRect& area, const QString& name);

    // Waits until `condition` holds, checking every 20 ms.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    // Waits until `area` shows other than `before`, and then until it has held still for
    // `stillMs`: what an input did is drawn whole. Each wait may take `timeoutMs`.
    bool waitForChangeDrawn(const QRect& area, QImage before, int timeoutMs, int stillMs);

    // Real input: a left click at a point of the screen, activation through the window manager.
    static bool click(QPoint screenPoint);
    static bool activate(std::uint32_t window);
    static bool pressKey(const char* key);
    static bool type(const QString& text);
    // Puts `text` on the clipboard and presses Ctrl+V: the way into a Wine window for letters
    // of another keyboard layout, which typed keys would turn into others.
    static bool paste(const QString& text);

private:
    std::uint32_t atom(const char* name);
    QByteArray property(std::uint32_t window, std::uint32_t property, std::uint32_t type);
    bool hasWindowManager();
    bool windowManagerManagesWindows();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t watchedProperty_ = 0;
    QProcess windowManager_;
    QString error_;
};

} // namespace tarvelin
