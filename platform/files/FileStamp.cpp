#include "platform/files/FileStamp.h"

#include <sys/stat.h>

#include "platform/core/SetupError.h"
#include "platform/files/PathMapping.h"

namespace files {

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    try {
        if (stat(HostPath(path).c_str(), &info) != 0) return std::nullopt;
    } catch (const core::SetupError&) {
        return std::nullopt;
    }
    return FileStamp{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace files
