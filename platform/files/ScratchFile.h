#pragma once
// A file of the program's own in the system's temporary folder, for bytes that must be read
// back as a file (a database to open): made empty, written in pieces, removed when it goes.

#include <cstddef>
#include <filesystem>

#include "platform/files/HostFile.h"

namespace files {

class ScratchFile {
public:
    // SetupError naming the folder when no file can be made there.
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Appends the bytes; SetupError naming its folder when they cannot all be written.
    void Write(const char* data, std::size_t length);
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    FileDescriptor file_;
};

}  // namespace files
