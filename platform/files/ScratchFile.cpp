/*
 * Makes an empty file in the system's temporary folder with mkostemp, appends to it through
 * WriteAll, and unlinks it by the recorded name when the object goes. Every failure becomes a
 * SetupError naming the folder.
 */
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
    // mkostemp replaces the six X's inside pattern itself, so pattern holds the real name
    // afterwards. O_CLOEXEC keeps the descriptor out of programs this process executes.
    FileDescriptor file(mkostemp(pattern.data(), O_CLOEXEC));
    if (!file.valid()) {
        throw core::SetupError(core::error_texts::TemporaryFileFailed(core::HostNameText(folder),
                                                                      core::ErrnoText(errno)));
    }
    path = pattern;
    return file;
}

// TMPDIR, else /tmp; one that is no folder is said so by its name.
fs::path TemporaryFolder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error) {
        const char* named = std::getenv("TMPDIR");
        // The message names TMPDIR's value, or /tmp when TMPDIR is unset or empty.
        throw core::SetupError(core::error_texts::TemporaryFileFailed(
            core::HostNameText(named && *named ? named : "/tmp"), core::ErrnoText(error.value())));
    }
    return folder;
}

}  // namespace

// path_ is declared before file_, so it is already constructed when MakeIn writes the name into
// it.
ScratchFile::ScratchFile() : file_(MakeIn(TemporaryFolder(), path_)) {}

ScratchFile::~ScratchFile() { ::unlink(path_.c_str()); }

void ScratchFile::Write(const char* data, std::size_t length) {
    if (const int error = WriteAll(file_.get(), data, length)) {
        throw core::SetupError(core::error_texts::TemporaryFileFailed(
            core::HostNameText(path_.parent_path()), core::ErrnoText(error)));
    }
}

}  // namespace files
