// The connection: the connection string's Data Source, the kind of file it names, open and
// close.

#include "platform/core/AsciiText.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/database/Database.h"
#include "platform/database/Engine.h"
#include "platform/database/QueryState.h"
#include "platform/files/PathMapping.h"

namespace database {

namespace {

// "Data Source=" up to the next ";", or a value in double quotes, which a Windows path never
// holds. The other pieces (provider, security, Jet options) mean nothing to SQLite.
std::string DataSource(std::string_view connectionString) {
    constexpr std::string_view kKey = "Data Source=";
    const auto at = core::FindIgnoringAsciiCase(connectionString, kKey);
    if (at == std::string_view::npos) {
        throw core::SetupError("The connection string names no Data Source");
    }
    auto begin = at + kKey.size();
    if (begin < connectionString.size() && connectionString[begin] == '"') {
        const auto close = connectionString.find('"', ++begin);
        if (close == std::string_view::npos) {
            throw core::SetupError("The connection string's Data Source lacks its closing quote");
        }
        return std::string(connectionString.substr(begin, close - begin));
    }
    const auto end = connectionString.find(';', begin);
    return std::string(connectionString.substr(
        begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

// Refuses a file that is not an SQLite database, naming it as source: in the person's words
// when shownFile is the Data Source, in the engine's for a tool's host file.
void RequireSQLiteFile(const std::filesystem::path& file, const std::string& source,
                       const std::string& shownFile) {
    const engine::FileKind kind = engine::KindOfFile(file);
    if (kind == engine::FileKind::SQLite) return;
    if (!shownFile.empty()) {
        throw core::SetupError(kind == engine::FileKind::Missing
                                   ? core::error_texts::DatabaseNotOpened(shownFile, {})
                                   : core::error_texts::DatabaseOfOtherKind(shownFile));
    }
    switch (kind) {
        case engine::FileKind::Missing:
            throw core::SetupError(
                core::FormatMessage("Cannot open database %s: the file cannot be read", source));
        case engine::FileKind::NotAFile:
            throw core::SetupError(
                core::FormatMessage("Cannot open database %s: it is not a file", source));
        case engine::FileKind::Jet:
            throw core::SetupError(core::FormatMessage(
                "%s is a Jet (Access) database; this installer reads SQLite databases only",
                source));
        default:
            throw core::SetupError(core::FormatMessage("%s is not an SQLite database", source));
    }
}

// Virtual machine steps between two calls of the progress hook: a few milliseconds of work.
constexpr int kProgressSteps = 100000;

int CallProgressHook(void* hook) noexcept {
    try {
        (*static_cast<core::ChunkHook*>(hook))();
        return 0;
    } catch (...) {
        return 1;  // an exception must not cross the engine's frames
    }
}

}  // namespace

void engine::ThrowAdapterError(const std::string& shownFile, Access access,
                               const EngineError& error) {
    if (shownFile.empty()) throw error;
    namespace texts = core::error_texts;
    const std::string detail = sqlite3_errstr(error.Code());
    switch (error.Code() & 0xFF) {
        case SQLITE_FULL:
            throw EngineFailure(texts::DatabaseDiskFull(shownFile), detail);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw EngineFailure(texts::DatabaseDamaged(shownFile, detail), detail);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw EngineFailure(texts::DatabaseInUse(shownFile), detail);
        case SQLITE_READONLY:
        case SQLITE_PERM:
            throw EngineFailure(texts::DatabaseNotWritten(shownFile, detail), detail);
        case SQLITE_ERROR:
            // A table or column the installer reads is missing: its message would name them.
            throw EngineFailure(texts::DatabaseOfOtherKind(shownFile), detail);
        default:
            break;
    }
    switch (access) {
        case Access::Open:
            throw EngineFailure(texts::DatabaseNotOpened(shownFile, detail), detail);
        case Access::Read:
            throw EngineFailure(texts::DatabaseNotRead(shownFile, detail), detail);
        case Access::Write:
            break;
    }
    throw EngineFailure(texts::DatabaseNotWritten(shownFile, detail), detail);
}

DbConnection::DbConnection() = default;

DbConnection::~DbConnection() {
    for (DbQuery* query : queries_) query->Close();
    if (db_) sqlite3_close(db_);
}

void DbConnection::SetConnectionString(std::string connectionString) {
    connectionString_ = std::move(connectionString);
}

void DbConnection::Open() {
    if (db_) return;
    const std::string source =
        hostFile_.empty() ? DataSource(connectionString_) : hostFile_.string();
    const std::filesystem::path file = hostFile_.empty() ? files::HostPath(source) : hostFile_;
    shownFile_ = hostFile_.empty() ? source : std::string();
    RequireSQLiteFile(file, source, shownFile_);
    // Only the payload is read this way: the installer's, named as the person knows it, or
    // a host file of the payload tool's, in its engineers' words.
    if (immutable_ && engine::HeaderSaysWriteAheadLog(file)) {
        throw LogModeError(
            hostFile_.empty()
                ? core::error_texts::PayloadInLogMode(source)
                : core::FormatMessage("%s is in write-ahead-log mode: its last changes may lie "
                                      "only in its -wal file, which is never read",
                                      source));
    }
    const int flags = immutable_  ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                      : readOnly_ ? SQLITE_OPEN_READONLY
                                  : SQLITE_OPEN_READWRITE;
    engine::Handle db = engine::Guarded(shownFile_, engine::Access::Open, [&] {
        return engine::Handle(immutable_ ? engine::ImmutableUri(file) : file.string(), flags,
                              core::FormatMessage("Cannot open database %s", source));
    });
    if (unjournaled_) {
        engine::Guarded(shownFile_, engine::Access::Open, [&] {
            db.Exec("PRAGMA journal_mode = OFF",
                    core::FormatMessage("Cannot open database %s", source));
        });
    }
    if (progressHook_) {
        sqlite3_progress_handler(db.get(), kProgressSteps, CallProgressHook, &progressHook_);
    }
    db_ = db.Release();
}

void DbConnection::Close() {
    if (!db_) return;
    // As the engine's connection does, closing it closes its queries: their statements
    // would otherwise hold the file open.
    for (DbQuery* query : queries_) query->Close();
    engine::Guarded(shownFile_, engine::Access::Write, [&] {
        if (sqlite3_close(db_) != SQLITE_OK) {
            engine::ThrowEngineError(db_, "Cannot close the database");
        }
    });
    db_ = nullptr;
}

}  // namespace database
