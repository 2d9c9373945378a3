// The yardstick of the walk's memory: a minimal program that only shows the rules archive in a
// web view of the wizard's size, set up as Qt's documentation sets one up. With --software it
// renders in software as the wizard does.
// Usage: bench-webviewonly ARCHIVE [--software]
#include <QApplication>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char* argv[])
{
    const bool software = argc > 2 && qstrcmp(argv[2], "--software") == 0;
    if (software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1010, 743);
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
