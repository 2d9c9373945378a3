/*
 * Connects to the X server through xcb and makes sure it has a window manager. When none is
 * running, it starts openbox and waits until openbox both announces itself and manages a probe
 * window. A failure is stored in `error_` rather than thrown. Window queries read properties
 * through property(), interning each atom by name on every call. Watching works in stages:
 * watchNewWindows() selects creation events on the root, and collectChanges() then subscribes each
 * new window to property events and records changes of the watched atom. Input runs xdotool, or
 * xclip for paste, as a child process to its end. grab() reads the root window's pixels, which
 * waitForChangeDrawn() compares over time.
 */
#include "xdesktop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace tarvelin {

namespace {

// xcb allocates its replies with malloc, so they are released with std::free; a null reply gives
// an empty pointer.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> Take(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

// A property's first 32-bit value; 0 when it has none.
std::uint32_t FirstValue(const QByteArray& value)
{
    std::uint32_t first = 0;
    // A value shorter than four bytes counts as missing and gives 0.
    if (value.size() >= static_cast<qsizetype>(sizeof first)) {
        std::memcpy(&first, value.constData(), sizeof first);
    }
    return first;
}

bool RunTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // A window of this process takes its keys while xdotool types: xdotool maps a letter the
    // keyboard lacks to a spare key only for as long as it types it.
    QEventLoop loop;
    // The local loop ends when xdotool finishes or after 10 s. It is skipped when the process
    // never started, since no finished signal would come.
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (tool.state() != QProcess::NotRunning) {
        loop.exec();
    }
    // A tool still running when the 10 s are up counts as a failure.
    return tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

} // namespace

XDesktop::XDesktop()
{
    // A null display name makes xcb use $DISPLAY; xcb returns a connection object even on failure,
    // which is why the destructor disconnects it unconditionally.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        error_ = QStringLiteral("no X display");
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    if (!hasWindowManager()) {
        // openbox is started only when no window manager was found, so the destructor stops only
        // one started here.
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!windowManager_.waitForStarted() ||
            !waitFor([this] { return hasWindowManager(); }, 10000) ||
            !windowManagerManagesWindows()) {
            error_ = QStringLiteral("openbox did not start");
        }
    }
}

XDesktop::~XDesktop()
{
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        windowManager_.waitForFinished(5000);
    }
    xcb_disconnect(connection_);
}

