#pragma once
// The engine's own lock on a database file, taken for an installation that will replace the
// file: while it is held no other program can write the database, and the file alone holds its
// last committed state, so it can be compared and copied byte for byte. Paths are Windows paths
// in code page 936.

#include <string>
#include <string_view>

#include "platform/core/ChunkHook.h"
#include "platform/files/HostFile.h"

struct sqlite3;

namespace database {

class DatabaseLock {
public:
    // Takes the lock without waiting. A hot journal (a transaction cut short) is rolled back
    // and a write-ahead log written back into the file first, as the engine does for any
    // reader. When another program holds the database in a transaction, raises the error
    // that says the application is running, having changed nothing; a journal or log of a
    // live writer is never touched.
    explicit DatabaseLock(const std::string& path);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Whether the database has a table of that name (case ignored).
    bool HasTable(std::string_view table);
    // Whether the file other holds the same bytes as the locked one.
    bool SameBytesAs(const std::string& other) const;
    // Copies the locked file's bytes to target, replacing it, on the disk (bytes, then name)
    // when this returns: 0, or the errno of the failure. hook is called between chunks.
    int CopyToDisk(const std::string& target, const core::ChunkHook& hook) const;
    // Leaves no side file that a database taking the name next would read as its own: a
    // write-ahead log is ended (the file, already holding all of it, says so in its header
    // from then on) and a journal left beside the file goes, which the lock makes sure no one
    // uses. An error naming the database when another program opened it meanwhile.
    void ClearSideFiles();
    // Ends the lock; whatever took the file's name meanwhile is not touched by it.
    void Release();

private:
    std::string path_;
    // Opened before the engine's connection and closed after it: closing any descriptor of
    // the file would drop the engine's locks on it, which are the process's.
    files::FileDescriptor file_;
    sqlite3* db_ = nullptr;
    bool logged_ = false;  // the database keeps a write-ahead log
};

}  // namespace database
