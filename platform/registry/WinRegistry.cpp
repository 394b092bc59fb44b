/*
 * Implements the registry calls over the parsed user.reg: each call loads the file through
 * regfile::Load, finds keys by path and answers with the Windows error codes. Handles are heap
 * HKEY__ objects holding a key path, kept in one process-wide set, so PathOf rejects handles never
 * issued or already closed. HKEY_CURRENT_USER stands for the empty path and is never in that set.
 * Names compare with ASCII-only case folding, and a created or opened key takes the spelling its
 * existing components already have in the file.
 */
#include "platform/registry/WinRegistry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/SetupError.h"
#include "platform/core/Utf16.h"
#include "platform/registry/RegFile.h"

namespace win {

// An open key: its path below HKEY_CURRENT_USER, components separated by single backslashes.
struct HKEY__ {
    std::u16string path;
};
namespace {

using registry::regfile::Key;
using registry::regfile::UserReg;
using registry::regfile::Value;

// Only ASCII a to z is folded to upper case; every other character compares exactly, so accented
// capitals and small letters differ.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// True when name is path or lies below it.
bool IsWithin(std::u16string_view name, std::u16string_view path) {
    // The empty path is the root, which contains every name.
    if (path.empty()) return true;
    if (name.size() < path.size() || !SameName(name.substr(0, path.size()), path)) return false;
    // The boundary check keeps "Software\\Wine" from lying within "Software\\Win": the character
    // after the matched prefix must be a backslash.
    return name.size() == path.size() || name[path.size()] == u'\\';
}

// A key exists when any stored key lies at or below it, so an intermediate path such as "Software"
// counts even without a header line of its own in the file.
bool KeyExists(const UserReg& reg, std::u16string_view path) {
    return path.empty() || std::any_of(reg.keys.begin(), reg.keys.end(),
                                       [&](const Key& key) { return IsWithin(key.path, path); });
}

std::vector<std::u16string_view> Components(std::u16string_view path) {
    std::vector<std::u16string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::u16string Join(const std::vector<std::u16string_view>& components) {
    std::u16string path;
    for (const auto component : components) {
        if (!path.empty()) path += u'\\';
        path += component;
    }
    return path;
}

// path with each component that already exists spelt as the file spells it, so that a key
// opened as "MicroSoft" is written below the existing "Microsoft".
std::u16string ExistingSpelling(const UserReg& reg, std::u16string_view path) {
    // Components of the key with the longest matching prefix replace the path's own, and on a tie
    // the earlier key is kept because only a strictly longer match replaces. For example, key
    // "Software\\Microsoft" turns "SOFTWARE\\MicroSoft\\New" into "Software\\Microsoft\\New".
    std::vector<std::u16string_view> spelt = Components(path);
    size_t best = 0;
    for (const Key& key : reg.keys) {
        const auto have = Components(key.path);
        size_t common = 0;
        while (common < have.size() && common < spelt.size() &&
               SameName(have[common], spelt[common])) {
            ++common;
        }
        if (common > best) {
            std::copy_n(have.begin(), common, spelt.begin());
            best = common;
        }
    }
    return Join(spelt);
}

// ---- Handles ----

std::set<HKEY>& OpenKeys() {
    // Every handle NewHandle gives stays here until RegCloseKey erases and deletes it;
    // OpenKeyCount reports the size of this set.
    static std::set<HKEY> keys;
    return keys;
}

std::optional<std::u16string> PathOf(HKEY key) {
    // The predefined root handle is never allocated; it maps to the empty path.
    if (key == HKEY_CURRENT_USER) return std::u16string();
    if (OpenKeys().count(key) == 0) return std::nullopt;
    return key->path;
}

HKEY NewHandle(std::u16string path) {
    HKEY key = new HKEY__{std::move(path)};
    OpenKeys().insert(key);
    return key;
}

// parent joined with subKey (code page 936), empty components dropped.
std::optional<std::u16string> FullPath(const std::u16string& parent, const char* subKey) {
    std::u16string sub;
    try {
        // A null subKey counts as empty and opens the parent itself. Text that fails conversion
        // from code page 936 yields nullopt, which the callers answer with
        // ERROR_INVALID_PARAMETER.
        sub = cp936::ToUtf16(subKey ? subKey : "");
    } catch (const core::SetupError&) {
        return std::nullopt;
    }
    auto components = Components(parent);
    for (const auto component : Components(sub)) components.push_back(component);
    return Join(components);
}

std::string ValueText(const Value& value) {
    const bool text =
        value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
    // Types other than the three text types are returned byte for byte.
    if (!text) return std::string(value.data.begin(), value.data.end());
    // Text data is read as little-endian UTF-16, and halving the size drops an odd trailing byte.
    // A SetupError from the conversion to code page 936 is handled by the caller.
    std::u16string wide(value.data.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(value.data[2 * i] | value.data[2 * i + 1] << 8);
    }
    return core::Utf16ToGbk(wide);
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, const void*,
                     HKEY* result, DWORD* disposition) {
    const auto parent = PathOf(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    const auto path = FullPath(*parent, subKey);
    if (!path || !result) return ERROR_INVALID_PARAMETER;
    LONG error = ERROR_SUCCESS;
    // A missing file is treated as a new empty one, and the key is appended to what NewFile gives.
    // Any other load error is passed back unchanged.
    auto reg = registry::regfile::Load(error);
    if (!reg && error != ERROR_FILE_NOT_FOUND) return error;
    if (!reg) reg = registry::regfile::NewFile();
    // exists is computed before the append, so the disposition tells whether this call created the
    // key.
    const bool exists = KeyExists(*reg, *path);
    std::u16string spelt = ExistingSpelling(*reg, *path);
    if (!exists) {
        if (const LONG written = registry::regfile::AppendKey(*reg, spelt);
            written != ERROR_SUCCESS) {
            return written;
        }
    }
    *result = NewHandle(std::move(spelt));
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
    const auto parent = PathOf(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    const auto path = FullPath(*parent, subKey);
    if (!path || !result) return ERROR_INVALID_PARAMETER;
    LONG error = ERROR_SUCCESS;
    const auto reg = registry::regfile::Load(error);
    // Without a file only the root itself opens; a subkey then answers the load's
    // ERROR_FILE_NOT_FOUND.
    if (!reg && !(error == ERROR_FILE_NOT_FOUND && path->empty())) return error;
    if (reg && !KeyExists(*reg, *path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(reg ? ExistingSpelling(*reg, *path) : *path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    // A buffer without a size is refused; a null data pointer makes the call a size query.
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    try {
        name = cp936::ToUtf16(valueName ? valueName : "");
    } catch (const core::SetupError&) {
        // A name that cannot be converted cannot be stored in the file, so it reads as a missing
        // value.
        return ERROR_FILE_NOT_FOUND;
    }
    LONG error = ERROR_SUCCESS;
    const auto reg = registry::regfile::Load(error);
    if (!reg) return error;
    for (const Key& candidate : reg->keys) {
        // Only the exact key matches, not one below it, and the first stored key and value with
        // the name are used.
        if (!SameName(candidate.path, *path)) continue;
        for (const Value& value : candidate.values) {
            if (!SameName(value.name, name)) continue;
            std::string bytes;
            try {
                bytes = ValueText(value);
            } catch (const core::SetupError&) {
                // Too big a guess never hurts a caller that only asks for the size.
                if (data) return ERROR_NO_UNICODE_TRANSLATION;
                bytes.resize(value.data.size());
            }
            if (type) *type = value.type;
            const DWORD needed = static_cast<DWORD>(bytes.size());
            // On ERROR_MORE_DATA the type is already set and dataSize holds the size needed, while
            // the buffer is left untouched.
            if (data && *dataSize < needed) {
                *dataSize = needed;
                return ERROR_MORE_DATA;
            }
            if (data) std::memcpy(data, bytes.data(), bytes.size());
            if (dataSize) *dataSize = needed;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY key) {
    // The root handle is never allocated, so closing it succeeds and changes nothing. A second
    // close of any other handle finds it gone and answers ERROR_INVALID_HANDLE.
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    if (OpenKeys().erase(key) == 0) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

std::size_t OpenKeyCount() { return OpenKeys().size(); }

}  // namespace win
