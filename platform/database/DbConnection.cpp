// The connection: the connection string's Data Source, the kind of file it names, open and
// close.

#include "platform/core/AsciiText.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/database/Database.h"
#include "platform/database/Engine.h"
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

// Refuses a file that is not an SQLite database, naming it as source.
void RequireSQLiteFile(const std::filesystem::path& file, const std::string& source) {
    switch (engine::KindOfFile(file)) {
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
        case engine::FileKind::Other:
            throw core::SetupError(core::FormatMessage("%s is not an SQLite database", source));
        case engine::FileKind::SQLite:
            break;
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
    RequireSQLiteFile(file, source);
    // Only the payload is read this way.
    if (immutable_ && engine::HeaderSaysWriteAheadLog(file)) {
        throw core::SetupError(core::error_texts::PayloadInLogMode(source));
    }
    const int flags = immutable_  ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                      : readOnly_ ? SQLITE_OPEN_READONLY
                                  : SQLITE_OPEN_READWRITE;
    engine::Handle db(immutable_ ? engine::ImmutableUri(file) : file.string(), flags,
                      core::FormatMessage("Cannot open database %s", source));
    if (unjournaled_)
        db.Exec("PRAGMA journal_mode = OFF",
                core::FormatMessage("Cannot open database %s", source));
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
    if (sqlite3_close(db_) != SQLITE_OK) engine::ThrowEngineError(db_, "Cannot close the database");
    db_ = nullptr;
}

}  // namespace database
