#pragma once
// Every text an error box can show a person, in code page 936: what happened, the file or
// folder as the person knows it (the Windows path they chose, the payload by the folder they
// ran the setup from), and what to do next. The system's or the engine's own text (detail)
// follows the fact in brackets, for whoever helps them; an empty detail leaves no brackets.
//
// The error box appends "." to a text whose last character sorts after "." (every Chinese
// character does): each text's last sentence therefore carries no full stop of its own, and
// the box's "." closes it, where "。" would show as "。.".
//
// Paths are code page 936 text; a name that cannot be shown is never empty: callers pass
// the path as far as it can be written.

#include <string>
#include <string_view>

namespace core::error_texts {

// ---- The install folder ----

// The install sequence cannot make the install folder (a file of that name, no permission).
std::string InstallFolderNotCreated(std::string_view folder);
// The same, because a folder above it (missing) does not exist: its drive lacks it.
std::string InstallFolderUnreachable(std::string_view folder, std::string_view missing);
// The folder lock: another setup is installing into the same folder.
std::string InstallFolderBusy(std::string_view folder);

// ---- The payload Setup.data, named by the folder the setup runs from ----

// The file a payload record carries, by its place in UID order (1..6): "主程序 Korvane.exe".
std::string CarriedFileName(int position);
// The payload is not in the folder.
std::string PayloadMissing(std::string_view setupFolder);
// The payload cannot be opened as a database: unreadable, another kind of file.
std::string PayloadUnreadable(std::string_view setupFolder);
// The payload is no database of this setup (another file, no records table, a column
// missing).
std::string PayloadNotSetupData(std::string_view setupFolder);
// The payload holds fewer records than the six an installation delivers.
std::string PayloadIncomplete(std::string_view setupFolder, int files);
// A record cannot be read, carries a malformed digest, does not match it, or (the system
// database) lacks what the installation writes: named by the file it carries.
std::string PayloadFileDamaged(std::string_view setupFolder, int position);
// A record found damaged while it was written out (it changed after the check): the file
// was not written.
std::string PayloadFileNotWritten(int position);

// ---- Database files (the engine adapter) ----

// The file is missing, not a file, or the engine cannot open it.
std::string DatabaseNotOpened(std::string_view file, std::string_view detail);
// The file is another program's database (a Jet/Access file) or no database at all.
std::string DatabaseOfOtherKind(std::string_view file);
// The engine finds the file damaged.
std::string DatabaseDamaged(std::string_view file, std::string_view detail);
// Reading fails (an I/O error, say).
std::string DatabaseNotRead(std::string_view file, std::string_view detail);
// Writing fails (read-only file or folder, an I/O error).
std::string DatabaseNotWritten(std::string_view file, std::string_view detail);
// The disk holding the file is full.
std::string DatabaseDiskFull(std::string_view file);
// Another program holds the engine's lock on the file.
std::string DatabaseInUse(std::string_view file);

// ---- Files ----

// A file cannot be created (a folder or a read-only file in its place, no permission).
std::string FileNotCreated(std::string_view file, std::string_view detail);
// Writing a file fails; a full disk has its own text.
std::string FileNotWritten(std::string_view file, std::string_view detail);
std::string FileDiskFull(std::string_view file);
// A copy fails (disk full, file-size limit, a folder in the way, a read-only target).
std::string FileNotCopied(std::string_view from, std::string_view to, std::string_view detail);
// A rename fails.
std::string FileNotRenamed(std::string_view from, std::string_view to);
// A file that must go cannot be deleted.
std::string FileNotDeleted(std::string_view file, std::string_view detail);
// A temporary file in the system's temporary folder cannot be made or written.
std::string TemporaryFileFailed(std::string_view folder, std::string_view detail);

// ---- The registry ----

// The registry's Shell Folders key lacks the named folder (Desktop, Programs, ...), or holds
// it as another type than text.
std::string ShellFolderUnknown(std::string_view valueName);

// ---- The prefix (host paths: the person names it by its Linux path) ----

// Neither WINEPREFIX nor a home folder says where the prefix is.
std::string HomeFolderUnknown();
// The prefix path holds a file, not a folder.
std::string PrefixNotFolder(std::string_view prefix);
// A folder, drive link or user.reg of a new prefix cannot be made.
std::string PrefixNotCreated(std::string_view path, std::string_view detail);

// ---- Paths ----

// The path's drive is missing from the prefix (a host path), or its link points nowhere.
std::string DriveMissing(std::string_view prefix, std::string_view drive, std::string_view path);
// A network path, or one that is not a full path.
std::string PathUnusable(std::string_view path);
// A folder whose name a Windows path cannot hold (a character code page 936 lacks, or a "\"
// in a name), shown with "?" for each such character: the folder the setup runs from.
std::string FolderNameUnusable(std::string_view shownPath);

// ---- Anything else ----

// A failure that is no fault above (out of memory, a library's own error): its own text,
// when it has one, in the brackets.
std::string Unexpected(std::string_view detail);

}  // namespace core::error_texts
