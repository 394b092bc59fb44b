// Shortcut placement: the link object, the shell folder read from the registry, the group
// folder, the link file.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/core/WinPath.h"
#include "platform/files/WinFiles.h"
#include "platform/registry/WinRegistry.h"
#include "platform/shell/Com.h"
#include "platform/shell/ShellLink.h"
#include "utils/mUtils.h"

namespace {

constexpr const char* kExplorerKey = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
constexpr const char* kGrpConvKey = "Software\\MicroSoft\\Windows\\CurrentVersion\\GrpConv";

// One registry location per shortcut place: a key below HKEY_CURRENT_USER, a subkey of it, and the
// value holding the folder path. Only the Quick Launch entry's key is opened by PlaceFolder; the
// other places are read through the Explorer key that CreateShortcut opens.
struct PlaceEntry {
    const char* key;
    const char* subkey;
    const char* valueName;
};

PlaceEntry EntryOf(ShortcutPlace place) {
    switch (place) {
        case ShortcutPlace::Desktop:
            return {kExplorerKey, "Shell Folders", "Desktop"};
        case ShortcutPlace::QuickLaunch:
            return {kGrpConvKey, "MapGroups", "Quick Launch"};
        case ShortcutPlace::SendTo:
            return {kExplorerKey, "Shell Folders", "SendTo"};
        case ShortcutPlace::StartMenu:
            return {kExplorerKey, "Shell Folders", "Start Menu"};
        case ShortcutPlace::Programs:
            return {kExplorerKey, "Shell Folders", "Programs"};
    }
    // Reached only when place holds a value outside the five enumerators handled above, for
    // example one produced by a cast.
    throw core::SetupError("Unknown shortcut place " + std::to_string(static_cast<int>(place)));
}

// ---- Owned references, released on every exit ----

class RegistryKey {
public:
    explicit RegistryKey(win::HKEY key = nullptr) : key_(key) {}
    ~RegistryKey() {
        if (key_) win::RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    win::HKEY get() const { return key_; }

private:
    win::HKEY key_;
};

// Holds one COM interface pointer and releases it once when the holder goes out of scope, so early
// throws in CreateLinkObject do not leak references.
template <typename Interface>
class ComReference {
public:
    ComReference() = default;
    ~ComReference() {
        if (object_) object_->Release();
    }
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;
    Interface* operator->() const { return object_; }
    // Hands the address of the held pointer to CoCreateInstance or QueryInterface, which write the
    // new reference into it.
    void** out() { return reinterpret_cast<void**>(&object_); }

private:
    Interface* object_ = nullptr;
};

// The link object with the two interfaces the routine uses.
struct LinkObject {
    ComReference<win::IUnknown> object;
    ComReference<win::IShellLinkA> shellLink;
    // Members are destroyed in reverse order, so persistFile is released first and object last.
    ComReference<win::IPersistFile> persistFile;
};

void CreateLinkObject(LinkObject& link) {
    const win::HRESULT created = win::CoCreateInstance(
        win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER | win::CLSCTX_LOCAL_SERVER,
        win::IID_IUnknown, link.object.out());
    // The shell link object is created as IUnknown first; both interfaces the routine needs are
    // then queried from it, and a missing one stops setup with an error.
    if (win::FAILED(created)) throw core::SetupError(win::OleErrorText(created));
    if (win::FAILED(link.object->QueryInterface(win::IID_IShellLinkA, link.shellLink.out())) ||
        win::FAILED(link.object->QueryInterface(win::IID_IPersistFile, link.persistFile.out()))) {
        throw core::SetupError("Interface not supported");
    }
}

// Open-or-create below HKEY_CURRENT_USER; a failure leaves no key (the caller then looks
// directly below HKEY_CURRENT_USER).
win::HKEY OpenOrCreateKey(const char* name) {
    win::HKEY key = nullptr;
    win::DWORD disposition = 0;
    if (win::RegCreateKeyExA(win::HKEY_CURRENT_USER, name, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                             win::KEY_ALL_ACCESS, nullptr, &key,
                             &disposition) != win::ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

// The folder text of a value below key's subkey; the empty text when there is none.
std::string ReadFolder(win::HKEY key, const char* subkeyName, const char* valueName) {
    win::HKEY opened = nullptr;
    if (win::RegOpenKeyExA(key ? key : win::HKEY_CURRENT_USER, subkeyName, 0, win::KEY_ALL_ACCESS,
                           &opened) != win::ERROR_SUCCESS) {
        return {};
    }
    // The subkey is closed on every return and throw below.
    const RegistryKey subkey(opened);
    win::DWORD type = win::REG_NONE;
    win::DWORD size = 0;
    // The first query passes no buffer and only learns the type and the byte size of the value.
    if (win::RegQueryValueExA(subkey.get(), valueName, nullptr, &type, nullptr, &size) !=
        win::ERROR_SUCCESS) {
        return {};
    }
    if (size == 0) return {};
    // Only string data is accepted; a value of any other type that has data is an error rather
    // than an empty folder.
    if (type != win::REG_SZ && type != win::REG_EXPAND_SZ) {
        throw core::SetupError(core::error_texts::ShellFolderUnknown(valueName));
    }
    std::string data(size, '\0');
    if (win::RegQueryValueExA(subkey.get(), valueName, nullptr, &type,
                              reinterpret_cast<win::BYTE*>(data.data()),
                              &size) != win::ERROR_SUCCESS) {
        throw core::SetupError(core::error_texts::ShellFolderUnknown(valueName));
    }
    // The stored size may count a terminating zero. For "C:\Desk" stored as 8 bytes, strlen gives
    // 7, so the text is cut to 7 characters.
    data.resize(std::min<size_t>(size, std::strlen(data.c_str())));
    return data;
}

std::string PlaceFolder(ShortcutPlace place, win::HKEY explorer) {
    const PlaceEntry entry = EntryOf(place);
    // With a null Explorer key, ReadFolder looks for the subkey directly below HKEY_CURRENT_USER.
    if (place != ShortcutPlace::QuickLaunch)
        return ReadFolder(explorer, entry.subkey, entry.valueName);
    const RegistryKey grpConv(OpenOrCreateKey(entry.key));
    return ReadFolder(grpConv.get(), entry.subkey, entry.valueName);
}

// ---- Names ----

// The extension (from the last "." that follows every "\" and ":") becomes ".lnk".
std::string ChangeExtensionToLnk(const std::string& name) {
    const auto last = cp936::LastDelimiter(name, ".\\:");
    if (last != std::string::npos && name[last] == '.') return name.substr(0, last) + ".lnk";
    return name + ".lnk";
}

// With no display name, the target path gives the name, for example "C:\App\setup.exe" becomes
// "setup.lnk".
std::string LinkFileName(const std::string& targetPath, const std::string& displayName) {
    return core::FileNameOf(ChangeExtensionToLnk(displayName.empty() ? targetPath : displayName));
}

// ---- The group folder ----

// Creates folder and every missing folder above it; folders made before a failure stay.
bool CreateFolderTree(std::string folder) {
    // Finds the start of the last character rather than the last byte, so a trailing byte of a
    // double-byte character is not taken for a backslash.
    const auto last = cp936::LastCharStart(folder);
    if (last != std::string::npos && folder.compare(last, std::string::npos, "\\") == 0)
        folder.erase(last);
    // Recursion stops at short roots such as "C:", at a folder that already exists, or where
    // FolderPartOf cannot shorten the path further.
    if (folder.size() < 3 || IsDirectory(folder) || core::FolderPartOf(folder) == folder)
        return true;
    // Parents are made before the child; the && skips creating this folder when a parent failed.
    return CreateFolderTree(core::FolderPartOf(folder)) && win::CreateDirectoryA(folder);
}

std::string GroupFolder(const std::string& programs, const std::string& groupName) {
    const std::string group = programs + "\\" + groupName;
    // When the group folder can be neither found nor created, the shortcut goes straight into the
    // Programs folder.
    if (IsDirectory(group) || CreateFolderTree(group)) return group;
    return programs;
}

}  // namespace

bool IsDirectory(const std::string& path) {
    const win::DWORD attributes = win::GetFileAttributesA(path);
    return attributes != win::INVALID_FILE_ATTRIBUTES &&
           (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CreateShortcut(const std::string& targetPath, ShortcutPlace place,
                    const std::string& groupName, const std::string& displayName) {
    // The references and the key are released when this scope ends, also by an error: the key
    // first, then the interfaces.
    LinkObject link;
    CreateLinkObject(link);
    link.shellLink->SetPath(targetPath.c_str());
    // Opened even for Quick Launch, which does not use it.
    const RegistryKey explorer(OpenOrCreateKey(kExplorerKey));
    const std::string linkName = LinkFileName(targetPath, displayName);
    std::string folder = PlaceFolder(place, explorer.get());
    // Only the Programs place gets a group subfolder; groupName is ignored for every other place.
    if (place == ShortcutPlace::Programs) folder = GroupFolder(folder, groupName);
    // If no folder value was found, folder is empty and the path becomes "\" followed by the link
    // name.
    const std::string linkPath = folder + "\\" + linkName;
    // Save takes a wide path, so the code page text is converted to UTF-16 first.
    link.persistFile->Save(cp936::ToUtf16(linkPath).c_str(), false);
}
