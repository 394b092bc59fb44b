#pragma once
// The database engine the installer talks to: one connection and one query object on it,
// with the meanings of an ADO connection and query on a Jet file, on SQLite files.
//
// The connection takes the installer's connection string and opens its "Data Source".
// Texts go in and out as code page 936; SQLite stores them as UTF-8. Every failure of the
// engine raises SetupError with a message.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ChunkHook.h"
#include "platform/core/SetupError.h"
#include "platform/database/RecordDigest.h"
#include "platform/files/PendingFile.h"

struct sqlite3;

namespace database {

class DbQuery;

// Opening a file as it stands (SetImmutable) that keeps a write-ahead log: its last changes
// may lie only in the log beside it, which such a reading never sees.
class LogModeError : public core::SetupError {
public:
    using core::SetupError::SetupError;
};

// A failure of the engine on a Data Source, in the person's words, naming the file; Detail()
// is the engine's own text for it, for a caller that words the failure itself.
class EngineFailure : public core::SetupError {
public:
    EngineFailure(std::string message, std::string detail)
        : core::SetupError(std::move(message)), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // "Provider=...;Data Source=C:\...\MachineData.qdb;Persist Security Info=False;..."; a
    // value in double quotes may hold ";".
    void SetConnectionString(std::string connectionString);
    const std::string& ConnectionString() const { return connectionString_; }
    // Opens this host file instead of the Data Source, which is a Windows path in the prefix:
    // for tools that handle files outside any prefix. Messages name the file as given, in
    // the engine's own English words; a Data Source's messages are the person's, in Chinese.
    void SetHostFile(std::filesystem::path file) { hostFile_ = std::move(file); }
    // The connection accepts the login-prompt setting its callers make, and connecting never
    // prompts: SQLite has no login. The setting is kept only so that the interface keeps its
    // meaning for those callers; it is not unused by mistake and must stay.
    void SetLoginPrompt(bool prompt) { loginPrompt_ = prompt; }
    // ADO's read mode: the file is opened for reading only and never written.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Read-only, and the file read as it stands: no lock is taken and no "-journal" or "-wal"
    // beside it is ever read, so every reading of an unchanged file sees the same bytes, on
    // read-only media too. A file whose header says its changes may lie in a write-ahead log
    // is refused, as its file alone may lack them.
    void SetImmutable(bool immutable) { immutable_ = immutable; }
    // For a file no other program knows of yet, which is thrown away on any failure: the
    // engine keeps no journal beside it, so a run killed while writing it leaves no journal
    // of it behind either.
    void SetUnjournaled(bool unjournaled) { unjournaled_ = unjournaled; }
    // Called every so often while a statement runs long (counting or sorting many rows), so
    // that the caller can keep its window answering; set before Open. It must not throw: an
    // error it raises stops the statement, which then fails as interrupted.
    void SetProgressHook(core::ChunkHook hook) { progressHook_ = std::move(hook); }

    // Opens the file the Data Source names. A file that is not an SQLite database (a Jet
    // file, say) is refused with an error naming it.
    void Open();
    // Closes the queries on the connection, then closes and releases the file, so that it
    // can be deleted or replaced.
    void Close();
    bool Connected() const { return db_ != nullptr; }
    // The file as messages name it to the person: the Data Source, empty for a host file.
    const std::string& ShownFile() const { return shownFile_; }

private:
    friend class DbQuery;
    friend class DbField;
    sqlite3* Handle() const { return db_; }
    std::vector<DbQuery*> queries_;  // bound to this connection, open or not
    std::string connectionString_;
    std::filesystem::path hostFile_;
    std::string shownFile_;
    bool loginPrompt_ = true;
    bool readOnly_ = false;
    bool immutable_ = false;
    bool unjournaled_ = false;
    core::ChunkHook progressHook_;
    sqlite3* db_ = nullptr;
};

class DbField;

class DbQuery {
public:
    // Bound to connection, which it must not outlive.
    explicit DbQuery(DbConnection& connection);
    ~DbQuery();
    DbQuery(const DbQuery&) = delete;
    DbQuery& operator=(const DbQuery&) = delete;

    // The connection the query reads, which names its file.
    const DbConnection& Connection() const { return connection_; }
    // The SQL text is set while the query is closed.
    void SetSQL(std::string sql);
    // Runs the text; the first row is current. Rows are fetched one at a time as the cursor
    // reaches them, and a row's values only when a field is read, so memory does not grow
    // with rows or columns that are never used. The connection cannot close while the
    // query is open.
    void Open();
    // Ends the query; a row begun by Edit or Append and not posted is dropped.
    void Close();
    bool Active() const;

    // Rows the open query holds, counted by the engine when it opened, plus the rows posted
    // by Append since; a row begun by Append and not yet posted is not counted.
    int RecordCount() const;
    // On the last row Next marks the end of the data and leaves the last row current.
    void Next();
    bool Eof() const;

    // The column of that name in the current row; "Field '%s' not found" otherwise.
    DbField FieldByName(std::string_view name);
    // The column of that name, or nothing when the query has none.
    std::optional<DbField> FindField(std::string_view name);

    void Edit();
    void Append();
    // Stores the row begun by Edit (an update) or Append (an insert).
    void Post();

private:
    friend class DbField;
    struct State;
    DbConnection& connection_;
    std::unique_ptr<State> state_;
};

// A column of the current row of a query; valid while the query stays on that row.
class DbField {
public:
    std::string AsString() const;
    void SetAsString(std::string_view value);
    void SetAsInteger(std::int64_t value);

    // Writes a long binary value to a file (a Windows path): the value goes to a hidden file
    // beside it in chunks, calling hook between them; a null or empty value gives a
    // zero-length file. The file then takes its name, replacing
    // the one there, once its bytes are on the disk. "Cannot create file %s" when the file
    // cannot be created; an error naming the file when a write fails. On any failure the
    // destination is left as it was.
    void SaveToFile(const std::string& path, const core::ChunkHook& hook = {}) const;
    // The bytes SaveToFile would write, chunk by chunk, to consume, calling hook between chunks.
    void Stream(const core::ChunkHook& hook,
                const std::function<void(const char*, std::size_t)>& consume) const;

private:
    friend class DbQuery;
    DbField(DbQuery& query, int column) : query_(&query), column_(column) {}
    DbQuery* query_;
    int column_;
};

}  // namespace database
