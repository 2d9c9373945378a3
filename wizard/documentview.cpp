#include "wizard/documentview.h"

#include "wizard/browser/browsermodule.h"
#include "wizard/modules.h"

#include <QLabel>
#include <QUrl>

namespace tarvelin {

namespace {

// Where no browser can be made, whether it is missing, barred by a policy or damaged: the area
// says so without guessing why, and offers the document to the player's own browser. It takes
// the address through the `url` property, as the browser does.
class DocumentStandIn : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)

public:
    explicit DocumentStandIn(QWidget* parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setTextFormat(Qt::RichText);
        setOpenExternalLinks(true);
        setUrl({});
    }

    QUrl url() const { return url_; }

    void setUrl(const QUrl& address)
    {
        url_ = address;
        QString text = QString::fromUtf16(kDocumentsCannotBeShown);
        if (!address.isEmpty()) {
            text += QStringLiteral("<br><a href=\"%1\">%2</a>")
                        .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                             QString::fromUtf16(kOpenInOwnBrowser));
        }
        setText(text);
    }

private:
    QUrl url_;
};

} // namespace

QWidget* CreateDocumentView(QWidget* parent)
{
    const auto create = reinterpret_cast<TarvelinCreateDocumentViewFunction>(
        ResolveModuleFunction(kBrowserModule, kCreateDocumentViewSymbol));
    if (create != nullptr) {
        if (QWidget* view = create(parent)) {
            return view;
        }
    }
    return new DocumentStandIn(parent);
}

void LoadDocument(QWidget* view, const QUrl& address)
{
    view->setProperty("url", address);
}

} // namespace tarvelin

#include "documentview.moc"
