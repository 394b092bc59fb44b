/*
 * Reads one text value of the Shell Folders key through the registry calls of WinRegistry.h. A
 * first query asks only for the type and size, and a second query fills a buffer of that size. The
 * key is closed on every path after a successful open.
 */
#include "platform/registry/ShellFolders.h"

#include "platform/registry/WinRegistry.h"

namespace registry {

namespace {

constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

std::string RegisteredShellFolder(const char* valueName) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, kShellFoldersKey, 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS) {
        return {};
    }
    std::string folder;
    win::DWORD type = win::REG_NONE;
    win::DWORD size = 0;
    if (win::RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) ==
            win::ERROR_SUCCESS &&
        (type == win::REG_SZ || type == win::REG_EXPAND_SZ) && size > 0) {
        std::string data(size, '\0');
        if (win::RegQueryValueExA(key, valueName, nullptr, &type,
                                  reinterpret_cast<win::BYTE*>(data.data()),
                                  &size) == win::ERROR_SUCCESS) {
            // Assigning from c_str stops at the first NUL, so the terminating NUL and anything
            // stored after it are dropped.
            folder = data.c_str();
        }
    }
    win::RegCloseKey(key);
    return folder;
}

}  // namespace registry
