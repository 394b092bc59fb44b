#pragma once
// The data steps of an installation on the payload: keep the earlier system database under
// the engine's lock, check the payload's structure, extract its six records to their files in
// UID order, reading Setup.data in place, each proved against the digest it carries as it
// streams, and replace the system database by the clean one in one rename at the end. The
// extraction is the proof: an extracted file waits under a hidden name, its write-back
// started, and the sequence places the files only once all six are proved, after a pause
// that gave the write-back time to reach the disk. Until the clean database takes its name,
// "\Data\MachineData.qdb" is the person's own, untouched. Each function is one step; the install
// sequence calls them in order, with its captions, tips and pauses in between. Paths are
// Windows paths in code page 936, folders without a trailing backslash.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/ChunkHook.h"
#include "platform/files/FileStamp.h"
#include "platform/files/PendingFile.h"

namespace database {
class DbConnection;
class DbQuery;
class DatabaseLock;
}  // namespace database

// The one way a connection string names its Data Source: in double quotes, which no Windows
// path holds, so that every name Windows allows (";", "=", "'", spaces, a trail byte 5C) stays
// part of the path.
std::string ConnectionString(const std::string& dataSource);

// Upgrade rule. First takes the engine's lock on an existing system database, without
// waiting: when the application holds it, the error says so and nothing has changed. The lock
// is returned and stays held until ReplaceSystemDatabase (or until it goes, on an error). The
// database is then copied to "\Data\MachineData.old", on the disk, bytes and name, before this
// returns; an existing .old copy is first kept under a dated name, so the person's real data is
// never overwritten by a clean database on a second install. A .old that already holds the
// same bytes (a run that stopped before the end) is kept as it is: retries never add copies.
// A system database that is a payload copy (left by a run of an earlier build) is not kept.
// The hidden temporaries of a run cut short are removed from "\Data" first.
std::unique_ptr<database::DatabaseLock> KeepEarlierSystemDatabase(const std::string& installDir,
                                                                  const core::ChunkHook& hook = {});

// "\Setup.data" of a distribution folder, read in place and never written: on read-only media
// too, and always as the file stands (a "-journal" or "-wal" beside it is never read), so the
// proof and the extraction read the same bytes.
class Payload {
public:
    explicit Payload(const std::string& sourceDir);
    const std::string& Path() const { return path_; }
    // What can be proved before its records are read: an SQLite database whose INSTDB has the
    // columns UID and FDB and at least six rows, the digests the first six carry well formed;
    // the error otherwise names it (and the record). From here on the file must stay as it
    // was then: each record is proved as it is extracted.
    void CheckStructure(const core::ChunkHook& hook);
    // Gives the connection the payload's connection string, login prompt off, and opens it in
    // place; hook is called while a statement on it runs long.
    void Open(database::DbConnection& connection, const core::ChunkHook& hook = {}) const;
    // An error naming the payload when its file is no longer the one proved (changed, cut
    // short, replaced or gone while it was read).
    void RequireUnchanged() const;

private:
    std::string path_;
    std::optional<files::FileStamp> proved_;
};

// Opens "SELECT * FROM INSTDB ORDER BY UID" on the query; the first record is current.
// A payload with fewer than six records raises an error naming payloadPath (the Setup.data
// it came from) and how many files it holds, before any file is extracted.
void OpenPayloadRecords(database::DbQuery& query, const std::string& payloadPath);

// Saves the current record's file (column FDB) for destination, as a pending file that takes
// its name when placed. A record that carries a digest (XXH128, else SHA256) is checked as
// its bytes stream: a mismatch, or a stored value that is no such digest, is an error naming
// the record, and no file is left; so is a record that cannot be read.
files::PendingFile SavePayloadRecord(database::DbQuery& query, const std::string& destination,
                                     const core::ChunkHook& hook);
// Moves to the next record and saves its file for destination.
files::PendingFile SaveNextPayloadRecord(database::DbQuery& query, const std::string& destination,
                                         const core::ChunkHook& hook);
// Moves to the next record (always) and saves it for systemDir + "\Midas.dll" only when no
// such file exists; an existing library is never touched.
std::optional<files::PendingFile> SaveRuntimeLibrary(database::DbQuery& query,
                                                     const std::string& systemDir,
                                                     const core::ChunkHook& hook);
// Moves to the next record and saves it for installDir + "\Data\Demo.qdb".
files::PendingFile SaveDemoDatabase(database::DbQuery& query, const std::string& installDir,
                                    const core::ChunkHook& hook);
// Places the demonstration database, first removing the side files of an earlier one: the
// engine would read them as the new one's.
void PlaceDemoDatabase(files::PendingFile& demo, const core::ChunkHook& hook);

// Moves to the next record and saves the clean system database for the system database path,
// where it waits under its hidden name, the person's database untouched meanwhile.
files::PendingFile SaveCleanSystemDatabase(database::DbQuery& query, const std::string& installDir,
                                           const core::ChunkHook& hook);
// The clean system database must serve the installation's records (kSystemDatabaseTables): an
// error naming Setup.data (which records reads) and its system database otherwise.
void RequireSystemDatabase(const database::DbQuery& records, const files::PendingFile& clean);
// Gives the connection the clean system database's connection string, where it waits, login
// prompt off, and opens it without a journal (a failure throws the file away): the
// installation's own records go into it before it takes the system database's name.
void OpenCleanSystemDatabase(database::DbConnection& connection, const files::PendingFile& clean,
                             const core::ChunkHook& hook = {});
// The one step that replaces the person's database: the clean one, complete with the
// installation's records, on the disk, takes the system database's name in one rename, the
// folder flushed after; the side files of the old one go first (the lock makes sure none is
// live), and the lock goes last. An error names the system database; the person's database
// then stays in place.
void ReplaceSystemDatabase(files::PendingFile& clean,
                           std::unique_ptr<database::DatabaseLock>& earlier,
                           const core::ChunkHook& hook);
