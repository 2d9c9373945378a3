#include "wizard/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QThread>

namespace tarvelin {

QFunctionPointer ResolveModuleFunction(const char* module, const char* symbol)
{
    for (const QString& dir : QCoreApplication::libraryPaths()) {
        QLibrary library(QDir(dir).filePath(QString::fromLatin1(module)));
        if (const QFunctionPointer function = library.resolve(symbol)) {
            return function;
        }
    }
    return nullptr;
}

void PreloadModule(const char* module, QObject* context, std::function<void()> loaded)
{
    const QStringList dirs = QCoreApplication::libraryPaths();
    const QString name = QString::fromLatin1(module);
    QThread* worker = QThread::create([dirs, name] {
        for (const QString& dir : dirs) {
            if (QLibrary(QDir(dir).filePath(name)).load()) {
                return;
            }
        }
    });
    QObject::connect(worker, &QThread::finished, context, std::move(loaded));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

} // namespace tarvelin
