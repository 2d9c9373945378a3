#include "wizard/documentview.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QUrl>

namespace tarvelin {

namespace {

using CreateView = QWidget* (*)(QWidget*);

CreateView FindBrowserModule()
{
    for (const QString& dir : QCoreApplication::libraryPaths()) {
        QLibrary module(QDir(dir).filePath(QStringLiteral("tarvelin-browser")));
        if (auto create =
                reinterpret_cast<CreateView>(module.resolve("TarvelinCreateDocumentView"))) {
            return create;
        }
    }
    return nullptr;
}

} // namespace

QWidget* CreateDocumentView(QWidget* parent)
{
    if (const CreateView create = FindBrowserModule()) {
        return create(parent);
    }
    auto* missing = new QLabel(
        QStringLiteral("Документы не могут быть показаны: встроенный браузер не установлен."),
        parent);
    missing->setAlignment(Qt::AlignCenter);
    return missing;
}

void LoadDocument(QWidget* view, const QUrl& address)
{
    // The browser takes its address through its url property; a stand-in has none to take.
    view->setProperty("url", address);
}

} // namespace tarvelin
