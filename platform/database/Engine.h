#pragma once
// The engine's own plumbing, for the engine adapter (Database.h) and for the payload tool,
// which links the engine itself: nothing else includes it. A database handle, a statement,
// the engine's error as a SetupError in code page 936, what kind of file a path holds, and
// the one loop that streams a stored value in chunks.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/ChunkHook.h"
#include "platform/core/SetupError.h"
#include "platform/files/HostFile.h"

namespace database::engine {

// SQLite's own message, in the system's code page: it may quote a table or column name.
std::string EngineMessage(sqlite3* db);

// A failure of the engine: "what: <the engine's message>", as the payload tool shows it, and
// the engine's extended result code, from which the adapter says what happened in the
// person's words.
class EngineError : public core::SetupError {
public:
    EngineError(std::string message, int code) : SetupError(std::move(message)), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};
// EngineError "what: <the engine's message>".
[[noreturn]] void ThrowEngineError(sqlite3* db, std::string_view what);

// What the first bytes of a file say it is. Looked at without blocking: a FIFO never waits
// for a writer.
enum class FileKind { Missing, NotAFile, SQLite, Jet, Other };
FileKind KindOfFile(const std::filesystem::path& file);
// True when an SQLite file's header says it keeps its changes in a write-ahead log (bytes 18
// and 19 are 2): its last commits may lie in a "-wal" beside it.
bool HeaderSaysWriteAheadLog(const std::filesystem::path& file);

// A file: URI that opens the host path as it stands: no locks, no journal, no side files.
std::string ImmutableUri(const std::filesystem::path& file);

// A connection to one file (or file: URI, with SQLITE_OPEN_URI), closed when it goes.
class Handle {
public:
    // A failure raises SetupError "what: <the engine's message>".
    Handle(const std::string& fileOrUri, int flags, std::string_view what);
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    sqlite3* get() const { return db_; }
    // Runs statements that return no rows; a failure raises SetupError "what: <the engine's
    // message>", what being the text itself unless given.
    void Exec(const std::string& utf8Sql, std::string_view what = {});
    // Closes now; a failure raises SetupError "what: <the engine's message>".
    void Close(std::string_view what);
    // Hands the connection over; the caller closes it.
    sqlite3* Release();

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement; what names it in a message (a query's own SQL text, say, not the one
// run for it).
class Statement {
public:
    Statement(sqlite3* db, const std::string& utf8Sql, std::string_view what);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    // True on a row, false at the end; an error raises SetupError naming the statement.
    bool Step();
    void Bind(int index, std::string_view utf8Text);
    void Bind(int index, std::int64_t value);
    // A column of the current row as UTF-8 text, empty for NULL.
    std::string Text(int column) const;
    std::int64_t Integer(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string what_;
};

// True when the database open on db has a table of that name (case ignored); what names it
// in an error.
bool HasTable(sqlite3* db, std::string_view table, std::string_view what);

// Where a stored value lies: table and column in UTF-8, unquoted.
struct StoredAt {
    const std::string& table;
    const std::string& column;
    std::int64_t rowid;
};

// A stored blob or text by rowid, read or written in place without loading it whole.
class Blob {
public:
    Blob(sqlite3* db, const StoredAt& at, bool forWriting);
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    int Size() const;
    void Read(char* buffer, int length, int offset);
    void Write(const char* data, int length, int offset);

private:
    sqlite3* db_;
    sqlite3_blob* blob_ = nullptr;
};

// A stored value moves in the chunks of a file copy, with a hook as often.
inline constexpr int kChunkSize = static_cast<int>(files::kCopyChunk);

using ChunkConsumer = std::function<void(const char* data, std::size_t length)>;

// The bytes of the blob or text at `at`, chunk by chunk, to consume, calling hook between
// chunks: memory holds one chunk whatever the value's size.
void StreamStored(sqlite3* db, const StoredAt& at, const core::ChunkHook& hook,
                  const ChunkConsumer& consume);

}  // namespace database::engine
