/*
 * Splits code page 936 Windows paths through cp936::LastDelimiter, which matches only whole
 * characters, so a trail byte 0x5C is never taken for a separator.
 */
#include "platform/core/WinPath.h"

#include "platform/core/CodePage.h"

namespace core {

std::string FolderOf(std::string_view path) {
    const auto at = cp936::LastDelimiter(path, "\\");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

std::string ParentFolder(std::string_view folder) {
    const auto at = cp936::LastDelimiter(folder, "\\");
    // Returns "" both for no separator and for a trailing one: "C:\" and "C:\a\" both give "".
    if (at == std::string_view::npos || at + 1 == folder.size()) return {};
    const std::string parent(folder.substr(0, at));
    // A parent without a backslash is a drive, so "C:" becomes "C:\", the root of that drive.
    return cp936::LastDelimiter(parent, "\\") == std::string::npos ? parent + "\\" : parent;
}

std::string FileNameOf(std::string_view path) {
    // Also cuts at ":", so a drive-relative "D:Setup.exe" gives "Setup.exe".
    const auto at = cp936::LastDelimiter(path, "\\:");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string FolderPartOf(std::string_view path) {
    const auto at = cp936::LastDelimiter(path, "\\:");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

bool EndsWithBackslash(std::string_view path) {
    return !path.empty() && cp936::LastDelimiter(path, "\\") == path.size() - 1;
}

}  // namespace core
