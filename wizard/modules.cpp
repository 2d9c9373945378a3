#include "wizard/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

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

} // namespace tarvelin
