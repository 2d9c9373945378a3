#pragma once

class QUrl;
class QWidget;

namespace tarvelin {

// The embedded browser, from the module tarvelin-browser in the program's module folder.
// Without the module, or where its engine cannot be made, the area says that the document
// cannot be shown there, and links it for the player's own browser.
QWidget* CreateDocumentView(QWidget* parent);

void LoadDocument(QWidget* view, const QUrl& address);

} // namespace tarvelin
