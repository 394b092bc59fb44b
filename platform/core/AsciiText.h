#pragma once
// ASCII case and hexadecimal digits, byte by byte. The names, keywords and digests they serve
// are ASCII; a byte above 0x7F (part of a code page 936 or UTF-8 character) only ever equals
// itself, whatever the locale, which std::tolower would not promise.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }
constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c & ~0x20) : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Where what first stands in text, ignoring ASCII case; npos when it does not.
constexpr std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view what) {
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        if (EqualsIgnoringAsciiCase(text.substr(i, what.size()), what)) return i;
    }
    return std::string_view::npos;
}

// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool IsHexDigit(char c) { return HexValue(c) >= 0; }

// Each byte as two lower-case hexadecimal digits.
inline std::string HexDigits(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace core
