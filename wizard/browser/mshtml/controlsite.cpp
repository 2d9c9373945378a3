/*
 * Hosts Windows' web browser control in one window and keeps its document to the program's own
 * pages. ControlSite is a single reference-counted object that serves as client site, in-place
 * site, frame, control site and document host, so each interface the control asks for resolves to
 * it. Keys flow two ways: the document asks TranslateAccelerator with a GUID before acting on a
 * key, and KeptFromDocument decides; the control hands Tab back at its ends, and `leave_` moves
 * the keyboard on. BrowserEvents receives the control's events through IDispatch::Invoke and
 * cancels navigations through `allow_`. After detach on either object, its callback is empty, so
 * late calls from the control change nothing.
 */
#include "wizard/browser/mshtml/controlsite.h"

#include <exdispid.h>
#include <utility>

namespace tarvelin {

namespace {

// The shift bit of the modifiers the control passes with a key (KEYMOD_SHIFT, which MinGW's
// headers lack).
constexpr DWORD kShiftModifier = 0x1;

// Answers a request for an optional object with none.
template <typename Interface> HRESULT NoObject(Interface** object, HRESULT answer)
{
    // A null out-pointer fails; otherwise it is cleared so the caller never reads a leftover
    // pointer, and the caller's chosen answer is returned.
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    return answer;
}

// The text of an event's argument that holds an address, given directly or by reference; empty
// for any other.
std::wstring_view AddressOf(const VARIANT& argument)
{
    // Follows one level of VT_BYREF|VT_VARIANT; a null pvarVal falls back to the argument itself,
    // which then fails the BSTR test and yields an empty view.
    const VARIANT& value = argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal != nullptr
                               ? *argument.pvarVal
                               : argument;
    if (value.vt != VT_BSTR || value.bstrVal == nullptr) {
        return {};
    }
    // SysStringLen takes the BSTR's stored length, so the view covers the whole string without
    // scanning for a terminator.
    return {value.bstrVal, SysStringLen(value.bstrVal)};
}

// Sets the by-reference flag the control reads once the event returns; an argument of any other
// type is left alone, and the action goes ahead.
void Cancel(const VARIANT& flag)
{
    if (flag.vt == (VT_BYREF | VT_BOOL) && flag.pboolVal != nullptr) {
        *flag.pboolVal = VARIANT_TRUE;
    }
}

} // namespace

bool KeptFromDocument(const MSG& message)
{
    // Only key-down messages are judged; key-up and character messages always reach the document.
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return false;
    }
    // GetKeyState returns a negative value while the key is down, as of the message being handled.
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    switch (message.wParam) {
    case VK_F5:
    case VK_BACK:
    case VK_BROWSER_BACK:
    case VK_BROWSER_FORWARD:
    case VK_BROWSER_REFRESH:
        return true;
    case 'R':
    case 'P':
    case 'N':
    case 'O':
        // Not with Alt as well: Ctrl+Alt is AltGr, which types letters.
        return control && !alt;
    // Alt+Left arrives as WM_SYSKEYDOWN with VK_LEFT: alt is true and control false, so it is
    // kept.
    case VK_LEFT:
    case VK_RIGHT:
        return alt && !control;
    default:
        return false;
    }
}

ControlSite::ControlSite(HWND window, std::function<void(bool forward)> leave)
    : window_(window), leave_(std::move(leave))
{}

void ControlSite::detach()
{
    // Clearing `leave_` makes Tab fall back to the control; resetting drops this site's reference
    // on the active object.
    leave_ = nullptr;
    activeObject_.Reset();
}

HRESULT STDMETHODCALLTYPE ControlSite::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    // IUnknown and each inherited interface are reached through one base, so the cast picks the
    // matching vtable of this one object.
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
    // A returned interface carries its own reference, which the caller releases.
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
        // The destructor is private, so the last Release is the only way the object is destroyed.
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
    // The frame handed out is this same object; the out-parameter needs its own reference.
    AddRef();
    *document = nullptr;
    // The control fills the whole client area, and the clip matches it.
    GetClientRect(window_, position);
    *clip = *position;
    frameInfo->fMDIApp = FALSE;
    frameInfo->hwndFrame = GetAncestor(window_, GA_ROOT);
    // No accelerator table: frame keys reach the control through the methods below instead.
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR)
{
    // ComPtr assignment adds a reference to the new object and releases the old one; a null
    // pointer clears it.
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
    // Shift is the only modifier allowed: Shift+Tab gives modifiers 0x1, so tab is true and
    // forward false; Ctrl+Tab carries another bit and is left to the control.
    const bool tab = message != nullptr && message->message == WM_KEYDOWN &&
                     message->wParam == VK_TAB && (modifiers & ~kShiftModifier) == 0;
    if (!tab || !leave_) {
        // S_FALSE lets the control handle the key itself.
        return S_FALSE;
    }
    leave_((modifiers & kShiftModifier) == 0);
    return S_OK;
}

// The control's own menu (View source, Refresh, Print, Back) has no place in the wizard.
HRESULT STDMETHODCALLTYPE ControlSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*)
{
    // S_OK tells the control the menu was handled, so it shows none.
    return S_OK;
}

// The document asks before it acts on a key itself; S_OK keeps the key from it.
HRESULT STDMETHODCALLTYPE ControlSite::TranslateAccelerator(LPMSG message, const GUID*, DWORD)
{
    return message != nullptr && KeptFromDocument(*message) ? S_OK : S_FALSE;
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
    // S_FALSE with no key path leaves the control on its default settings.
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

BrowserEvents::BrowserEvents(std::function<bool(std::wstring_view address)> allow)
    : allow_(std::move(allow))
{}

HRESULT STDMETHODCALLTYPE BrowserEvents::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE BrowserEvents::AddRef()
{
    return InterlockedIncrement(&references_);
}

ULONG STDMETHODCALLTYPE BrowserEvents::Release()
{
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE BrowserEvents::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

// An event's arguments come last first: BeforeNavigate2's address is its second of seven, its
// cancel flag the last; NewWindow3's cancel flag is its second of five, its address the last.
HRESULT STDMETHODCALLTYPE BrowserEvents::Invoke(DISPID member, REFIID, LCID, WORD,
                                                DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*)
{
    // After detach, no event is cancelled.
    if (parameters == nullptr || !allow_) {
        return S_OK;
    }
    const VARIANT* arguments = parameters->rgvarg;
    // rgvarg holds arguments last first, so argument n of c sits at index c-n: BeforeNavigate2's
    // address is 7-2=5 and its cancel flag 0; NewWindow3's cancel flag is 5-2=3 and its address 0.
    if (member == DISPID_BEFORENAVIGATE2 && parameters->cArgs == 7) {
        if (!allow_(AddressOf(arguments[5]))) {
            Cancel(arguments[0]);
        }
    } else if (member == DISPID_NEWWINDOW3 && parameters->cArgs == 5) {
        // The answer is not used: `allow_` only sees the address, and the window is cancelled
        // whatever it returns.
        allow_(AddressOf(arguments[0]));
        Cancel(arguments[3]);
    }
    return S_OK;
}

} // namespace tarvelin
