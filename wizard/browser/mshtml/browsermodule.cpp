// The Windows engine of the browser module: Windows' own web browser control (IWebBrowser2 on
// MSHTML), hosted in place through COM. It shows MHT archives natively and needs nothing
// shipped beside the program.
#include "wizard/browser/browsermodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>
#include <QUrl>
#include <QWidget>
#include <exdisp.h>
#include <ole2.h>
#include <string>
#include <windows.h>

namespace tarvelin {

namespace {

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

// The least of an OLE container the control needs to stand in place in one window: the client
// site, the in-place site, and the frame, which has no menus, toolbars or status line to share.
class ControlSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame
{
public:
    explicit ControlSite(HWND window) : window_(window) {}
    ControlSite(const ControlSite&) = delete;
    ControlSite& operator=(const ControlSite&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
            *object = static_cast<IOleInPlaceSite*>(this);
        } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
            *object = static_cast<IOleInPlaceFrame*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override
    {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override
    {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for the in-place site and the frame alike
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, RECT* position,
                                               RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) override
    {
        *frame = this;
        AddRef();
        *document = nullptr;
        GetClientRect(window_, position);
        *clip = *position;
        frameInfo->fMDIApp = FALSE;
        frameInfo->hwndFrame = GetAncestor(window_, GA_ROOT);
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override
    {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    ~ControlSite() = default;

    HWND window_;
    LONG references_ = 1;
};

template <typename Interface> void ReleaseInterface(Interface*& pointer)
{
    if (pointer != nullptr) {
        pointer->Release();
        pointer = nullptr;
    }
}

} // namespace

// A native child window that the control fills. It takes its address through the `url`
// property, as the program gives it to every engine.
class MshtmlDocumentView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    // What the control itself says it shows (empty until it has a document).
    Q_PROPERTY(QString locationUrl READ locationUrl)

public:
    explicit MshtmlDocumentView(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_NativeWindow);
        // Qt's Windows platform has OLE up on this thread already; this holds it for the
        // control's lifetime wherever it has not.
        oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
        RenderInIe11Mode();

        const HWND window = reinterpret_cast<HWND>(winId());
        site_ = new ControlSite(window);
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&control_)))) {
            control_ = nullptr;
            return;
        }
        control_->SetClientSite(site_);
        RECT area{};
        GetClientRect(window, &area);
        control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, window, &area);
        control_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace_));
        control_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
        if (browser_ != nullptr) {
            // A script error on a page would otherwise stop the player with a dialog.
            browser_->put_Silent(VARIANT_TRUE);
        }
    }

    MshtmlDocumentView(const MshtmlDocumentView&) = delete;
    MshtmlDocumentView& operator=(const MshtmlDocumentView&) = delete;

    ~MshtmlDocumentView() override
    {
        if (browser_ != nullptr) {
            browser_->Stop();
        }
        ReleaseInterface(browser_);
        if (inPlace_ != nullptr) {
            inPlace_->InPlaceDeactivate();
        }
        ReleaseInterface(inPlace_);
        if (control_ != nullptr) {
            control_->Close(OLECLOSE_NOSAVE);
            control_->SetClientSite(nullptr);
        }
        ReleaseInterface(control_);
        ReleaseInterface(site_);
        if (oleStarted_) {
            OleUninitialize();
        }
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

private:
    bool oleStarted_ = false;
    ControlSite* site_ = nullptr;
    IOleObject* control_ = nullptr;
    IOleInPlaceObject* inPlace_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    QUrl url_;
};

} // namespace tarvelin

extern "C" TARVELIN_BROWSER_API QWidget* TarvelinCreateDocumentView(QWidget* parent)
{
    return new tarvelin::MshtmlDocumentView(parent);
}

#include "browsermodule.moc"
