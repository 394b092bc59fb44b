#pragma once
// The pieces of a Windows path in code page 936, cut at whole characters: a trail byte can be
// 0x5C, the byte of "\" (誠 is D5 5C), so no path is ever cut or searched byte by byte.

#include <string>
#include <string_view>

namespace core {

// The folder that holds path: the text before its last "\" ("D:\Setup" of
// "D:\Setup\Setup.exe", "D:" of "D:\Setup.exe"); "" when there is none.
std::string FolderOf(std::string_view path);
// The folder above folder: "C:\a" of "C:\a\b", "C:\" of "C:\a"; "" for a drive's root.
std::string ParentFolder(std::string_view folder);
// The name after the last "\" or ":" ("Setup.exe" of "D:\Setup\Setup.exe" and of
// "D:Setup.exe"); the whole text when there is neither.
std::string FileNameOf(std::string_view path);
// The text up to and including its last "\" or ":"; "" when there is neither.
std::string FolderPartOf(std::string_view path);
// Whether the last character is "\" (a trail byte 0x5C is none).
bool EndsWithBackslash(std::string_view path);

}  // namespace core
