#include "app/nativewindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QWidget>

#if defined(Q_OS_WIN)
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <shobjidl.h>
#include <windows.h>
#elif QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace tarvelin {

void PrepareWindowSystem()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
}

void InstallWindowIcon()
{
    if (QGuiApplication::windowIcon().isNull()) {
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/tarvelin.png")));
    }
}

#if defined(Q_OS_WIN)

void FlushWindowSystem()
{
    // Layered-window attributes take effect when they are set.
}

void ShowInTaskbar(QWidget* window, bool shown)
{
    ITaskbarList* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&taskbar)))) {
        return;
    }
    if (SUCCEEDED(taskbar->HrInit())) {
        const auto hwnd = reinterpret_cast<HWND>(window->winId());
        if (shown) {
            taskbar->AddTab(hwnd);
        } else {
            taskbar->DeleteTab(hwnd);
        }
    }
    taskbar->Release();
}

namespace {

// The shell makes a window's taskbar button some time after the window is first shown (and again
// when the shell itself restarts), and then sends it the registered message
// "TaskbarButtonCreated": only from then on can the button be taken away. Removing it earlier
// does nothing, and the button would stay.
class TaskbarButtonWatcher : public QAbstractNativeEventFilter
{
public:
    explicit TaskbarButtonWatcher(QWidget* window)
        : window_(window), buttonCreated_(RegisterWindowMessageW(L"TaskbarButtonCreated"))
    {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && buttonCreated_ != 0 &&
            msg->message == buttonCreated_ &&
            msg->hwnd == reinterpret_cast<HWND>(window_->winId()) && !window_->isMinimized()) {
            ShowInTaskbar(window_, false);
        }
        return false;
    }

private:
    QWidget* window_;
    UINT buttonCreated_;
};

} // namespace

void KeepOutOfTaskbarAtStart(QWidget* window)
{
    auto* watcher = new TaskbarButtonWatcher(window);
    QCoreApplication::instance()->installNativeEventFilter(watcher);
    QObject::connect(window, &QObject::destroyed, [watcher] {
        QCoreApplication::instance()->removeNativeEventFilter(watcher);
        delete watcher;
    });
}

#elif QT_CONFIG(xcb)

namespace {

xcb_connection_t* X11Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
}

xcb_window_t RootWindow(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = geometry != nullptr ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
    free(geometry);
    return root;
}

} // namespace

void FlushWindowSystem()
{
    if (xcb_connection_t* connection = X11Connection()) {
        xcb_flush(connection);
    }
}

void KeepOutOfTaskbarAtStart(QWidget* window)
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return;
    }
    // A window that is not mapped yet carries its state as a property; the toolkit adds its own
    // states to it when it maps the window.
    const xcb_atom_t skipTaskbar = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND,
                        static_cast<xcb_window_t>(window->winId()),
                        Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}

void ShowInTaskbar(QWidget* window, bool shown)
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return;
    }
    // The window manager owns the state of a mapped window: ask it by a client message.
    constexpr std::uint32_t kRemove = 0;
    constexpr std::uint32_t kAdd = 1;
    constexpr std::uint32_t kFromApplication = 1;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = Atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = shown ? kRemove : kAdd;
    message.data.data32[1] = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    message.data.data32[3] = kFromApplication;
    xcb_send_event(connection, 0, RootWindow(connection, id),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

#else

void FlushWindowSystem() {}
void KeepOutOfTaskbarAtStart(QWidget*) {}
void ShowInTaskbar(QWidget*, bool) {}

#endif

} // namespace tarvelin
