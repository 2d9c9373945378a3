#pragma once

#include <QFunctionPointer>

namespace tarvelin {

// A function of one of the program's modules (the embedded browser, the mail library), which
// it loads only when first needed. The module is looked for among the library paths, the
// program's directory first. Null when the module or the function is missing.
QFunctionPointer ResolveModuleFunction(const char* module, const char* symbol);

} // namespace tarvelin
