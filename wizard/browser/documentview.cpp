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

extern "C" Q_DECL_EXPORT QWidget* TarvelinCreateDocumentView(QWidget* parent)
{
    // Software rendering: the documents are static pages, and a GL-rendered view would load the
    // GL stack and turn the top-level window into a GL surface, re-creating it on the screen.
    static const bool softwareRendering = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(softwareRendering);
    // The web engine asks the share context for its format even when it renders in software; a
    // context that is never created answers without loading any GL library.
    if (QOpenGLContext::globalShareContext() == nullptr) {
        qt_gl_set_global_share_context(new QOpenGLContext(QCoreApplication::instance()));
    }
    return new QWebEngineView(parent);
}
