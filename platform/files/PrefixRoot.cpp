/*
 * Returns a non-empty WINEPREFIX, else the home folder's .wine, read anew at each call.
 */
#include "platform/files/PrefixRoot.h"

#include <cstdlib>

#include "platform/files/XdgDirs.h"

namespace files {

std::filesystem::path PrefixRoot() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
    return HomeDir() / ".wine";
}

}  // namespace files
