// Where Windows cannot make its web browser control (an image without it, or a policy that bars
// it), the rules page says in the document's place that it cannot be shown there, and offers it to
// the player's own browser, rather than leaving a blank area. CTest runs this with the DLL that
// serves the control switched off in Wine, so that the program meets the failure for real.
#include "tests/gui/windowfixture.h"
#include "wizard/browser/browsermodule.h"
#include "wizard/documentview.h"
#include "wizard/modules.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>
#include <exdisp.h>
#include <windows.h>
#include <wrl/client.h>

using namespace tarvelin;

class RulesPageWithoutControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Microsoft::WRL::ComPtr<IUnknown> control;
        QVERIFY2(FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&control))),
                 "the web browser control can be made here: its DLL must be switched off");
    }

    void pageSaysWhatThePlayerCanDo()
    {
        WindowFixture fx;
        // The browser module itself is there: only the control it hosts is missing.
        QVERIFY(ResolveModuleFunction(kBrowserModule, kCreateDocumentViewSymbol) != nullptr);
        QVERIFY(fx.form->FormCreate());
        fx.reach(QStringLiteral("rules unread"));
        fx.form->show();
        auto* shown = qobject_cast<QLabel*>(fx.find("WebBrowser"));
        QVERIFY(shown != nullptr);
        QVERIFY(shown->isVisible());
        // Not that it is missing: a policy or a damaged system bars it as well.
        QVERIFY(shown->text().startsWith(QString::fromUtf16(kDocumentsCannotBeShown)));
        // What the player can do: open the rules in a browser of their own.
        const QRegularExpressionMatch link =
            QRegularExpression(QStringLiteral("<a href=\"([^\"]+)\">%1</a>")
                                   .arg(QString::fromUtf16(kOpenInOwnBrowser)))
                .match(shown->text());
        QVERIFY(link.hasMatch());
        const QUrl document(link.captured(1));
        QVERIFY(document.isLocalFile());
        QVERIFY(document.toLocalFile().endsWith(QStringLiteral("/html/rules.mht")));
        QVERIFY(QFileInfo::exists(document.toLocalFile()));
        QVERIFY(shown->openExternalLinks());
    }
};

QTEST_MAIN(RulesPageWithoutControlTest)
#include "test_rulespage_without_control.moc"
