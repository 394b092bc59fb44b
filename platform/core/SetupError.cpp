/*
 * Stores a SetupError's message and fills a message pattern's "%s".
 */
#include "platform/core/SetupError.h"

namespace core {

SetupError::SetupError(std::string message) : message_(std::move(message)) {}

std::string FormatMessage(std::string_view pattern, std::string_view argument) {
    std::string result(pattern);
    const auto at = result.find("%s");
    // Only the first "%s" is replaced. A pattern without one is returned unchanged.
    if (at != std::string::npos) result.replace(at, 2, argument);
    return result;
}

}  // namespace core
