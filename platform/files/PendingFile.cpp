#include "platform/files/PendingFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/HostNames.h"
#include "platform/core/SetupError.h"
#include "platform/core/WinPath.h"
#include "platform/files/PathMapping.h"

namespace files {
namespace {

// A destination on a drive that does not exist cannot be created either.
std::filesystem::path HostDestination(const std::string& destination) {
    try {
        return HostPath(destination);
    } catch (const core::SetupError&) {
        throw core::SetupError(core::error_texts::FileNotCreated(destination, {}));
    }
}

// Windows refuses to create a file over a folder or a read-only file; a symbolic link is no
// obstacle, since the new file replaces the link itself.
HiddenSibling MakeHidden(const std::string& destination) {
    const std::filesystem::path host = HostDestination(destination);
    struct stat info {};
    if (lstat(host.c_str(), &info) == 0 &&
        (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0))) {
        throw core::SetupError(core::error_texts::FileNotCreated(destination, {}));
    }
    // A run killed while it made this file left its hidden temporary.
    RemoveHiddenSiblings(host);
    HiddenSibling file(host);
    if (file.fd() < 0) {
        throw core::SetupError(
            core::error_texts::FileNotCreated(destination, core::ErrnoText(file.error())));
    }
    return file;
}

}  // namespace

PendingFile::PendingFile(std::string destination)
    : destination_(std::move(destination)),
      file_(MakeHidden(destination_)),
      writeBack_(file_.fd()) {
    // The bytes of a payload record are the file's; a umask decides the rest, as for every
    // file the program creates.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file_.fd(), 0666 & ~mask);
}

std::string PendingFile::TemporaryPath() const {
    return core::FolderPartOf(destination_) +
           cp936::FromUtf8(std::filesystem::path(file_.path()).filename().string());
}

void PendingFile::Write(const char* data, std::size_t length) {
    if (const int error = WriteAll(file_.fd(), data, length)) Fail(error);
    written_ += static_cast<off_t>(length);
    writeBack_.Grown(written_);
}

void PendingFile::Complete() { writeBack_.Finish(); }

void PendingFile::Place(const core::ChunkHook& hook) {
    if (const int error = file_.Place(true, true, hook)) Fail(error);
}

void PendingFile::Fail(int error) const {
    if (error == ENOSPC || error == EDQUOT) {
        throw core::SetupError(core::error_texts::FileDiskFull(destination_));
    }
    throw core::SetupError(core::error_texts::FileNotWritten(destination_, core::ErrnoText(error)));
}

}  // namespace files
