#include "wizard/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QThread>

namespace tarvelin {

namespace {

// Loads the module from the first of `dirs` that holds it; the file it was loaded from, or an
// empty text when none holds it.
QString LoadModule(const QStringList& dirs, const QString& module)
{
    for (const QString& dir : dirs) {
        QLibrary library(QDir(dir).filePath(module));
        if (library.load()) {
            return library.fileName();
        }
    }
    return {};
}

} // namespace

QFunctionPointer ResolveModuleFunction(const char* module, const char* symbol)
{
    const QString file = LoadModule(QCoreApplication::libraryPaths(), QString::fromLatin1(module));
    return file.isEmpty() ? nullptr : QLibrary(file).resolve(symbol);
}

void PreloadModule(const char* module, QObject* context, std::function<void()> loaded)
{
    // The library paths are read here: the application object is not the worker's to ask.
    QThread* worker =
        QThread::create([dirs = QCoreApplication::libraryPaths(),
                         name = QString::fromLatin1(module)] { LoadModule(dirs, name); });
    QObject::connect(worker, &QThread::finished, context, std::move(loaded));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

} // namespace tarvelin
