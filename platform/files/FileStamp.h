#pragma once
// What tells one state of a file from another without reading it: the file it is (device and
// inode), its size and the time of its last change. A file replaced, rewritten, cut short or
// gone no longer has the stamp it had.

#include <cstdint>
#include <optional>
#include <string>

namespace files {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at a Windows path (code page 936), or nothing when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path);

// Whether the files at two Windows paths hold the same bytes; false when either cannot be read.
bool SameBytes(const std::string& one, const std::string& other);

}  // namespace files
