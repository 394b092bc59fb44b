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
// Paths are code page 936 text; the details are the system's and the engine's words (ASCII).
// Each entry says which fault raises it, and where.

#include <string>
#include <string_view>

namespace core::error_texts {

// ---- The install folder ----

// The install sequence's folder step cannot make the install folder (a file of that name,
// no permission).
std::string InstallFolderNotCreated(std::string_view folder);
// The same, because a folder above it (missing) does not exist.
std::string InstallFolderUnreachable(std::string_view folder, std::string_view missing);
// The folder lock (files::FolderLock): another setup is installing into the same folder.
std::string InstallFolderBusy(std::string_view folder);

// ---- The payload Setup.data, named by the folder the setup runs from ----

// The file a payload record carries, by its place in UID order (1..6): "主程序 Korvane.exe".
std::string CarriedFileName(int position);
// The payload check (install, before the payload copy): Setup.data is not in the folder.
std::string PayloadMissing(std::string_view setupFolder);
// The payload check: Setup.data is there but cannot be opened as a database (unreadable,
// a folder, another kind of file).
std::string PayloadUnreadable(std::string_view setupFolder);
// The payload check: a database without the records table or its columns.
std::string PayloadNotSetupData(std::string_view setupFolder);
// The payload check, or the extraction's records query: fewer records than the six an
// installation delivers.
std::string PayloadIncomplete(std::string_view setupFolder, int files);
// The payload's extraction, which is its proof: a record cannot be read, carries a malformed
// digest or does not match it, or (the system database) lacks what the installation writes:
// named by the file it carries; no file of the run takes its name.
std::string PayloadFileDamaged(std::string_view setupFolder, int position);
// Opening the payload: its header says its last changes may lie in a log beside it (WAL),
// which a reading of the file in place never sees.
std::string PayloadInLogMode(std::string_view payload);
// The extraction, before the files take their names: Setup.data changed, or went, while the
// installation read it (a stick pulled out, a copy still running).
std::string PayloadChanged(std::string_view payload);

// ---- Database files (the engine adapter, for a connection on a Data Source) ----

// Opening: the file is missing, or the engine cannot open it.
std::string DatabaseNotOpened(std::string_view file, std::string_view detail);
// Opening: the file is another program's database (a Jet/Access file), no database at all
// or a folder; querying: it lacks a table or column the installer reads.
std::string DatabaseOfOtherKind(std::string_view file);
// The engine finds the file damaged (or not a database past its header); a stored text code
// page 936 cannot write.
std::string DatabaseDamaged(std::string_view file, std::string_view detail);
// Reading a query or a value fails (an I/O error, say).
std::string DatabaseNotRead(std::string_view file, std::string_view detail);
// Posting a record or settling a journal fails (read-only file or folder, an I/O error).
std::string DatabaseNotWritten(std::string_view file, std::string_view detail);
// The engine reports the disk holding the file full.
std::string DatabaseDiskFull(std::string_view file);
// Another program (the application itself, say) holds the engine's lock on the file: the
// installation's lock on the person's database (database::DatabaseLock) or any write.
std::string DatabaseInUse(std::string_view file);
// The installation's lock on the person's database cannot be taken for another reason (a
// read-only file or folder).
std::string DatabaseNotLocked(std::string_view file, std::string_view detail);
// The company details or the log row cannot be written into the new system database while
// it waits under its hidden name (a full disk, most likely); the person's database is still
// in place.
std::string SystemDatabaseNotWritten(std::string_view file, std::string_view detail);

// ---- Files ----

// A file written from the payload (files::PendingFile) cannot be created: a folder or a
// read-only file in its place, a missing folder or drive, no permission.
std::string FileNotCreated(std::string_view file, std::string_view detail);
// Writing or placing that file fails; a full disk (or quota) has its own text.
std::string FileNotWritten(std::string_view file, std::string_view detail);
std::string FileDiskFull(std::string_view file);
// The payload copy or the copy of the earlier system database fails (disk full, file-size
// limit, a folder in the way, a read-only target).
std::string FileNotCopied(std::string_view from, std::string_view to, std::string_view detail);
// Renaming the earlier .old copy to its dated name, or the new system database into place,
// fails.
std::string FileNotRenamed(std::string_view from, std::string_view to);
// The payload copy, or a journal beside a database, cannot be deleted.
std::string FileNotDeleted(std::string_view file, std::string_view detail);
// The payload check's scratch file (files::ScratchFile) cannot be made or written in the
// system's temporary folder (a host path).
std::string TemporaryFileFailed(std::string_view folder, std::string_view detail);

// ---- The registry ----

// Creating a shortcut: the registry's Shell Folders key holds the named folder (Desktop,
// Programs, ...) as another type than text, or it cannot be read.
std::string ShellFolderUnknown(std::string_view valueName);

// ---- The prefix (host paths: the person names it by its Linux path) ----

// Start-up: neither WINEPREFIX nor a home folder says where the prefix is.
std::string HomeFolderUnknown();
// Start-up: the prefix path holds a file, not a folder.
std::string PrefixNotFolder(std::string_view prefix);
// Start-up: a folder, drive link or user.reg of a new prefix cannot be made.
std::string PrefixNotCreated(std::string_view path, std::string_view detail);

// ---- Paths ----

// Any Windows path (files::HostPath): its drive is missing from the prefix (a host path), or
// its link points nowhere.
std::string DriveMissing(std::string_view prefix, std::string_view drive, std::string_view path);
// Any Windows path: a network path, one that is not a full path, or one whose bytes are not
// code page 936.
std::string PathUnusable(std::string_view path);
// A host path turned into a Windows path (files::WindowsPath), at start-up the folder the
// setup runs from: a name a Windows path cannot hold (a character code page 936 lacks, or a
// "\" in a name), shown with "?" for each such character.
std::string FolderNameUnusable(std::string_view shownPath);

// ---- The program itself ----

// Start-up: a picture built into the program cannot be decoded (a damaged program file).
std::string PictureNotDecoded(std::string_view name);

// ---- Anything else ----

// The error handler, for a failure that is no fault above (out of memory, a library's own
// error, an error without text): its own text, when it has one, in the brackets.
std::string Unexpected(std::string_view detail);

}  // namespace core::error_texts
