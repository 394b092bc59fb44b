/*
 * Converts UTF-16 to code page 936 by first encoding each code point as UTF-8, joining surrogate
 * pairs on the way, and then handing the whole UTF-8 text to the code-page converter. The
 * converter raises SetupError for characters it cannot write.
 */
#include "platform/core/Utf16.h"

#include "platform/core/CodePage.h"
#include "platform/core/SetupError.h"

namespace core {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Utf16ToGbk(std::u16string_view text) {
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate that is the last unit, or is followed by anything but a low surrogate,
        // falls through to the unpaired case.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
            // AppendUtf8 writes as F0 9F 98 80. ++i consumes the low half.
            AppendUtf8(utf8, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                 (static_cast<char32_t>(text[++i]) - 0xDC00));
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // i counts UTF-16 code units, not characters, so the reported position is a unit
            // index.
            throw SetupError("Text holds an unpaired surrogate at character " + std::to_string(i));
        } else {
            AppendUtf8(utf8, c);
        }
    }
    return cp936::FromUtf8(utf8);
}

}  // namespace core
