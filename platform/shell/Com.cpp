/*
 * Emulates the COM runtime the installer needs. A per-thread entry counter gates object creation,
 * and a process-wide list maps class identifiers to registered class objects. CoCreateInstance
 * prefers a registered class object's factory over the built-in shell link. Registering takes a
 * reference to the class object and revoking gives it back, and OleErrorText turns result codes
 * into text.
 */
#include "platform/shell/Com.h"

#include <cstdio>
#include <vector>

#include "platform/shell/ShellLink.h"

namespace win {
namespace {

// Counts CoInitialize calls not yet matched by CoUninitialize; CoCreateInstance needs it above
// zero.
thread_local int entered = 0;

struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* classObject;
};

// The program has one thread, the window's, which is the only one to enter COM.
std::vector<Registration>& Registrations() {
    static std::vector<Registration> registrations;
    return registrations;
}

IUnknown* RegisteredClassObject(const CLSID& clsid) {
    for (const Registration& registration : Registrations()) {
        // The earliest registration of a class is the one used when it is registered more than
        // once.
        if (registration.clsid == clsid) return registration.classObject;
    }
    return nullptr;
}

HRESULT CreateThroughFactory(IUnknown* classObject, IUnknown* outer, const IID& iid,
                             void** object) {
    IClassFactory* factory = nullptr;
    const HRESULT found =
        classObject->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(found)) return found;
    // The factory reference from QueryInterface is released whatever CreateInstance returns, so
    // the registration keeps only its own reference.
    const HRESULT created = factory->CreateInstance(outer, iid, object);
    factory->Release();
    return created;
}

}  // namespace

HRESULT CoInitialize(void*) { return entered++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    // Calls beyond the entries made are ignored, so the count never goes negative.
    if (entered > 0) --entered;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (entered == 0) return CO_E_NOTINITIALIZED;
    // A context naming neither an in-process nor a local server finds no class, as if the class
    // were not registered.
    if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0) return REGDB_E_CLASSNOTREG;
    if (IUnknown* classObject = RegisteredClassObject(clsid)) {
        return CreateThroughFactory(classObject, outer, iid, object);
    }
    if (clsid == CLSID_ShellLink) return CreateShellLink(outer, iid, object);
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* classObject, DWORD, DWORD,
                              DWORD* cookie) {
    if (!classObject || !cookie) return E_INVALIDARG;
    // Cookies count up from 1, one per registration, and identify the entry for
    // CoRevokeClassObject.
    static DWORD lastCookie = 0;
    classObject->AddRef();
    *cookie = ++lastCookie;
    Registrations().push_back({*cookie, clsid, classObject});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    auto& registrations = Registrations();
    for (auto it = registrations.begin(); it != registrations.end(); ++it) {
        if (it->cookie != cookie) continue;
        IUnknown* classObject = it->classObject;
        // The function returns right after the erase, so the loop never steps an iterator that
        // erase has invalidated.
        registrations.erase(it);
        classObject->Release();
        return S_OK;
    }
    return CO_E_OBJNOTREG;
}

std::string OleErrorText(HRESULT result) {
    // The system texts of the codes that COM calls here can give.
    static const struct {
        HRESULT code;
        const char* text;
    } kTexts[] = {
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_FAIL, "Unspecified error"},
        {E_ACCESSDENIED, "Access is denied"},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation"},
        {E_INVALIDARG, "The parameter is incorrect"},
        {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CO_E_NOTINITIALIZED, "CoInitialize has not been called"},
    };
    for (const auto& entry : kTexts) {
        if (entry.code == result) return entry.text;
    }
    // Unknown codes print as eight hex digits; for example 0x80070002 gives "OLE error 80070002",
    // whose 18 characters and NUL fit in 32.
    char text[32];
    std::snprintf(text, sizeof text, "OLE error %.8x", static_cast<unsigned>(result));
    return text;
}

}  // namespace win
