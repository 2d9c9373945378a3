#pragma once

// The browser module's entry point, declared once for the module that defines it and for the
// program that loads it, so that the compiler holds the two to one signature. The module carries
// Qt WebEngine: the program loads it when it warms the browser or first shows the rules page.
// Both sides share Qt's libraries, whose widget crosses between them.

#include <QtGlobal>

class QWidget;

#if defined(TARVELIN_BROWSER_MODULE)
#define TARVELIN_BROWSER_API Q_DECL_EXPORT
#else
#define TARVELIN_BROWSER_API
#endif

// The embedded browser, a child of `parent`; none where the engine cannot be made on this system.
extern "C" TARVELIN_BROWSER_API QWidget* TarvelinCreateDocumentView(QWidget* parent);

using TarvelinCreateDocumentViewFunction = decltype(&TarvelinCreateDocumentView);

inline constexpr const char* kBrowserModule = "tarvelin-browser";
inline constexpr const char* kCreateDocumentViewSymbol = "TarvelinCreateDocumentView";
