#include "platform/database/DatabaseFiles.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/HostNames.h"
#include "platform/core/SetupError.h"
#include "platform/database/Engine.h"
#include "platform/database/QueryState.h"
#include "platform/files/PathMapping.h"

namespace database {

namespace {

const char* const kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

std::filesystem::path SideFile(const std::filesystem::path& database, const char* suffix) {
    std::filesystem::path side = database;
    side += suffix;
    return side;
}

bool HasJournal(const std::filesystem::path& database) {
    std::error_code ignored;
    return std::filesystem::exists(SideFile(database, "-journal"), ignored) ||
           std::filesystem::exists(SideFile(database, "-wal"), ignored);
}

// An empty file beside a write-ahead log is a database whose pages are all still in the log.
bool MayBeDatabase(const std::filesystem::path& file) {
    std::error_code error;
    return engine::KindOfFile(file) == engine::FileKind::SQLite ||
           (std::filesystem::file_size(file, error) == 0 && !error);
}

}  // namespace

void SettleDatabase(const std::string& path) {
    const std::filesystem::path file = files::HostPath(path);
    if (!HasJournal(file) || !MayBeDatabase(file)) return;
    const std::string what =
        core::FormatMessage("Cannot bring the database %s to its last committed state", path);
    // The first read rolls a hot journal back; the check-point and the close of the last
    // connection write a log back into the file and remove it.
    engine::Guarded(path, engine::Access::Write, [&] {
        engine::Handle db(file.string(), SQLITE_OPEN_READWRITE, what);
        db.Exec("SELECT count(*) FROM sqlite_master; PRAGMA wal_checkpoint(TRUNCATE)", what);
        db.Close(what);
    });
}

bool IsDatabaseFile(const std::string& path) {
    const std::filesystem::path file = files::HostPath(path);
    std::error_code ignored;
    return engine::KindOfFile(file) == engine::FileKind::SQLite ||
           (MayBeDatabase(file) && std::filesystem::exists(SideFile(file, "-wal"), ignored));
}

bool DatabaseHasTable(const std::string& path, std::string_view table) {
    const std::filesystem::path file = files::HostPath(path);
    if (engine::KindOfFile(file) != engine::FileKind::SQLite) return false;
    // A file the engine cannot read as it stands holds no table an installation could use.
    try {
        engine::Handle db(engine::ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, path);
        return engine::HasTable(db.get(), cp936::ToUtf8(table), path);
    } catch (const core::SetupError&) {
        return false;
    }
}

void RemoveDatabaseSideFiles(const std::string& path) {
    const std::filesystem::path file = files::HostPath(path);
    for (const char* suffix : kSideFileSuffixes) {
        // ENOTDIR: the folder is a file, so no side file can be there either.
        if (::unlink(SideFile(file, suffix).c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
            throw core::SetupError(
                core::error_texts::FileNotDeleted(path + suffix, core::ErrnoText(errno)));
        }
    }
}

}  // namespace database
