// The embedded browser lives in its own module, loaded when the program warms it up or on the
// first visit of the rules page, so that start-up does not load the web engine.
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineView>
#include <QtGlobal>

// Qt's own setter of the global share context, exported by Qt GUI; the public way to get one is
// an attribute that creates a GL context when the application starts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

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

} // namespace

extern "C" Q_DECL_EXPORT QWidget* TarvelinCreateDocumentView(QWidget* parent)
{
    // Software rendering: the documents are static pages, and a GL-rendered view would load the
    // GL stack and turn the top-level window into a GL surface, re-creating it on the screen.
    static const bool settled = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        LeaveOutZygoteWithoutSandbox();
        return true;
    }();
    Q_UNUSED(settled);
    // The web engine asks the share context for its format even when it renders in software; a
    // context that is never created answers without loading any GL library.
    if (QOpenGLContext::globalShareContext() == nullptr) {
        qt_gl_set_global_share_context(new QOpenGLContext(QCoreApplication::instance()));
    }
    return new QWebEngineView(parent);
}
