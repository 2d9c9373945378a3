// The embedded browser lives in its own module, loaded when the program warms it up or on the
// first visit of the rules page, so that start-up does not load the web engine.
#include "wizard/browser/browsermodule.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <cstdio>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Qt's own setter of the global share context, exported by Qt GUI; the public way to get one is
// an attribute that creates a GL context when the application starts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

#if defined(Q_OS_LINUX)

// Whether this process may make the namespaces Chromium's sandbox is built of; a child tries,
// so that this process keeps its own.
bool SandboxNamespacesAvailable()
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Why Chromium's sandbox cannot run here, or nothing when it can: Chromium refuses to start
// as root with it, and without the namespaces it would start no renderer.
const char* SandboxRefusal()
{
    if (geteuid() == 0) {
        return "it does not run as root";
    }
    if (!SandboxNamespacesAvailable()) {
        return "this system does not let the program make user namespaces";
    }
    return nullptr;
}

// The sandbox stays on wherever it can run; where it cannot, the browser would show nothing,
// so it goes off there, and the program says so.
void SwitchOffSandboxWhereItCannotRun()
{
    if (qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1) {
        return;
    }
    if (const char* refusal = SandboxRefusal()) {
        std::fprintf(stderr, "tarvelin: the embedded browser runs without Chromium's sandbox: %s\n",
                     refusal);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

#endif

// Chromium's zygote serves its sandbox. Without the sandbox (which refuses to run as root, for
// one) it buys nothing, and waiting for it to start was the longest hold-up of the event loop
// while the engine starts: renderers are then started directly instead.
void LeaveOutZygoteWithoutSandbox()
{
#if defined(Q_OS_LINUX)
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool sandboxOff = qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1 ||
                            flags.contains("--no-sandbox") ||
                            QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
    if (sandboxOff && !flags.contains("--no-zygote")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                flags.isEmpty() ? QByteArray("--no-zygote") : flags + " --no-zygote");
    }
#endif
}

// Qt WebEngine builds the page's tree for screen readers only when this is set on Linux, where
// it is off by default for the cost of large pages. The documents are small, and the tree is
// built only while assistive technology is active.
void LetScreenReadersReadPages()
{
#if defined(Q_OS_LINUX)
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")) {
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    }
#endif
}

} // namespace

extern "C" TARVELIN_BROWSER_API QWidget* TarvelinCreateDocumentView(QWidget* parent)
{
    // Software rendering: the documents are static pages, and a GL-rendered view would load the
    // GL stack and turn the top-level window into a GL surface, re-creating it on the screen.
    static const bool settled = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#if defined(Q_OS_LINUX)
        SwitchOffSandboxWhereItCannotRun();
#endif
        LeaveOutZygoteWithoutSandbox();
        LetScreenReadersReadPages();
        return true;
    }();
    Q_UNUSED(settled);
    // The web engine asks the share context for its format even when it renders in software; a
    // context that is never created answers without loading any GL library.
    if (QOpenGLContext::globalShareContext() == nullptr) {
        qt_gl_set_global_share_context(new QOpenGLContext(QCoreApplication::instance()));
    }
    auto* view = new QWebEngineView(parent);
    // The view is warmed behind another page: a load must not take the keyboard there.
    view->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // A screen reader names the view after the document it shows.
    QObject::connect(view, &QWebEngineView::titleChanged, view,
                     [view](const QString& title) { view->setAccessibleName(title); });
    return view;
}
