#include "wizard/browser/mshtml/controlsite.h"

#include <utility>

namespace tarvelin {

namespace {

// The shift bit of the modifiers the control passes with a key (KEYMOD_SHIFT, which MinGW's
// headers lack).
constexpr DWORD kShiftModifier = 0x1;

// Answers a request for an optional object with none.
template <typename Interface> HRESULT NoObject(Interface** object, HRESULT answer)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    return answer;
}

} // namespace

ControlSite::ControlSite(HWND window, std::function<void(bool forward)> leave)
    : window_(window), leave_(std::move(leave))
{}

void ControlSite::detach()
{
    leave_ = nullptr;
    activeObject_.Reset();
}

HRESULT STDMETHODCALLTYPE ControlSite::QueryInterface(REFIID iid, void** object)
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
    } else if (iid == IID_IOleControlSite) {
        *object = static_cast<IOleControlSite*>(this);
    } else if (iid == IID_IDocHostUIHandler) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE ControlSite::AddRef()
{
    return InterlockedIncrement(&references_);
}

ULONG STDMETHODCALLTYPE ControlSite::Release()
{
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    return NoObject(moniker, E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE ControlSite::GetContainer(IOleContainer** container)
{
    return NoObject(container, E_NOINTERFACE);
}

HRESULT STDMETHODCALLTYPE ControlSite::GetWindow(HWND* window)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = window_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetWindowContext(IOleInPlaceFrame** frame,
                                                        IOleInPlaceUIWindow** document,
                                                        RECT* position, RECT* clip,
                                                        OLEINPLACEFRAMEINFO* frameInfo)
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

HRESULT STDMETHODCALLTYPE ControlSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR)
{
    activeObject_ = object;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetExtendedControl(IDispatch** control)
{
    return NoObject(control, E_NOTIMPL);
}

// The control hands back Tab at its last stop (Shift+Tab at its first): the keyboard leaves the
// document for the page's next control.
HRESULT STDMETHODCALLTYPE ControlSite::TranslateAccelerator(MSG* message, DWORD modifiers)
{
    const bool tab = message != nullptr && message->message == WM_KEYDOWN &&
                     message->wParam == VK_TAB && (modifiers & ~kShiftModifier) == 0;
    if (!tab || !leave_) {
        return S_FALSE;
    }
    leave_((modifiers & kShiftModifier) == 0);
    return S_OK;
}

// The control's own menu (View source, Refresh, Print, Back) has no place in the wizard.
HRESULT STDMETHODCALLTYPE ControlSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetHostInfo(DOCHOSTUIINFO* info)
{
    if (info == nullptr) {
        return E_POINTER;
    }
    info->dwFlags = kDocumentHostFlags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetOptionKeyPath(LPOLESTR* key, DWORD)
{
    return NoObject(key, S_FALSE);
}

HRESULT STDMETHODCALLTYPE ControlSite::GetDropTarget(IDropTarget*, IDropTarget** target)
{
    return NoObject(target, E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE ControlSite::GetExternal(IDispatch** external)
{
    return NoObject(external, S_FALSE);
}

HRESULT STDMETHODCALLTYPE ControlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated)
{
    return NoObject(translated, S_FALSE);
}

HRESULT STDMETHODCALLTYPE ControlSite::FilterDataObject(IDataObject*, IDataObject** filtered)
{
    return NoObject(filtered, S_FALSE);
}

} // namespace tarvelin
