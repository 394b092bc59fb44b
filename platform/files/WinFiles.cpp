/*
 * Windows-style file calls (copy, move, delete, attributes) over host files. Each call maps its
 * Windows path through HostPath, and a path that cannot be mapped makes the call fail, as for a
 * path that cannot be reached. Copies go through CopyOpenFile and leave their errno in a
 * per-thread value that LastCopyErrorText reads. Deleting a large file with a hook renames it to a
 * hidden sibling and shrinks it in steps, calling the hook between them. The files part adds
 * durable copies, flushes, and the removal of hidden temporaries that killed runs left behind.
 */
#include "platform/files/WinFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/HostNames.h"
#include "platform/core/SetupError.h"
#include "platform/files/HostFile.h"
#include "platform/files/PathMapping.h"

namespace fs = std::filesystem;

namespace win {
namespace {

// Per thread, so a copy on one thread cannot overwrite the error that another thread is about to
// read. It is set only on failure and never cleared on success.
thread_local int lastCopyError = 0;

BOOL CopyFailed(int error) {
    lastCopyError = error;
    return false;
}

// The host path of a Windows path, or nothing when it has none (bad drive, bad text): the
// file calls then fail as Windows does for a path it cannot reach.
std::optional<fs::path> Host(const std::string& windowsPath) {
    try {
        return files::HostPath(windowsPath);
    } catch (const core::SetupError&) {
        return std::nullopt;
    }
}

std::optional<struct stat> Stat(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Windows refuses to overwrite a read-only file, a folder, or the source itself: the errno
// of the refusal, or 0.
int ReplaceRefusal(const struct stat& source, const fs::path& target) {
    // stat follows links, so a link that points at the source counts as the source itself and
    // gives EINVAL.
    const auto existing = Stat(target);
    if (!existing) return 0;
    if (S_ISDIR(existing->st_mode)) return EISDIR;
    if (IsReadOnly(*existing)) return EACCES;
    const bool same = existing->st_dev == source.st_dev && existing->st_ino == source.st_ino;
    return same ? EINVAL : 0;
}

}  // namespace

BOOL CreateDirectoryA(const std::string& path) {
    const auto host = Host(path);
    // The umask trims 0777. An existing path makes mkdir fail, so the call then returns false.
    return host && mkdir(host->c_str(), 0777) == 0;
}

namespace {

BOOL Copy(const std::string& existing, const std::string& target, BOOL failIfExists, bool durable,
          const core::ChunkHook& hook) {
    const auto from = Host(existing);
    const auto to = Host(target);
    // ENOENT when either side has no host path.
    if (!from || !to) return CopyFailed(ENOENT);
    const files::FileDescriptor source(open(from->c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) return CopyFailed(errno);
    struct stat info {};
    if (fstat(source.get(), &info) != 0) return CopyFailed(errno);
    // Anything that is not a regular file is reported as EISDIR, whether or not it is a folder.
    if (!S_ISREG(info.st_mode)) return CopyFailed(EISDIR);
    // With failIfExists, any existing target fails, even a folder. The refusal checks below apply
    // only when replacing.
    if (failIfExists && Stat(*to)) return CopyFailed(EEXIST);
    if (const int refusal = failIfExists ? 0 : ReplaceRefusal(info, *to)) {
        return CopyFailed(refusal);
    }
    // Replacing is allowed exactly when failIfExists is not set.
    if (const int error = files::CopyOpenFile(source.get(), *to, !failIfExists, durable, hook)) {
        return CopyFailed(error);
    }
    return true;
}

}  // namespace

BOOL CopyFileA(const std::string& existing, const std::string& target, BOOL failIfExists,
               const core::ChunkHook& hook) {
    return Copy(existing, target, failIfExists, false, hook);
}

std::string LastCopyErrorText() { return core::ErrnoText(lastCopyError); }

BOOL SetFileAttributesA(const std::string& path, DWORD attributes) {
    const auto host = Host(path);
    if (!host) return false;
    const auto info = Stat(*host);
    if (!info) return false;
    if (S_ISDIR(info->st_mode)) return true;  // Windows ignores the read-only mark on folders
    // 07777 keeps the permission and special bits and drops the file type, which chmod does not
    // take.
    mode_t mode = info->st_mode & 07777;
    // Marking read-only clears every write bit, but unmarking restores only the owner's, so group
    // and other write bits stay off.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return chmod(host->c_str(), mode) == 0;
}

namespace {

// About 5 ms of the kernel's work freeing blocks on this kind of machine.
constexpr off_t kShrinkStep = off_t{64} << 20;

// The file is already gone under its own name; whatever fails here only leaves the blocks
// to the final unlink.
void ShrinkAndUnlink(const std::filesystem::path& hidden, off_t size, const core::ChunkHook& hook) {
    // The first truncate already removes one step. For example, 200 MiB shrinks to 136, 72 and
    // then 8 MiB, and the unlink frees the last 8.
    for (size -= kShrinkStep; size > 0; size -= kShrinkStep) {
        // A failed truncate ends the shrinking, but the unlink still runs.
        if (truncate(hidden.c_str(), size) != 0) break;
        hook();
    }
    unlink(hidden.c_str());
}

}  // namespace

BOOL DeleteFileA(const std::string& path, const core::ChunkHook& hook) {
    const auto host = Host(path);
    if (!host) return false;
    struct stat info {};
    if (lstat(host->c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    // Links are exempt: unlink removes the link itself, never its target, whatever the target's
    // mode is.
    if (!S_ISLNK(info.st_mode) && IsReadOnly(info)) return false;  // as Windows: access denied
    // The stepwise path is taken only with a hook and a regular file larger than one step;
    // anything else is a single unlink.
    if (!hook || !S_ISREG(info.st_mode) || info.st_size <= kShrinkStep) {
        return unlink(host->c_str()) == 0;
    }
    const std::filesystem::path hidden = files::DeletingSibling(*host);
    // RENAME_NOREPLACE leaves an existing .deleting file untouched. Any failure of the rename
    // falls back to a plain unlink of the original.
    if (renameat2(AT_FDCWD, host->c_str(), AT_FDCWD, hidden.c_str(), RENAME_NOREPLACE) != 0) {
        return unlink(host->c_str()) == 0;
    }
    // True from here on: the name is already gone, whatever the shrink does.
    ShrinkAndUnlink(hidden, info.st_size, hook);
    return true;
}

BOOL MoveFileA(const std::string& existing, const std::string& target) {
    const auto from = Host(existing);
    const auto to = Host(target);
    if (!from || !to) return false;
    // No replace: an existing target makes the move fail.
    const int error = files::RenameFile(*from, *to, false);
    if (error == 0) return true;
    struct stat info {};
    if (error == EPERM && lstat(from->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A file system without the no-replace rename cannot link a folder: test, then rename.
        return lstat(to->c_str(), &info) != 0 && files::RenameFile(*from, *to, true) == 0;
    }
    // Between drives on different disks Windows moves a file by copying it.
    if (error != EXDEV || !CopyFileA(existing, target, true)) return false;
    // The source goes only after the copy has succeeded. If this unlink fails, both files remain
    // and the call returns false.
    return unlink(from->c_str()) == 0;
}

DWORD GetFileAttributesA(const std::string& path) {
    const auto host = Host(path);
    if (!host) return INVALID_FILE_ATTRIBUTES;
    const auto info = Stat(*host);
    if (!info) return INVALID_FILE_ATTRIBUTES;
    // A folder reports the directory attribute alone, never read-only alongside it.
    if (S_ISDIR(info->st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return IsReadOnly(*info) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

bool FileExists(const std::string& path) {
    const auto host = Host(path);
    if (!host) return false;
    const auto info = Stat(*host);
    // Folders count as absent, and so does a broken link, since stat follows links.
    return info && !S_ISDIR(info->st_mode);
}

std::string GetSystemDirectoryA() { return files::kSystemDirectory; }

std::string GetModuleFileNameA() {
    std::error_code error;
    // /proc/self/exe is the kernel's link to the running program's own file.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw core::SetupError(core::error_texts::Unexpected(
            "Cannot read the program's own path: " + core::ErrnoText(error.value())));
    // WindowsPath raises when a name cannot be written in code page 936 or holds a "\".
    return files::WindowsPath(self);
}

// With SIGXFSZ ignored, a write past the file size limit fails with EFBIG instead of ending the
// process, so this belongs before any writes.
void PrepareFileCalls() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace win

namespace files {

bool CopyFileToDisk(const std::string& existing, const std::string& target,
                    const core::ChunkHook& hook) {
    // Always replacing, and durable: the bytes and then the name are on the disk when it returns
    // true.
    return win::Copy(existing, target, false, true, hook);
}

bool FlushFileToDisk(const std::string& path) {
    const auto host = win::Host(path);
    if (!host) return false;
    const FileDescriptor file(open(host->c_str(), O_RDONLY | O_CLOEXEC));
    // A failure to open or to flush both give false.
    return file.valid() && FlushFile(file.get(), *host) == 0;
}

bool FlushFolderToDisk(const std::string& folder) {
    const auto host = win::Host(folder);
    return host && FlushFolder(*host) == 0;
}

void RemoveLeftTemporaries(const std::string& folder,
                           const std::function<bool(const std::string& name)>& ours) {
    const auto host = win::Host(folder);
    if (!host) return;
    std::error_code error;
    for (fs::directory_iterator entry(*host, error), end; !error && entry != end;
         entry.increment(error)) {
        // Empty for a name that is no hidden sibling of either kind.
        const std::string stands = NameBehindHiddenSibling(entry->path().filename().string());
        if (stands.empty()) continue;
        std::string name;
        try {
            name = cp936::FromUtf8(stands);
        } catch (const core::SetupError&) {
            continue;  // not a name this program writes
        }
        struct stat info {};
        // Only regular files are removed, never links or folders, and only those whose code page
        // 936 name the caller's ours accepts.
        if (lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && ours(name)) {
            unlink(entry->path().c_str());
        }
    }
}

}  // namespace files
