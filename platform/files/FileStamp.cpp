/*
 * Reads a file's identity and state, or compares two files' bytes, from a Windows path. A
 * SetupError from HostPath while mapping the path to the host is treated like an unreadable file.
 */
#include "platform/files/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/SetupError.h"
#include "platform/files/HostFile.h"
#include "platform/files/PathMapping.h"

namespace files {

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    try {
        if (stat(HostPath(path).c_str(), &info) != 0) return std::nullopt;
    } catch (const core::SetupError&) {
        return std::nullopt;
    }
    // The change time is folded into one nanosecond count. For example, 5 s and 250 ns give
    // 5000000250.
    return FileStamp{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool SameBytes(const std::string& one, const std::string& other) {
    try {
        const FileDescriptor first(open(HostPath(one).c_str(), O_RDONLY | O_CLOEXEC));
        const FileDescriptor second(open(HostPath(other).c_str(), O_RDONLY | O_CLOEXEC));
        // Both files must open; SameContents then compares their sizes before any bytes.
        return first.valid() && second.valid() && SameContents(first.get(), second.get());
    } catch (const core::SetupError&) {
        return false;
    }
}

}  // namespace files