std::uint32_t XDesktop::atom(const char* name)
{
    // With only_if_exists 0 the atom is created when missing; a failed request gives 0.
    auto reply = Take(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

QByteArray XDesktop::property(std::uint32_t window, std::uint32_t property, std::uint32_t type)
{
    // Reads at most 4096 32-bit units. A property of another type than `type` comes back with a
    // type but no value, so it returns empty too.
    auto reply = Take(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool XDesktop::hasWindowManager()
{
    // A window manager that has gone leaves its mark on the root window; its check window,
    // naming itself, lives only as long as it does.
    const std::uint32_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const QByteArray named = property(root_, check, XCB_ATOM_WINDOW);
    // The root's property must hold exactly one window id.
    if (named.size() != 4) {
        return false;
    }
    std::uint32_t window = 0;
    std::memcpy(&window, named.constData(), sizeof window);
    // A stale mark points to a window that is gone or no longer names itself, so the two values
    // differ.
    return property(window, check, XCB_ATOM_WINDOW) == named;
}

bool XDesktop::windowManagerManagesWindows()
{
    // openbox announces itself before it has finished starting, and drops the windows mapped in
    // that while: map small windows of our own until it manages one.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t wmState = atom("WM_STATE");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // Each attempt maps a fresh 1x1 window and waits 500 ms for it, about twenty attempts in
        // 10 s.
        const xcb_window_t probe = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        // The window manager sets WM_STATE on a window once it manages it.
        const bool managed =
            waitFor([&] { return !property(probe, wmState, wmState).isEmpty(); }, 500);
        xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
        if (managed) {
            return true;
        }
    }
    return false;
}

void XDesktop::watchNewWindows(const char* propertyName)
{
    watchedProperty_ = atom(propertyName);
    // SubstructureNotify on the root reports each window created as a child of the root, which
    // covers top-level windows before any window manager reparents them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

void XDesktop::watchWindow(std::uint32_t window)
{
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This replaces the event mask this connection holds on `window`, so passing the root would
    // drop the creation events watchNewWindows() asked for.
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

std::vector<XDesktop::PropertyChange>
XDesktop::collectChanges(int timeoutMs,
                         const std::function<bool(const std::vector<PropertyChange>&)>& enough)
{
    std::vector<PropertyChange> changes;
    QElapsedTimer clock;
    clock.start();
    // `enough` is asked before each event, including with no changes yet; when it accepts an empty
    // list, the call returns at once.
    while (clock.elapsed() < timeoutMs && !enough(changes)) {
        auto event = Take(xcb_poll_for_event(connection_));
        if (!event) {
            // An empty queue is polled again after 1 ms rather than blocking, so the timeout
            // holds.
            QThread::msleep(1);
            continue;
        }
        // The top bit marks events sent by a client; it is masked off so those count too.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // Property changes of a new window arrive only from here on.
            watchWindow(reinterpret_cast<xcb_create_notify_event_t*>(event.get())->window);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (changed->atom == watchedProperty_) {
                // The value is read when the event is handled, not when it changed; a deleted
                // property reads as 0.
                const QByteArray value =
                    property(changed->window, watchedProperty_, XCB_ATOM_CARDINAL);
                changes.push_back({changed->window, changed->time, FirstValue(value)});
            }
            break;
        }
        default:
            break;
        }
    }
    return changes;
}

std::uint32_t XDesktop::findWindow(qint64 pid, const QString& name, int timeoutMs)
{
    std::uint32_t found = 0;
    // The tree is queried afresh every 20 ms until a match appears or the timeout passes.
    waitFor(
        [&] {
            auto tree = Take(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
            if (!tree) {
                return false;
            }
            // The window manager puts each client window into a frame of its own.
            std::vector<xcb_window_t> candidates;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            // Both the root's children and their children are candidates, so a client window is
            // found whether or not it is framed.
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                candidates.push_back(children[i]);
                auto frame = Take(xcb_query_tree_reply(
                    connection_, xcb_query_tree(connection_, children[i]), nullptr));
                if (frame) {
                    const xcb_window_t* inner = xcb_query_tree_children(frame.get());
                    candidates.insert(candidates.end(), inner,
                                      inner + xcb_query_tree_children_length(frame.get()));
                }
            }
            for (xcb_window_t window : candidates) {
                const QByteArray owner = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
                std::uint32_t ownerPid = 0;
                if (owner.size() == 4) {
                    std::memcpy(&ownerPid, owner.constData(), sizeof ownerPid);
                }
                // Only a window managed by the window manager (WM_STATE set) counts, besides the
                // matching pid and name.
                if (ownerPid == pid && windowName(window) == name &&
                    !property(window, atom("WM_STATE"), atom("WM_STATE")).isEmpty()) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool XDesktop::answerBox(qint64 pid, const QString& caption, const char* key, int timeoutMs)
{
    const std::uint32_t box = findWindow(pid, caption, timeoutMs);
    // Each step runs only after the one before it succeeds: the box must be found, be shown, be
    // activated and take the key, and then be gone.
    return box != 0 && waitFor([&] { return isViewable(box); }, timeoutMs) && activate(box) &&
           pressKey(key) && waitFor([&] { return !isViewable(box); }, timeoutMs);
}

QString XDesktop::windowName(std::uint32_t window)
{
    return QString::fromUtf8(property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
}

QStringList XDesktop::netWmState(std::uint32_t window)
{
    const QByteArray atoms = property(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    QStringList names;
    // The property is a list of 4-byte atoms; an atom whose name cannot be read is left out.
    for (qsizetype offset = 0; offset + 4 <= atoms.size(); offset += 4) {
        std::uint32_t state = 0;
        std::memcpy(&state, atoms.constData() + offset, sizeof state);
        auto reply = Take(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, state), nullptr));
        if (reply) {
            names << QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                         xcb_get_atom_name_name_length(reply.get()));
        }
    }
    return names;
}

QList<std::uint32_t> XDesktop::frameExtents(std::uint32_t window)
{
    const QByteArray extents = property(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // One entry per whole 32-bit value; a missing property gives an empty list.
    QList<std::uint32_t> widths(extents.size() / 4);
    std::memcpy(widths.data(), extents.constData(), widths.size() * sizeof(std::uint32_t));
    return widths;
}

QSize XDesktop::iconSize(std::uint32_t window)
{
    // _NET_WM_ICON: width, height, then the pixels of each icon in turn.
    const QByteArray icon = property(window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    std::uint32_t size[2] = {0, 0};
    if (icon.size() < static_cast<qsizetype>(sizeof size)) {
        return {};
    }
    std::memcpy(size, icon.constData(), sizeof size);
    return QSize(static_cast<int>(size[0]), static_cast<int>(size[1]));
}

QSize XDesktop::minimumSize(std::uint32_t window)
{
    // WM_SIZE_HINTS: flags, four obsolete fields, then the minimum width and height.
    constexpr std::uint32_t kMinimumSizeSet = 1U << 4;
    const QByteArray hints = property(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    std::uint32_t fields[7] = {};
    if (hints.size() < static_cast<qsizetype>(sizeof fields)) {
        return {};
    }
    std::memcpy(fields, hints.constData(), sizeof fields);
    // The PMinSize flag is bit 4, and the minimum width and height are fields 5 and 6.
    if ((fields[0] & kMinimumSizeSet) == 0) {
        return {};
    }
    return QSize(static_cast<int>(fields[5]), static_cast<int>(fields[6]));
}

bool XDesktop::isIconic(std::uint32_t window)
{
    // WM_STATE's first value is the ICCCM state, where 3 is IconicState.
    constexpr std::uint32_t kIconicState = 3;
    return FirstValue(property(window, atom("WM_STATE"), atom("WM_STATE"))) == kIconicState;
}

std::uint32_t XDesktop::activeWindow()
{
    return FirstValue(property(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
}

bool XDesktop::hasInputFocus(std::uint32_t window)
{
    const auto reply =
        Take(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply != nullptr && reply->focus == window;
}

bool XDesktop::isViewable(std::uint32_t window)
{
    auto attributes = Take(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QPoint XDesktop::rootPosition(std::uint32_t window)
{
    auto reply = Take(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    // Translating the point (0, 0) gives a root-relative position; (-1, -1) marks a failed
    // request.
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
}

QRect XDesktop::geometry(std::uint32_t window)
{
    auto reply =
        Take(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The position comes from rootPosition() rather than get_geometry's parent-relative x and y,
    // so a framed window still reports where it is on the screen.
    return reply ? QRect(rootPosition(window), QSize(reply->width, reply->height)) : QRect();
}

QRect XDesktop::workArea()
{
    const QByteArray area = property(root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    std::uint32_t values[4] = {0, 0, 0, 0};
    if (area.size() < static_cast<qsizetype>(sizeof values)) {
        // Without a work area, the whole root window stands in.
        return geometry(root_);
    }
    std::memcpy(values, area.constData(), sizeof values);
    return QRect(static_cast<int>(values[0]), static_cast<int>(values[1]),
                 static_cast<int>(values[2]), static_cast<int>(values[3]));
}

QImage XDesktop::grab(const QRect& area)
{
    // ~0u asks for every plane; the area's coordinates are narrowed to the 16-bit fields the
    // request carries.
    auto reply = Take(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr));
    // A depth-24 screen gives 32 bits a pixel, as QImage's RGB32 holds them.
    if (!reply || reply->depth != 24 ||
        xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4) {
        // Any other depth or data length gives a null image instead of a misread one.
        return {};
    }
    // The data belongs to the reply, which is freed on return, so the image is copied.
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(),
                  QImage::Format_RGB32)
        .copy();
}

void XDesktop::keepScreenshot(const QRect& area, const QString& name)
{
    const QString folder = qEnvironmentVariable("TARVELIN_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        grab(area).save(folder + u'/' + name + QStringLiteral(".png"));
    }
}

bool XDesktop::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before the clock, so a condition that already holds passes even
    // with a timeout of 0.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool XDesktop::waitForChangeDrawn(const QRect& area, QImage before, int timeoutMs, int stillMs)
{
    // First phase: any difference from `before` ends it.
    if (!waitFor([&] { return grab(area) != before; }, timeoutMs)) {
        return false;
    }
    QElapsedTimer still;
    still.start();
    // Second phase: each new frame becomes `before` and restarts the still clock. With stillMs 300
    // and frames changing at 0, 100 and 200 ms, it returns at about 500 ms. Each phase has its own
    // timeout, so the whole wait may take twice `timeoutMs`.
    return waitFor(
        [&] {
            QImage now = grab(area);
            if (now != before) {
                before = std::move(now);
                still.restart();
            }
            return still.elapsed() >= stillMs;
        },
        timeoutMs);
}

bool XDesktop::click(QPoint screenPoint)
{
    // The point is in screen coordinates; WindowWalk adds the window's origin before calling this.
    return RunTool({QStringLiteral("mousemove"), QString::number(screenPoint.x()),
                    QString::number(screenPoint.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}

bool XDesktop::activate(std::uint32_t window)
{
    // Until the window manager has made it the active window: keys pressed before would go to
    // the one it left active, and its Alt+F4 would close that one, or nothing.
    return RunTool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

bool XDesktop::pressKey(const char* key)
{
    return RunTool({QStringLiteral("key"), QString::fromLatin1(key)});
}

bool XDesktop::type(const QString& text)
{
    // 20 ms between keys.
    return RunTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool XDesktop::paste(const QString& text)
{
    // xclip stays behind as the clipboard's owner until the next text takes its place.
    QProcess clipboard;
    // xclip -i takes the text from standard input.
    clipboard.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-i")});
    clipboard.write(text.toUtf8());
    clipboard.closeWriteChannel();
    // Ctrl+V is pressed only once xclip has exited with status 0.
    return clipboard.waitForFinished(10000) && clipboard.exitCode() == 0 && pressKey("ctrl+v");
}

} // namespace tarvelin
