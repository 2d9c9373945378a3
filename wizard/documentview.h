#pragma once

class QUrl;
class QWidget;

namespace tarvelin {

// The embedded browser, from the module tarvelin-browser in the program's module folder.
// Without the module, or where its engine cannot be made, the area says that the document
// cannot be shown there, and links it for the player's own browser.
QWidget* CreateDocumentView(QWidget* parent);

// What the area says in the document's place when no browser can be made, whatever the reason,
// and the link that offers the document to the player's own browser.
inline constexpr char16_t kDocumentsCannotBeShown[] =
    u"Встроенный браузер недоступен на этом компьютере, и документ не может быть показан здесь.";
inline constexpr char16_t kOpenInOwnBrowser[] = u"Открыть документ в своём браузере";

void LoadDocument(QWidget* view, const QUrl& address);

} // namespace tarvelin
