#include "platform/files/ScratchFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/core/ErrorTexts.h"
#include "platform/core/HostNames.h"
#include "platform/core/SetupError.h"

namespace files {
namespace {

namespace fs = std::filesystem;

// mkstemp's descriptor, with the name it filled in.
FileDescriptor MakeIn(const fs::path& folder, fs::path& path) {
    std::string pattern = (folder / "korvane-scratch-XXXXXX").string();
    FileDescriptor file(mkostemp(pattern.data(), O_CLOEXEC));
    if (!file.valid()) {
        throw core::SetupError(core::error_texts::TemporaryFileFailed(core::HostNameText(folder),
                                                                      core::ErrnoText(errno)));
    }
    path = pattern;
    return file;
}

}  // namespace

ScratchFile::ScratchFile() : file_(MakeIn(fs::temp_directory_path(), path_)) {}

ScratchFile::~ScratchFile() { ::unlink(path_.c_str()); }

void ScratchFile::Write(const char* data, std::size_t length) {
    if (const int error = WriteAll(file_.get(), data, length)) {
        throw core::SetupError(core::error_texts::TemporaryFileFailed(
            core::HostNameText(path_.parent_path()), core::ErrnoText(error)));
    }
}

}  // namespace files
