// The embedded browser lives in its own module, loaded on the first visit of the rules page, so
// that the program does not load the web engine at start.
#include <QWebEngineView>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT QWidget* TarvelinCreateDocumentView(QWidget* parent)
{
    return new QWebEngineView(parent);
}
