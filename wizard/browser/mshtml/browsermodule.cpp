// The Windows engine of the browser module: Windows' own web browser control (IWebBrowser2 on
// MSHTML), hosted in place through COM. It shows MHT archives natively and needs nothing
// shipped beside the program.
#include "wizard/browser/browsermodule.h"

#include "wizard/browser/mshtml/controlsite.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QUrl>
#include <QWidget>
#include <exdisp.h>
#include <memory>
#include <ole2.h>
#include <string>
#include <string_view>
#include <windows.h>
#include <wrl/client.h>

namespace tarvelin {

namespace {

using Microsoft::WRL::ComPtr;

// The control renders in IE7's old mode unless the program asks for IE11's. It reads the value
// named after the running program once per process, so it is written before the first control
// is made; the key is the user's own, so no administrator is needed.
void RenderInIe11Mode()
{
    static constexpr wchar_t kEmulationKey[] = L"Software\\Microsoft\\Internet Explorer\\Main\\"
                                               L"FeatureControl\\FEATURE_BROWSER_EMULATION";
    static constexpr DWORD kIe11Mode = 11001;
    const std::wstring program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdWString();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    DWORD type = 0;
    DWORD mode = 0;
    DWORD size = sizeof(mode);
    const bool set = RegQueryValueExW(key, program.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(&mode), &size) == ERROR_SUCCESS &&
                     type == REG_DWORD && mode == kIe11Mode;
    if (!set) {
        RegSetValueExW(key, program.c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&kIe11Mode), sizeof(kIe11Mode));
    }
    RegCloseKey(key);
}

// OLE held for as long as a control lives. Qt's Windows platform has it up on this thread
// already; this holds it wherever it has not.
class OleScope
{
public:
    OleScope() : started_(SUCCEEDED(OleInitialize(nullptr))) {}
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
    ~OleScope()
    {
        if (started_) {
            OleUninitialize();
        }
    }

private:
    bool started_;
};

bool IsButtonPress(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

bool IsKeyMessage(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

bool KeyHeld(int key)
{
    return GetKeyState(key) < 0;
}

// Tab or Shift+Tab pressed, without the keys that give Tab other meanings.
bool IsTabPress(const MSG& message)
{
    return message.message == WM_KEYDOWN && message.wParam == VK_TAB && !KeyHeld(VK_CONTROL) &&
           !KeyHeld(VK_MENU);
}

// The control's innermost window along its first children: the document's own window where
// there is a document, the control's frame where there is none yet.
HWND InnermostWindow(HWND window)
{
    while (const HWND child = GetWindow(window, GW_CHILD)) {
        window = child;
    }
    return window;
}

// The file an address of the control names, as it gives them: Windows as file:///C:/dir/name.mht,
// percent-encoded, Wine as file://C:\dir\name.mht, or the path itself; empty for any other.
QString FileOf(const QString& address)
{
    static const QRegularExpression fileScheme(QStringLiteral("^file:/*"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString path = address;
    if (path.contains(fileScheme)) {
        path = QUrl::fromPercentEncoding(path.remove(fileScheme).toUtf8());
    } else if (!QDir::isAbsolutePath(path)) {
        return {};
    }
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

bool IsWebAddress(const QUrl& address)
{
    return address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http");
}

} // namespace

// A native child window that the control fills. It takes its address through the `url`
// property, as the program gives it to every engine. It is a stop of Tab like any other
// control: the keyboard enters the document, the control gets the keys while it is there, and
// Tab past the document's last stop (Shift+Tab before its first) moves on through the page.
class MshtmlDocumentView : public QWidget, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    // What the control itself says it shows (empty until it has a document).
    Q_PROPERTY(QString locationUrl READ locationUrl)
    // The control itself, for whoever needs more of it than the address: its document, its
    // client site.
    Q_PROPERTY(IUnknown* control READ control)

public:
    MshtmlDocumentView(QWidget* parent, std::unique_ptr<OleScope> ole, ComPtr<IOleObject> control)
        : QWidget(parent), ole_(std::move(ole)), control_(std::move(control))
    {
        setAttribute(Qt::WA_NativeWindow);
        setFocusPolicy(Qt::StrongFocus);
        const auto window = reinterpret_cast<HWND>(winId());
        site_ = new ControlSite(window, [this](bool forward) { leaveDocument(forward); });
        control_->SetClientSite(site_);
        RECT area{};
        GetClientRect(window, &area);
        control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, window, &area);
        control_.As(&inPlace_);
        control_.As(&browser_);
        if (browser_ != nullptr) {
            // A script error on a page would otherwise stop the player with a dialog.
            browser_->put_Silent(VARIANT_TRUE);
            listenToTheControl();
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    MshtmlDocumentView(const MshtmlDocumentView&) = delete;
    MshtmlDocumentView& operator=(const MshtmlDocumentView&) = delete;

    ~MshtmlDocumentView() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (events_ != nullptr) {
            eventSource_->Unadvise(eventsCookie_);
            events_->detach();
            events_->Release();
        }
        eventSource_.Reset();
        if (browser_ != nullptr) {
            browser_->Stop();
        }
        browser_.Reset();
        if (inPlace_ != nullptr) {
            inPlace_->InPlaceDeactivate();
        }
        inPlace_.Reset();
        control_->Close(OLECLOSE_NOSAVE);
        control_->SetClientSite(nullptr);
        control_.Reset();
        site_->detach();
        site_->Release();
    }

    QUrl url() const { return url_; }

    void setUrl(const QUrl& address)
    {
        url_ = address;
        if (browser_ == nullptr) {
            return;
        }
        // The control takes a file by its Windows path; a file: address with a Cyrillic folder
        // name would reach it percent-encoded.
        const QString target = address.isLocalFile()
                                   ? QDir::toNativeSeparators(address.toLocalFile())
                                   : address.toString();
        BSTR text = SysAllocString(reinterpret_cast<const OLECHAR*>(target.utf16()));
        VARIANT none;
        VariantInit(&none);
        browser_->Navigate(text, &none, &none, &none, &none);
        SysFreeString(text);
    }

    QString locationUrl() const
    {
        BSTR location = nullptr;
        if (browser_ == nullptr || FAILED(browser_->get_LocationURL(&location)) ||
            location == nullptr) {
            return {};
        }
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(location), SysStringLen(location));
        SysFreeString(location);
        return text;
    }

    IUnknown* control() const { return control_.Get(); }

    // The keys reach the control's windows through this thread's message loop, past Qt: those
    // the host keeps from the document (KeptFromDocument) go nowhere, the control's active object
    // translates the others first (its arrows, Page Down, links), and Tab it leaves unused moves
    // on through the page. A click into the document brings the keyboard
    // there in Qt's eyes too, so that Tab goes on from the document and not from where it was.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        MSG* msg = static_cast<MSG*>(message);
        if (!insideControl(msg->hwnd)) {
            return false;
        }
        if (IsButtonPress(msg->message) && !hasFocus()) {
            setFocus(Qt::MouseFocusReason);
            return false;
        }
        return IsKeyMessage(msg->message) && translateKey(*msg);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (inPlace_ == nullptr) {
            return;
        }
        // The control's window is sized in the screen's pixels, the widget in Qt's.
        const qreal ratio = devicePixelRatioF();
        const RECT area{0, 0, qRound(event->size().width() * ratio),
                        qRound(event->size().height() * ratio)};
        inPlace_->SetObjectRects(&area, &area);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (insideControl(GetFocus())) {
            return;
        }
        RECT area{};
        GetClientRect(nativeWindow(), &area);
        control_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_, 0, nativeWindow(), &area);
        if (!insideControl(GetFocus())) {
            SetFocus(InnermostWindow(nativeWindow()));
        }
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        // Another window took the keyboard: the document keeps its place for the return.
        if (event->reason() == Qt::ActiveWindowFocusReason ||
            event->reason() == Qt::PopupFocusReason) {
            return;
        }
        if (inPlace_ != nullptr) {
            inPlace_->UIDeactivate();
        }
        if (insideControl(GetFocus())) {
            SetFocus(reinterpret_cast<HWND>(window()->internalWinId()));
        }
    }

private:
    // Read only, never made: the filter also sees the messages of windows being torn down, and
    // asking a widget on its way out for its window would make it a new one.
    HWND nativeWindow() const { return reinterpret_cast<HWND>(internalWinId()); }

    bool insideControl(HWND window) const
    {
        return window != nullptr && nativeWindow() != nullptr && IsChild(nativeWindow(), window);
    }

    bool translateKey(MSG& message)
    {
        if (KeptFromDocument(message)) {
            return true;
        }
        IOleInPlaceActiveObject* active = site_->activeObject();
        if (active != nullptr && active->TranslateAccelerator(&message) == S_OK) {
            return true;
        }
        if (!IsTabPress(message) || !insideControl(GetFocus())) {
            return false;
        }
        leaveDocument(!KeyHeld(VK_SHIFT));
        return true;
    }

    void listenToTheControl()
    {
        ComPtr<IConnectionPointContainer> sources;
        if (FAILED(browser_.As(&sources)) ||
            FAILED(sources->FindConnectionPoint(DIID_DWebBrowserEvents2, &eventSource_))) {
            return;
        }
        events_ = new BrowserEvents([this](std::wstring_view address) {
            return allowNavigation(
                QString::fromWCharArray(address.data(), static_cast<qsizetype>(address.size())));
        });
        if (FAILED(eventSource_->Advise(events_, &eventsCookie_))) {
            events_->Release();
            events_ = nullptr;
        }
    }

    // The view shows the document the program gave it and goes to no other, not to another file
    // nor to the web, where the rules would be lost. A link to the web opens in the player's own
    // browser instead.
    bool allowNavigation(const QString& address) const
    {
        const QString document = url_.toLocalFile();
        const QString file = FileOf(address);
        if (!document.isEmpty() && (file.compare(document, Qt::CaseInsensitive) == 0 ||
                                    file.startsWith(document + u'#', Qt::CaseInsensitive))) {
            return true;
        }
        const QUrl target(address);
        if (IsWebAddress(target)) {
            QDesktopServices::openUrl(target);
        }
        return false;
    }

    // Later, from the event loop: the control may ask from inside its own key handling, which
    // moving the keyboard away would pull from under it. One Tab leaves once, whether the control
    // hands it back, leaves it unused, or both.
    void leaveDocument(bool forward)
    {
        if (leaving_) {
            return;
        }
        leaving_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, forward] {
                leaving_ = false;
                focusNextPrevChild(forward);
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<OleScope> ole_;
    ComPtr<IOleObject> control_;
    ControlSite* site_ = nullptr;
    ComPtr<IConnectionPoint> eventSource_;
    BrowserEvents* events_ = nullptr;
    DWORD eventsCookie_ = 0;
    ComPtr<IOleInPlaceObject> inPlace_;
    ComPtr<IWebBrowser2> browser_;
    QUrl url_;
    bool leaving_ = false;
};

} // namespace tarvelin

// None where this Windows cannot make the control (left out of the image, or barred by a
// policy): the program then says in the document's place that documents cannot be shown.
extern "C" TARVELIN_BROWSER_API QWidget* TarvelinCreateDocumentView(QWidget* parent)
{
    using namespace tarvelin;
    auto ole = std::make_unique<OleScope>();
    RenderInIe11Mode();
    ComPtr<IOleObject> control;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&control)))) {
        return nullptr;
    }
    return new MshtmlDocumentView(parent, std::move(ole), std::move(control));
}

#include "browsermodule.moc"
