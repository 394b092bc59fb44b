/*
 * Loads the prefix's user.reg and appends keys to it. Load reads the whole file, Lines splits it,
 * and Parse checks the signature line and builds keys from "[path]" lines and values from quoted
 * or "@" lines through ParseValue and ParseData. The text as read is kept in UserReg, so AppendKey
 * can write it back with only a new key header added, in one ReplaceFile call whose errno becomes
 * a Windows error code.
 */
#include "platform/registry/RegFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files/AtomicFile.h"
#include "platform/files/PrefixRoot.h"
#include "platform/registry/RegText.h"

namespace fs = std::filesystem;

namespace registry::regfile {
namespace {

// Low byte first, so u'A' (0x41) becomes 41 00.
void AppendUtf16(std::vector<win::BYTE>& data, std::u16string_view text) {
    for (const char16_t c : text) {
        data.push_back(static_cast<win::BYTE>(c & 0xFF));
        data.push_back(static_cast<win::BYTE>(c >> 8));
    }
}

// Accepts pairs of hex digits separated by commas, with blanks around them; a trailing comma and
// empty text are accepted. "41, 00," gives 0x41 0x00, while "4" or "41 00" fails.
bool ParseHexBytes(std::string_view text, std::vector<win::BYTE>& data) {
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        if (pos + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])) ||
            !std::isxdigit(static_cast<unsigned char>(text[pos + 1]))) {
            return false;
        }
        data.push_back(
            static_cast<win::BYTE>(std::stoi(std::string(text.substr(pos, 2)), nullptr, 16)));
        pos += 2;
        skipBlanks();
        if (pos < text.size() && text[pos] != ',') return false;
        ++pos;
        skipBlanks();
    }
    return true;
}

// pos is the opening quote; Unescape leaves pos on the closing quote, after which only blanks may
// follow. "ab" becomes 61 00 62 00 00 00, the last two bytes being the NUL.
bool ParseQuoted(std::string_view text, size_t pos, std::vector<win::BYTE>& data) {
    const auto string = regtext::Unescape(text, ++pos, '"');
    if (!string || text.find_first_not_of(" \t", pos + 1) != std::string_view::npos) return false;
    AppendUtf16(data, *string);
    AppendUtf16(data, std::u16string(1, u'\0'));
    return true;
}

// Reads "type(n):" (or "type:" for the default n) at the start of text.
std::optional<win::DWORD> TypePrefix(std::string_view& text, std::string_view word,
                                     win::DWORD plain) {
    if (text.substr(0, word.size()) != word) return std::nullopt;
    text.remove_prefix(word.size());
    if (!text.empty() && text[0] == ':') {
        text.remove_prefix(1);
        return plain;
    }
    unsigned type = 0;
    int consumed = 0;
    const std::string rest(text.substr(0, 16));
    // %n is stored only when the closing ":" matched, so "(2)" without it still reads a type but
    // leaves consumed at 0 and fails.
    if (std::sscanf(rest.c_str(), "(%x):%n", &type, &consumed) != 1 || consumed == 0)
        return std::nullopt;
    text.remove_prefix(static_cast<size_t>(consumed));
    return type;
}

// The data after "=": "text", str(n):"text", dword:xxxxxxxx, hex:.. or hex(n):..
bool ParseData(std::string_view text, Value& value) {
    // A bare quote and "str:" give REG_SZ; "str(2):" gives REG_EXPAND_SZ, the number in the
    // brackets taken as written.
    if (!text.empty() && text[0] == '"') {
        value.type = win::REG_SZ;
        return ParseQuoted(text, 0, value.data);
    }
    if (const auto type = TypePrefix(text, "str", win::REG_SZ)) {
        value.type = *type;
        return !text.empty() && text[0] == '"' && ParseQuoted(text, 0, value.data);
    }
    if (text.substr(0, 6) == "dword:") {
        const std::string digits(text.substr(6));
        // Exactly eight hex digits. The number is stored as four bytes, least significant first,
        // so dword:00000102 gives 02 01 00 00.
        if (digits.size() != 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return false;
        }
        const auto number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        value.type = win::REG_DWORD;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<win::BYTE>(number >> shift));
        return true;
    }
    if (const auto type = TypePrefix(text, "hex", win::REG_BINARY)) {
        value.type = *type;
        return ParseHexBytes(text, value.data);
    }
    return false;
}

