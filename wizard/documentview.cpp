#include "wizard/documentview.h"

#include "wizard/browser/browsermodule.h"
#include "wizard/modules.h"

#include <QLabel>
#include <QUrl>

namespace tarvelin {

QWidget* CreateDocumentView(QWidget* parent)
{
    const auto create = reinterpret_cast<TarvelinCreateDocumentViewFunction>(
        ResolveModuleFunction(kBrowserModule, kCreateDocumentViewSymbol));
    if (create != nullptr) {
        if (QWidget* view = create(parent)) {
            return view;
        }
    }
    auto* missing = new QLabel(QString::fromUtf16(kDocumentsCannotBeShown), parent);
    missing->setAlignment(Qt::AlignCenter);
    return missing;
}

void LoadDocument(QWidget* view, const QUrl& address)
{
    // The browser takes its address through its url property; a stand-in has none to take.
    view->setProperty("url", address);
}

} // namespace tarvelin
