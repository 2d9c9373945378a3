// The Windows browser module, loaded as the program loads it, hosting Windows' own web browser
// control. Wine here has no engine behind the control (mshtml is switched off): the control
// takes its address and reports it, and its windows take the keyboard, but it renders nothing,
// so the document itself is read only where an engine is present, as on real Windows.
#include "nativeinput.h"
#include "wizard/browser/browsermodule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <exdisp.h>
#include <memory>
#include <mshtmhst.h>
#include <mshtml.h>
#include <string>
#include <windows.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;
using namespace tarvelin;

namespace {

constexpr QSize kViewSize(1001, 604);
// The controls before and after the view stand below it.
constexpr QSize kParentSize(1001, 660);
constexpr wchar_t kEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
    L"FEATURE_BROWSER_EMULATION";
constexpr DWORD kIe7Mode = 7000;
constexpr DWORD kIe11Mode = 11001;

std::wstring ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdWString();
}

// The rendering mode this program asks of the control, 0 when it asks none.
DWORD EmulationMode()
{
    DWORD mode = 0;
    DWORD size = sizeof(mode);
    if (RegGetValueW(HKEY_CURRENT_USER, kEmulationKey, ProgramName().c_str(), RRF_RT_REG_DWORD,
                     nullptr, &mode, &size) != ERROR_SUCCESS) {
        return 0;
    }
    return mode;
}

QString ClassName(HWND window)
{
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return QString::fromWCharArray(name, length);
}

QSize ClientSize(HWND window)
{
    RECT area{};
    GetClientRect(window, &area);
    return {area.right - area.left, area.bottom - area.top};
}

// The file the control says it shows, as a path with forward slashes: Windows reports
// file:///C:/dir/name.mht, percent-encoded, where Wine reports file://C:\dir\name.mht.
QString ReportedFile(const QString& location)
{
    QString path = QUrl::fromPercentEncoding(location.toUtf8());
    path.remove(QRegularExpression(QStringLiteral("^file:/*")));
    return QDir::fromNativeSeparators(path);
}

void WriteArchive(const QString& path, const QByteArray& title)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("MIME-Version: 1.0\r\n"
               "Content-Type: multipart/related; boundary=\"part\"; type=\"text/html\"\r\n\r\n"
               "--part\r\n"
               "Content-Type: text/html; charset=utf-8\r\n"
               "Content-Location: http://velmora.local/documents/\r\n\r\n"
               "<html><head><title>" +
               title + "</title></head><body><p>" + title +
               "</p></body></html>\r\n"
               "--part--\r\n");
}

QString FromBstr(BSTR text)
{
    const QString result =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    SysFreeString(text);
    return result;
}

// The text of the document the control shows, empty until it has one.
QString DocumentText(IWebBrowser2* browser)
{
    ComPtr<IDispatch> document;
    ComPtr<IHTMLDocument2> html;
    ComPtr<IHTMLElement> body;
    BSTR text = nullptr;
    if (FAILED(browser->get_Document(&document)) || document == nullptr ||
        FAILED(document.As(&html)) || FAILED(html->get_body(&body)) || body == nullptr ||
        FAILED(body->get_innerText(&text)) || text == nullptr) {
        return {};
    }
    return FromBstr(text).trimmed();
}

void Navigate(IWebBrowser2* browser, const QString& address)
{
    BSTR text = SysAllocString(reinterpret_cast<const OLECHAR*>(address.utf16()));
    VARIANT none;
    VariantInit(&none);
    browser->Navigate(text, &none, &none, &none, &none);
    SysFreeString(text);
}

} // namespace

// Stands in for the player's own browser: the web addresses the program sent it.
class WebBrowserStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& address) { opened << address; }
};

class TestBrowserWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        module_.setFileName(
            QDir(qEnvironmentVariable("TARVELIN_BIN_DIR")).filePath("tarvelin-browser.dll"));
        QVERIFY2(module_.load(), qPrintable(module_.errorString()));
        create_ = reinterpret_cast<TarvelinCreateDocumentViewFunction>(
            module_.resolve(kCreateDocumentViewSymbol));
        QVERIFY(create_ != nullptr);
        // What another program of the same name may have left: IE7's mode, which the first view
        // must replace.
        QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, kEmulationKey, ProgramName().c_str(), REG_DWORD,
                                 &kIe7Mode, sizeof(kIe7Mode)),
                 ERROR_SUCCESS);
    }

    void cleanupTestCase()
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kEmulationKey, ProgramName().c_str());
    }

    void init()
    {
        parent_ = std::make_unique<QWidget>();
        parent_->resize(kParentSize);
        // In the order Tab visits them.
        before_ = new QPushButton(QStringLiteral("before"), parent_.get());
        view_ = create_(parent_.get());
        after_ = new QPushButton(QStringLiteral("after"), parent_.get());
        QVERIFY(view_ != nullptr);
        view_->setGeometry(QRect(QPoint(0, 0), kViewSize));
        before_->move(0, kViewSize.height() + 10);
        after_->move(200, kViewSize.height() + 10);
        parent_->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent_.get()));
    }

    void cleanup() { parent_.reset(); }

    void asksForTheNewestRendering() { QCOMPARE(EmulationMode(), kIe11Mode); }

    // In the screen's pixels: at 150 % (CTest runs this a second time with QT_SCALE_FACTOR=1.5)
    // the control fills the view Qt scaled up, not a 96 DPI corner of it.
    void hostsTheControlOverTheWholeView()
    {
        QCOMPARE(view_->devicePixelRatioF(),
                 qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
        const HWND control = ControlWindow();
        QVERIFY(control != nullptr);
        QCOMPARE(ClassName(control), QStringLiteral("Shell Embedding"));
        QVERIFY(IsWindowVisible(control));
        QCOMPARE(ClientSize(control), OnScreen(kViewSize));
    }

    void controlFollowsTheViewsSize()
    {
        const HWND control = ControlWindow();
        QVERIFY(control != nullptr);
        view_->resize(640, 480);
        QCOMPARE(ClientSize(control), OnScreen(QSize(640, 480)));
        view_->resize(kViewSize);
        QCOMPARE(ClientSize(control), OnScreen(kViewSize));
    }

    // The documents stand beside the program, in a folder whose name may hold spaces and
    // Cyrillic letters; each link of the rules page sends the view to another one.
    void navigatesFromArchiveToArchive()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("Документы игры"));
        QVERIFY(QDir().mkpath(folder));
        for (const QByteArray& name : {QByteArray("rules"), QByteArray("faq")}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name + ".mht"));
            WriteArchive(path, name);
            const QUrl address = QUrl::fromLocalFile(path);
            view_->setProperty("url", address);
            QCOMPARE(view_->property("url").toUrl(), address);
            QTRY_COMPARE(ReportedFile(view_->property("locationUrl").toString()), path);
        }
    }

    void hostAsksForTheScreensDpiAndNoBorder()
    {
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof(info);
        QCOMPARE(DocumentHost()->GetHostInfo(&info), S_OK);
        QCOMPARE(info.dwFlags, DWORD(DOCHOSTUIFLAG_DPI_AWARE | DOCHOSTUIFLAG_NO3DBORDER));
        QCOMPARE(info.dwDoubleClick, DWORD(DOCHOSTUIDBLCLK_DEFAULT));
        QCOMPARE(info.pchHostCss, nullptr);
        QCOMPARE(info.pchHostNS, nullptr);
    }

    // Whether the host keeps a key from the document, as the document asks before it acts on
    // one, with the modifiers the thread holds.
    void documentKeysThatLoseTheRulesAreKept_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("kept");
        QTest::newRow("F5 reloads") << VK_F5 << false << false << false << true;
        QTest::newRow("Ctrl+F5 reloads") << VK_F5 << true << false << false << true;
        QTest::newRow("Ctrl+R reloads") << int('R') << true << false << false << true;
        QTest::newRow("Ctrl+P prints") << int('P') << true << false << false << true;
        QTest::newRow("Ctrl+N opens a window") << int('N') << true << false << false << true;
        QTest::newRow("Ctrl+O opens a location") << int('O') << true << false << false << true;
        QTest::newRow("Alt+Left goes back") << VK_LEFT << false << true << false << true;
        QTest::newRow("Alt+Right goes forward") << VK_RIGHT << false << true << false << true;
        QTest::newRow("Backspace goes back") << VK_BACK << false << false << false << true;
        QTest::newRow("Shift+Backspace goes forward") << VK_BACK << false << false << true << true;
        QTest::newRow("Back key") << VK_BROWSER_BACK << false << false << false << true;
        QTest::newRow("Down scrolls") << VK_DOWN << false << false << false << false;
        QTest::newRow("Page Down scrolls") << VK_NEXT << false << false << false << false;
        QTest::newRow("Space scrolls") << VK_SPACE << false << false << false << false;
        QTest::newRow("Ctrl+End scrolls") << VK_END << true << false << false << false;
        QTest::newRow("Left scrolls") << VK_LEFT << false << false << false << false;
        QTest::newRow("Shift+Down selects") << VK_DOWN << false << false << true << false;
        QTest::newRow("Ctrl+A selects all") << int('A') << true << false << false << false;
        QTest::newRow("Ctrl+C copies") << int('C') << true << false << false << false;
        QTest::newRow("Ctrl+F finds") << int('F') << true << false << false << false;
        QTest::newRow("Tab") << VK_TAB << false << false << false << false;
        QTest::newRow("Shift+Tab") << VK_TAB << false << false << true << false;
        QTest::newRow("R alone") << int('R') << false << false << false << false;
        QTest::newRow("AltGr+R types") << int('R') << true << true << false << false;
    }

    void documentKeysThatLoseTheRulesAreKept()
    {
        QFETCH(int, key);
        QFETCH(bool, control);
        QFETCH(bool, alt);
        QFETCH(bool, shift);
        QFETCH(bool, kept);
        BYTE keys[256] = {};
        keys[VK_CONTROL] = control ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        QVERIFY(SetKeyboardState(keys));
        // Windows sends a key held with Alt as a system key.
        MSG message{};
        message.hwnd = ControlWindow();
        message.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        message.wParam = WPARAM(key);
        const HRESULT answer = DocumentHost()->TranslateAccelerator(&message, nullptr, 0);
        BYTE released[256] = {};
        QVERIFY(SetKeyboardState(released));
        QCOMPARE(answer, kept ? S_OK : S_FALSE);
    }

    // The view goes to the document the program gives it and nowhere else: another file is
    // refused, and a link to the web goes to the player's own browser instead.
    void navigationAwayFromTheDocumentIsRefused()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString rules = root.filePath(QStringLiteral("rules.mht"));
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere.mht"));
        WriteArchive(rules, "rules");
        WriteArchive(elsewhere, "elsewhere");
        view_->setProperty("url", QUrl::fromLocalFile(rules));
        QTRY_COMPARE(ReportedFile(view_->property("locationUrl").toString()), rules);

        WebBrowserStandIn standIn;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &standIn, "open");
        ComPtr<IWebBrowser2> browser;
        QCOMPARE(Control()->QueryInterface(IID_PPV_ARGS(&browser)), S_OK);
        Navigate(browser.Get(), QDir::toNativeSeparators(elsewhere));
        const QUrl web(QStringLiteral("https://velmora.example/forum"));
        Navigate(browser.Get(), web.toString());
        // The control asks about each in turn: once the second has reached the player's
        // browser, the first has been answered too.
        QTRY_COMPARE(standIn.opened, QList<QUrl>{web});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(ReportedFile(view_->property("locationUrl").toString()), rules);
    }

    void controlsOwnContextMenuIsRefused_data()
    {
        QTest::addColumn<DWORD>("menu");
        QTest::newRow("page") << DWORD(CONTEXT_MENU_DEFAULT);
        QTest::newRow("picture") << DWORD(CONTEXT_MENU_IMAGE);
        QTest::newRow("selection") << DWORD(CONTEXT_MENU_TEXTSELECT);
        QTest::newRow("link") << DWORD(CONTEXT_MENU_ANCHOR);
        QTest::newRow("control") << DWORD(CONTEXT_MENU_CONTROL);
    }

    // S_OK tells the control that the host has shown the menu itself: it shows none.
    void controlsOwnContextMenuIsRefused()
    {
        QFETCH(DWORD, menu);
        POINT point{100, 100};
        QCOMPARE(DocumentHost()->ShowContextMenu(menu, &point, nullptr, nullptr), S_OK);
    }

    // A mouse player who clicks into the document leaves it by Tab too, from the document on.
    void clickIntoTheDocumentThenTabLeavesIt_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void clickIntoTheDocumentThenTabLeavesIt()
    {
        QFETCH(bool, forward);
        QVERIFY(FocusOnActiveWindow(forward ? before_ : after_));
        ClickInto(ControlWindow());
        QTRY_VERIFY_WITH_TIMEOUT(view_->hasFocus(), kInputPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(WithinWindow(ControlWindow(), GetFocus()), kInputPatienceMs);
        PressTab(forward);
        QTRY_VERIFY_WITH_TIMEOUT((forward ? after_ : before_)->hasFocus(), kInputPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(GetFocus(), TopLevelWindow(), kInputPatienceMs);
    }

    void documentTextReadsBack()
    {
        ComPtr<IUnknown> engine;
        if (FAILED(CoCreateInstance(__uuidof(HTMLDocument), nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&engine)))) {
            QSKIP("no HTML engine behind the control here (Wine without Gecko): the control "
                  "shows no document whose text could be read");
        }
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString path = root.filePath(QStringLiteral("rules.mht"));
        const QByteArray text = QStringLiteral("Правила сервера VELMORA").toUtf8();
        WriteArchive(path, text);
        view_->setProperty("url", QUrl::fromLocalFile(path));
        ComPtr<IWebBrowser2> browser;
        QCOMPARE(Control()->QueryInterface(IID_PPV_ARGS(&browser)), S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(DocumentText(browser.Get()), QString::fromUtf8(text), 20000);
    }

private:
    IUnknown* Control() const { return view_->property("control").value<IUnknown*>(); }

    // The control's document host, asked through the control's own client site, as the control
    // asks it.
    ComPtr<IDocHostUIHandler> DocumentHost() const
    {
        ComPtr<IOleObject> control;
        ComPtr<IOleClientSite> site;
        ComPtr<IDocHostUIHandler> host;
        if (Control() != nullptr && SUCCEEDED(Control()->QueryInterface(IID_PPV_ARGS(&control))) &&
            SUCCEEDED(control->GetClientSite(&site)) && site != nullptr) {
            site.As(&host);
        }
        if (host == nullptr) {
            qFatal("the control's client site offers no document host");
        }
        return host;
    }

    QSize OnScreen(QSize size) const
    {
        const qreal ratio = view_->devicePixelRatioF();
        return {qRound(size.width() * ratio), qRound(size.height() * ratio)};
    }

    HWND TopLevelWindow() const { return reinterpret_cast<HWND>(parent_->winId()); }

    HWND ControlWindow() const
    {
        return GetWindow(reinterpret_cast<HWND>(view_->winId()), GW_CHILD);
    }

    QLibrary module_;
    TarvelinCreateDocumentViewFunction create_ = nullptr;
    std::unique_ptr<QWidget> parent_;
    QPushButton* before_ = nullptr;
    QWidget* view_ = nullptr;
    QPushButton* after_ = nullptr;
};

QTEST_MAIN(TestBrowserWindows)
#include "test_browser_windows.moc"
