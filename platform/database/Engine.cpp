/*
 * Wraps SQLite's C interface for the engine adapter: Handle owns a connection, Statement a
 * prepared statement on it, and Blob an in-place read or write of one stored value. Every engine
 * failure goes through ThrowEngineError, which converts SQLite's UTF-8 message to code page 936
 * and keeps the extended result code, or SQLITE_NOMEM when there is no connection. KindOfFile and
 * HeaderSaysWriteAheadLog read header bytes directly, without the engine, and ImmutableUri builds
 * a URI for Handle. StreamStored joins Blob to one chunk buffer so that a value of any size passes
 * through one chunk of memory.
 */
#include "platform/database/Engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/AsciiText.h"
#include "platform/core/CodePage.h"
#include "platform/core/SetupError.h"

namespace database::engine {

std::string EngineMessage(sqlite3* db) {
    // A null connection means sqlite3_open_v2 could not even allocate one, so there is no message
    // to ask for.
    return db ? cp936::FromUtf8(sqlite3_errmsg(db)) : "out of memory";
}

void ThrowEngineError(sqlite3* db, std::string_view what) {
    throw EngineError(std::string(what) + ": " + EngineMessage(db),
                      db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

// A Jet or ACE (Access) file says so in bytes 4..19; SQLite's says "SQLite format 3".
FileKind KindOfFile(const std::filesystem::path& file) {
    // Non-blocking, and looked at before a byte is read: a FIFO would wait for a writer.
    const files::FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // A path that cannot be opened or examined, including one denied by permissions, reads as
    // Missing.
    if (!in.valid() || fstat(in.get(), &info) != 0) return FileKind::Missing;
    // Directories, FIFOs and devices stop here; the non-blocking open let a FIFO reach this test
    // without waiting.
    if (!S_ISREG(info.st_mode)) return FileKind::NotAFile;
    char header[20] = {};
    // A failed or short read leaves fewer bytes in the view, so a file under 16 bytes falls
    // through to Other.
    const ssize_t got = pread(in.get(), header, sizeof header, 0);
    const std::string_view bytes(header, got > 0 ? static_cast<std::size_t>(got) : 0);
    // The 16 compared bytes include the NUL that ends SQLite's header text.
    if (bytes.size() >= 16 && bytes.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) {
        return FileKind::SQLite;
    }
    // 19 bytes are needed: the name starts at offset 4 and is 15 characters long.
    if (bytes.size() >= 19 &&
        (bytes.substr(4, 15) == "Standard Jet DB" || bytes.substr(4, 15) == "Standard ACE DB")) {
        return FileKind::Jet;
    }
    return FileKind::Other;
}

bool HeaderSaysWriteAheadLog(const std::filesystem::path& file) {
    const files::FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    unsigned char versions[2] = {};
    // A file that cannot be opened or holds fewer than 20 bytes counts as not using a write-ahead
    // log.
    return in.valid() && pread(in.get(), versions, sizeof versions, 18) == 2 &&
           (versions[0] == 2 || versions[1] == 2);
}

std::string ImmutableUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    // Each byte other than a letter, digit, '/', '.', '_' or '-' becomes '%' and two hex digits,
    // so a space, '?', '#' or '%' in the path is not read as URI syntax. For example, "/a b"
    // becomes "file:/a%20b?immutable=1".
    for (const char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += core::HexDigits(std::string_view(&c, 1));
        }
    }
    return uri + "?immutable=1";
}

// ---- Handle ----

Handle::Handle(const std::string& fileOrUri, int flags, std::string_view what) {
    if (sqlite3_open_v2(fileOrUri.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // The message and code are read before the close below, because closing frees the
        // connection that holds them. A failed open can still return a connection that must be
        // closed.
        const std::string reason = EngineMessage(db_);
        const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
        // SQLite ignores a close of a null connection, so this covers the out-of-memory case too.
        sqlite3_close(db_);
        throw EngineError(std::string(what) + ": " + reason, code);
    }
}

Handle::~Handle() { sqlite3_close(db_); }

void Handle::Exec(const std::string& utf8Sql, std::string_view what) {
    if (sqlite3_exec(db_, utf8Sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // With no name given, the failing SQL itself, in code page 936, names the failure.
        ThrowEngineError(db_, what.empty() ? cp936::FromUtf8(utf8Sql) : std::string(what));
    }
}

void Handle::Close(std::string_view what) {
    if (sqlite3_close(db_) != SQLITE_OK) ThrowEngineError(db_, what);
    db_ = nullptr;
}

// After this the destructor closes a null pointer, which does nothing.
sqlite3* Handle::Release() { return std::exchange(db_, nullptr); }

// ---- Statement ----

Statement::Statement(sqlite3* db, const std::string& utf8Sql, std::string_view what)
    : db_(db), what_(what) {
    // Passing the length lets SQLite stop at the string's end. Only the first statement in the
    // text is compiled; the tail is discarded.
    if (sqlite3_prepare_v2(db, utf8Sql.c_str(), static_cast<int>(utf8Sql.size()), &stmt_,
                           nullptr) != SQLITE_OK) {
        ThrowEngineError(db, what);
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    // Any result other than a row or the end, such as a busy file or a broken constraint, raises
    // an error naming the statement.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowEngineError(db_, what_);
    return rc == SQLITE_ROW;
}

void Statement::Bind(int index, std::string_view utf8Text) {
    if (sqlite3_bind_text(stmt_, index, utf8Text.data(), static_cast<int>(utf8Text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        ThrowEngineError(db_, what_);
    }
}

void Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) ThrowEngineError(db_, what_);
}

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The text is fetched before its byte count because fetching it may convert the value, which
    // changes the count. A NULL column gives a null pointer, hence the empty string.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::int64_t Statement::Integer(int column) const { return sqlite3_column_int64(stmt_, column); }

// ---- Blob ----

Blob::Blob(sqlite3* db, const StoredAt& at, bool forWriting) : db_(db) {
    // The value is always looked up in the "main" database, by table, column and rowid.
    if (sqlite3_blob_open(db, "main", at.table.c_str(), at.column.c_str(), at.rowid,
                          forWriting ? 1 : 0, &blob_) != SQLITE_OK) {
        sqlite3_blob_close(blob_);
        ThrowEngineError(db, "Cannot read field " + cp936::FromUtf8(at.column));
    }
}

Blob::~Blob() { sqlite3_blob_close(blob_); }

int Blob::Size() const { return sqlite3_blob_bytes(blob_); }

void Blob::Read(char* buffer, int length, int offset) {
    if (sqlite3_blob_read(blob_, buffer, length, offset) != SQLITE_OK) {
        ThrowEngineError(db_, "Cannot read a long binary value");
    }
}

void Blob::Write(const char* data, int length, int offset) {
    if (sqlite3_blob_write(blob_, data, length, offset) != SQLITE_OK) {
        ThrowEngineError(db_, "Cannot write a long binary value");
    }
}

bool HasTable(sqlite3* db, std::string_view table, std::string_view what) {
    Statement find(
        db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", what);
    find.Bind(1, table);
    return find.Step();
}

void StreamStored(sqlite3* db, const StoredAt& at, const core::ChunkHook& hook,
                  const ChunkConsumer& consume) {
    Blob blob(db, at, false);
    const int size = blob.Size();
    std::vector<char> chunk(static_cast<std::size_t>(std::min(kChunkSize, size)));
    for (int offset = 0; offset < size; offset += kChunkSize) {
        // The hook runs between chunks, not before the first. For example, a value two and a half
        // chunks long takes three reads, the last half a chunk, with two hook calls; an empty
        // value reads nothing.
        if (offset > 0 && hook) hook();
        const int length = std::min(kChunkSize, size - offset);
        blob.Read(chunk.data(), length, offset);
        consume(chunk.data(), static_cast<std::size_t>(length));
    }
}

}  // namespace database::engine
