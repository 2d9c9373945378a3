#pragma once

class QUrl;
class QWidget;

namespace tarvelin {

// The embedded browser, from the module tarvelin-browser in the program's module folder.
// Without the module, or where its engine cannot be made, the area says that documents cannot
// be shown.
QWidget* CreateDocumentView(QWidget* parent);

// What the area says in the document's place when no browser can be made.
inline constexpr char16_t kDocumentsCannotBeShown[] =
    u"Документы не могут быть показаны: встроенный браузер не установлен.";

void LoadDocument(QWidget* view, const QUrl& address);

} // namespace tarvelin
