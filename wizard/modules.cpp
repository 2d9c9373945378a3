#include "wizard/modules.h"

#include "wizard/programfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

namespace tarvelin {

namespace {

// Loads the module by its full file name from the first of the program's module folders that
// holds it; the file it was loaded from, or an empty text when none holds it.
QString LoadModule(const QStringList& folders, const QString& moduleFile)
{
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(moduleFile);
        if (!QFileInfo(file).isFile()) {
            continue;
        }
        QLibrary library(file);
        if (library.load()) {
            return library.fileName();
        }
    }
    return {};
}

} // namespace

QFunctionPointer ResolveModuleFunction(const char* module, const char* symbol)
{
    const QString file = LoadModule(ModuleFolders(ProgramDir()), ModuleFileName(module));
    return file.isEmpty() ? nullptr : QLibrary(file).resolve(symbol);
}

void PreloadModule(const char* module, QObject* context, std::function<void()> loaded)
{
    // The folders are found here: the application object is not the worker's to ask.
    QThread* worker =
        QThread::create([folders = ModuleFolders(ProgramDir()), file = ModuleFileName(module)] {
            LoadModule(folders, file);
        });
    QObject::connect(worker, &QThread::finished, context, std::move(loaded));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

} // namespace tarvelin
