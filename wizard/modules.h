#pragma once

#include <QFunctionPointer>
#include <functional>

class QObject;

namespace tarvelin {

// A function of one of the program's modules (the embedded browser, the mail library), which
// it loads only when first needed, by its full name from the program's own module folders,
// never through the library paths the environment can steer. Null when the module or the
// function is missing.
QFunctionPointer ResolveModuleFunction(const char* module, const char* symbol);

// Loads a module's libraries on a worker thread, so that linking them does not hold up the
// window, and then calls `loaded` on the thread of `context` unless `context` is gone by then.
// Resolving a function of it afterwards finds the module in memory.
void PreloadModule(const char* module, QObject* context, std::function<void()> loaded);

} // namespace tarvelin