// A value line, with its continuation lines already joined: "name"=data or @=data.
bool ParseValue(std::string_view line, Value& value) {
    size_t pos = 0;
    // Parse passes only lines that start with a quote or "@", so line is never empty here. For a
    // quoted name, Unescape stops on the closing quote and the ++pos after it reaches the "=". The
    // "@" form leaves name empty.
    if (line[0] == '"') {
        const auto name = regtext::Unescape(line, ++pos, '"');
        if (!name) return false;
        value.name = *name;
        ++pos;
    } else {
        pos = 1;  // "@", the default value
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    return ParseData(line.substr(pos + 1), value);
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        // find returns npos for a last line without a newline, and min turns that into the text's
        // end. A final newline adds no empty line, because start then equals the size.
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The keys of the file; nullopt when any line is not what Wine writes.
std::optional<std::vector<Key>> Parse(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    // The first line must be exactly the signature; otherwise the whole file is refused.
    if (lines.empty() || lines[0] != regtext::kFileSignature) return std::nullopt;
    std::vector<Key> keys;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t pos = 1;
            auto path = regtext::Unescape(line, pos, ']');
            if (!path) return std::nullopt;
            // Only the escaped path up to "]" is kept. The timestamp after it is ignored, and the
            // "#time" line below is skipped as a comment.
            keys.push_back(Key{std::move(*path), {}});
        } else if ((line[0] == '"' || line[0] == '@') && !keys.empty()) {
            std::string joined(line);
            // Long hex data goes on over the next lines, each one ending in "\".
            while (joined.back() == '\\' && i + 1 < lines.size()) {
                joined.pop_back();
                // The backslash is dropped and the next line appended as it is, blanks included;
                // ParseHexBytes skips those blanks.
                joined += lines[++i];
            }
            Value value;
            if (!ParseValue(joined, value)) return std::nullopt;
            keys.back().values.push_back(std::move(value));
        } else {
            return std::nullopt;
        }
    }
    return keys;
}

fs::path UserRegPath() { return files::PrefixRoot() / "user.reg"; }

// EACCES, EPERM and EROFS become ERROR_ACCESS_DENIED; any other errno, such as one for a full
// disk, becomes ERROR_CANTWRITE.
win::LONG ErrorOfWrite(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? win::ERROR_ACCESS_DENIED
                                                               : win::ERROR_CANTWRITE;
}

// The new text replaces the file in one rename; the file keeps its permissions.
win::LONG StoreText(const std::string& text) {
    const int error = files::ReplaceFile(UserRegPath(), text, 0644, true);
    return error == 0 ? win::ERROR_SUCCESS : ErrorOfWrite(error);
}

}  // namespace

std::optional<UserReg> Load(win::LONG& error) {
    int failure = 0;
    auto text = files::ReadWholeFile(UserRegPath(), failure);
    if (!text) {
        // Only a missing file counts as not found; every other read failure is reported as denied.
        error = failure == ENOENT ? win::ERROR_FILE_NOT_FOUND : win::ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    auto keys = Parse(*text);
    if (!keys) {
        error = win::ERROR_BADDB;
        return std::nullopt;
    }
    error = win::ERROR_SUCCESS;
    return UserReg{std::move(*text), std::move(*keys)};
}

UserReg NewFile() { return UserReg{regtext::FileHeader(), {}}; }

win::LONG AppendKey(const UserReg& reg, std::u16string_view path) {
    // reg itself is left unchanged: neither its text nor its keys gain the new key.
    std::string text = reg.text;
    // A last line without its newline is ended first, so the blank line and the header start on
    // lines of their own.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += '\n';
    text += regtext::KeyHeader(path);
    return StoreText(text);
}

}  // namespace registry::regfile
