#include "platform/database/DatabaseLock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/HostNames.h"
#include "platform/core/SetupError.h"
#include "platform/database/DatabaseFiles.h"
#include "platform/database/Engine.h"
#include "platform/files/PathMapping.h"

namespace database {

namespace {

bool InUse(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// The journal mode a "PRAGMA journal_mode" statement answers.
std::string JournalMode(sqlite3* db, const char* pragma) {
    sqlite3_stmt* statement = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        if (text) mode = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return mode;
}

// Runs sql on db: SQLITE_OK, or the engine's code of the failure.
int Run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) & 0xFF;
}

}  // namespace

DatabaseLock::DatabaseLock(const std::string& path)
    : path_(path), file_(::open(files::HostPath(path).c_str(), O_RDONLY | O_CLOEXEC)) {
    const std::filesystem::path host = files::HostPath(path);
    const auto fail = [&](int code) {
        const std::string reason = engine::EngineMessage(db_);
        Release();
        if (InUse(code)) throw core::SetupError(core::error_texts::DatabaseInUse(path));
        throw core::SetupError(core::error_texts::DatabaseNotLocked(path, reason));
    };
    if (!file_.valid()) {
        throw core::SetupError(core::error_texts::DatabaseNotLocked(path, core::ErrnoText(errno)));
    }
    // Read before the engine holds any lock: closing the descriptor that reads it would drop
    // them.
    std::error_code error;
    const bool mayLog = engine::HeaderSaysWriteAheadLog(host) ||
                        std::filesystem::exists(host.string() + "-wal", error);
    // No busy handler: a lock another program holds is an answer at once, never a wait.
    if (const int code = sqlite3_open_v2(host.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr)) {
        fail(code);
    }
    // With a write-ahead log every connection holds a shared lock on the file while it is
    // open, and the exclusive locking mode asks for the file to itself before the log is
    // read: an open application is found even between its transactions, and nothing is read
    // or written before.
    if (mayLog) Run(db_, "PRAGMA locking_mode = EXCLUSIVE");
    // Exclusive: no other connection reads or writes. Taking it rolls a hot journal back.
    if (const int code = Run(db_, "BEGIN EXCLUSIVE")) fail(code);
    logged_ = JournalMode(db_, "PRAGMA journal_mode") == "wal";
    if (!logged_) return;
    // The file lacks what the log holds: the log is written back, and the lock taken again.
    if (const int code = Run(db_, "COMMIT")) fail(code);
    if (const int code =
            sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr)) {
        fail(code);
    }
    if (const int code = Run(db_, "BEGIN EXCLUSIVE")) fail(code);
}

DatabaseLock::~DatabaseLock() { Release(); }

bool DatabaseLock::HasTable(std::string_view table) {
    return engine::HasTable(db_, cp936::ToUtf8(table), path_);
}

bool DatabaseLock::SameBytesAs(const std::string& other) const {
    const files::FileDescriptor theirs(
        ::open(files::HostPath(other).c_str(), O_RDONLY | O_CLOEXEC));
    return theirs.valid() && files::SameContents(file_.get(), theirs.get());
}

int DatabaseLock::CopyToDisk(const std::string& target, const core::ChunkHook& hook) const {
    return files::CopyOpenFile(file_.get(), files::HostPath(target), true, true, hook);
}

void DatabaseLock::ClearSideFiles() {
    if (logged_) {
        // The file stays the connection's own throughout.
        Run(db_, "ROLLBACK");
        if (JournalMode(db_, "PRAGMA journal_mode = DELETE") != "delete" ||
            Run(db_, "BEGIN EXCLUSIVE") != SQLITE_OK) {
            throw core::SetupError(core::error_texts::DatabaseInUse(path_));
        }
        logged_ = false;
    }
    RemoveDatabaseSideFiles(path_);
}

void DatabaseLock::Release() {
    if (db_) {
        // Ends the transaction; closing the last connection writes back and removes the log.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    file_.Close();
}

}  // namespace database
