#include "install/PayloadExtraction.h"

#include <cerrno>

#include "install/InstallPaths.h"
#include "install/SystemParams.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/HostNames.h"
#include "platform/core/SetupError.h"
#include "platform/core/WinPath.h"
#include "platform/core/WinTime.h"
#include "platform/database/Database.h"
#include "platform/database/DatabaseFiles.h"
#include "platform/database/DatabaseLock.h"
#include "platform/database/RecordDigest.h"
#include "platform/files/PathMapping.h"
#include "platform/files/PendingFile.h"
#include "platform/files/WinFiles.h"
#include "utils/PayloadFormat.h"

namespace {

using payload_format::kRecordCount;

bool PathExists(const std::string& path) {
    return win::GetFileAttributesA(path) != win::INVALID_FILE_ATTRIBUTES;
}

// "\Data\MachineData.20261210.old", or with "-2", "-3", ... when that name is taken.
std::string FreeDatedName(const std::string& installDir) {
    const std::string stem =
        installDir + "\\Data\\MachineData." + FormatCompactDate(win::GetLocalTime());
    std::string name = stem + ".old";
    for (int n = 2; PathExists(name); ++n) name = stem + "-" + std::to_string(n) + ".old";
    return name;
}

// The hidden temporaries a copy or delete of a run cut short left in "\Data": each may be
// as large as the payload.
void RemoveLeftDataTemporaries(const std::string& installDir) {
    files::RemoveLeftTemporaries(installDir + paths::kDataFolder, [](const std::string& name) {
        return name == core::FileNameOf(paths::kSystemDatabase) ||
               name == core::FileNameOf(paths::kEarlierSystemDatabase);
    });
}

// An earlier .old copy moves to a dated name, on the disk before it takes it: it may be the
// only copy of the person's data.
void KeepUnderDatedName(const std::string& installDir, const std::string& earlier) {
    database::SettleDatabase(earlier);
    const std::string dated = FreeDatedName(installDir);
    if (!files::FlushFileToDisk(earlier) || !win::MoveFileA(earlier, dated) ||
        !files::FlushFolderToDisk(installDir + paths::kDataFolder)) {
        throw core::SetupError(core::error_texts::FileNotRenamed(earlier, dated));
    }
}

// A run of an earlier build cut short between its payload copy and its swap left the payload
// under the system database's name: it has INSTDB and none of the system's own tables.
bool IsPayloadCopy(database::DatabaseLock& database) {
    return database.HasTable("INSTDB") && !database.HasTable("SYSPARAMS");
}

void RequireSixRecords(database::DbQuery& query, const std::string& payloadPath) {
    const int files = query.RecordCount();
    if (files < kRecordCount) {
        query.Close();
        throw core::SetupError(
            core::error_texts::PayloadIncomplete(core::FolderOf(payloadPath), files));
    }
}

// The record's place in UID order, by the file it is written to: every destination the
// install sequence gives ends in one of these names.
int PositionOf(const std::string& destination) {
    using payload_format::Record;
    const std::pair<const char*, Record> kFiles[] = {
        {paths::kProgram, Record::Program},
        {paths::kSystemDatabase, Record::SystemDatabase},
        {paths::kManual, Record::Manual},
        {paths::kReadMe, Record::ReadMe},
        {paths::kRuntimeLibrary, Record::RuntimeLibrary},
        {paths::kDemoDatabase, Record::DemoDatabase}};
    for (const auto& [suffix, record] : kFiles) {
        if (destination.ends_with(suffix)) return static_cast<int>(record);
    }
    return static_cast<int>(Record::Program);
}

// A record of the payload that records reads cannot be read in full, or does not match its
// digest: the payload is damaged, named by the folder that holds it and the file the record
// carries, and no file is written for the record.
[[noreturn]] void RecordDamaged(const database::DbQuery& records, const std::string& destination) {
    throw core::SetupError(core::error_texts::PayloadFileDamaged(
        core::FolderOf(records.Connection().ShownFile()), PositionOf(destination)));
}

// The digest the current record carries; one that is no digest of its kind stops the
// installation.
std::optional<payload_format::CarriedDigest> DigestOfRecord(database::DbQuery& query,
                                                            const std::string& destination) {
    auto carried = payload_format::DigestOfRecord(query);
    if (carried && !carried->wellFormed) RecordDamaged(query, destination);
    return carried;
}

// The first problem of a payload, as the installation reports it, naming the folder that
// holds it.
std::string FirstProblem(const payload_format::Problem& problem, const std::string& payload) {
    using payload_format::Fault;
    namespace texts = core::error_texts;
    const std::string folder = core::FolderOf(payload);
    switch (problem.fault) {
        case Fault::LogMode:
            return problem.detail;
        case Fault::Unopened:
            return PathExists(payload) ? texts::PayloadUnreadable(folder)
                                       : texts::PayloadMissing(folder);
        case Fault::NoRecordsTable:
        case Fault::NoColumn:
            return texts::PayloadNotSetupData(folder);
        case Fault::TooFewRecords:
            return texts::PayloadIncomplete(folder, problem.records);
        case Fault::Unreadable:
        case Fault::MalformedDigest:
        case Fault::Mismatch:
            return texts::PayloadFileDamaged(folder, problem.record.position);
        case Fault::SystemDatabase:
            break;
    }
    return texts::PayloadFileDamaged(folder,
                                     static_cast<int>(payload_format::Record::SystemDatabase));
}

// The person's database cannot be kept as its .old copy.
[[noreturn]] void KeepingFailed(const std::string& database, const std::string& earlier,
                                const std::string& why) {
    throw core::SetupError(core::error_texts::FileNotCopied(database, earlier, why));
}

// Keeps the locked database as the .old copy, unless that already holds the same bytes.
void KeepCopy(database::DatabaseLock& database, const std::string& installDir,
              const core::ChunkHook& hook) {
    const std::string person = installDir + paths::kSystemDatabase;
    const std::string earlier = installDir + paths::kEarlierSystemDatabase;
    if (win::FileExists(earlier)) {
        // A run that stopped before the end left the person's database and its copy alike.
        if (database.SameBytesAs(earlier)) {
            if (!files::FlushFileToDisk(earlier)) {
                KeepingFailed(person, earlier, core::ErrnoText(errno));
            }
            return;
        }
        // The .old copy may be the only copy of the user's real data: after a first
        // reinstall, MachineData.qdb holds a clean database, and copying it over the .old
        // would lose it.
        KeepUnderDatedName(installDir, earlier);
    }
    database::RemoveDatabaseSideFiles(earlier);
    // The clean database replaces the person's at the end, so a copy that failed, or one that
    // a power cut could still take back, would lose it.
    if (const int error = database.CopyToDisk(earlier, hook)) {
        KeepingFailed(person, earlier, core::ErrnoText(error));
    }
}

}  // namespace

std::string ConnectionString(const std::string& dataSource) {
    return std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"") + dataSource + "\";" +
           "Persist Security Info=False" + ";Jet OLEDB:Database";
}

std::unique_ptr<database::DatabaseLock> KeepEarlierSystemDatabase(const std::string& installDir,
                                                                  const core::ChunkHook& hook) {
    const std::string database = installDir + paths::kSystemDatabase;
    const std::string earlier = installDir + paths::kEarlierSystemDatabase;
    RemoveLeftDataTemporaries(installDir);
    if (!win::FileExists(database)) return nullptr;
    // Anything else under the name is kept as it is: no engine can be holding it.
    if (!database::IsDatabaseFile(database)) {
        if (files::SameBytes(database, earlier)) return nullptr;
        if (win::FileExists(earlier)) KeepUnderDatedName(installDir, earlier);
        if (!files::CopyFileToDisk(database, earlier, hook)) {
            KeepingFailed(database, earlier, win::LastCopyErrorText());
        }
        return nullptr;
    }
    auto lock = std::make_unique<database::DatabaseLock>(database);
    // The person's data of that run is in the .old copy already.
    if (!IsPayloadCopy(*lock)) KeepCopy(*lock, installDir, hook);
    return lock;
}

Payload::Payload(const std::string& sourceDir) : path_(sourceDir + paths::kPayload) {}

void Payload::CheckStructure(const core::ChunkHook& hook) {
    proved_ = files::StampOf(path_);
    database::DbConnection connection;
    connection.SetConnectionString(ConnectionString(path_));
    connection.SetLoginPrompt(false);
    connection.SetProgressHook(hook);
    const auto verdict = payload_format::CheckStructure(connection);
    if (!verdict.Sound()) throw core::SetupError(FirstProblem(verdict.problems.front(), path_));
    RequireUnchanged();
}

void Payload::Open(database::DbConnection& connection, const core::ChunkHook& hook) const {
    connection.SetConnectionString(ConnectionString(path_));
    connection.SetLoginPrompt(false);
    connection.SetImmutable(true);
    connection.SetProgressHook(hook);
    connection.Open();
}

void Payload::RequireUnchanged() const {
    if (!proved_ || files::StampOf(path_) != proved_) {
        throw core::SetupError(core::error_texts::PayloadChanged(path_));
    }
}

void OpenPayloadRecords(database::DbQuery& query, const std::string& payloadPath) {
    query.SetSQL(payload_format::kRecordsQuery);
    query.Open();
    RequireSixRecords(query, payloadPath);
}

files::PendingFile SavePayloadRecord(database::DbQuery& query, const std::string& destination,
                                     const core::ChunkHook& hook) {
    const database::DbField file = query.FieldByName(payload_format::kFileColumn);
    const auto expected = DigestOfRecord(query, destination);
    files::PendingFile saved(destination);
    std::optional<database::RecordDigest> digest;
    if (expected) digest.emplace(expected->kind);
    bool writing = false;  // an error while writing names the destination itself
    try {
        file.Stream(hook, [&](const char* data, std::size_t length) {
            if (digest) digest->Update(data, length);
            writing = true;
            saved.Write(data, length);
            writing = false;
        });
    } catch (const core::SetupError&) {
        if (writing) throw;
        RecordDamaged(query, destination);
    }
    if (digest && !database::SameDigest(expected->hex, digest->HexDigest())) {
        RecordDamaged(query, destination);
    }
    saved.Complete();
    return saved;
}

files::PendingFile SaveNextPayloadRecord(database::DbQuery& query, const std::string& destination,
                                         const core::ChunkHook& hook) {
    query.Next();
    return SavePayloadRecord(query, destination, hook);
}

std::optional<files::PendingFile> SaveRuntimeLibrary(database::DbQuery& query,
                                                     const std::string& systemDir,
                                                     const core::ChunkHook& hook) {
    query.Next();
    const std::string library = systemDir + paths::kRuntimeLibrary;
    if (win::FileExists(library)) return std::nullopt;
    return SavePayloadRecord(query, library, hook);
}

files::PendingFile SaveDemoDatabase(database::DbQuery& query, const std::string& installDir,
                                    const core::ChunkHook& hook) {
    return SaveNextPayloadRecord(query, installDir + paths::kDemoDatabase, hook);
}

void PlaceDemoDatabase(files::PendingFile& demo, const core::ChunkHook& hook) {
    database::RemoveDatabaseSideFiles(demo.Destination());
    demo.Place(hook);
}

files::PendingFile SaveCleanSystemDatabase(database::DbQuery& query, const std::string& installDir,
                                           const core::ChunkHook& hook) {
    return SaveNextPayloadRecord(query, installDir + paths::kSystemDatabase, hook);
}

void RequireSystemDatabase(const database::DbQuery& records, const files::PendingFile& clean) {
    const auto lacks = payload_format::SystemDatabaseLacks(files::HostPath(clean.TemporaryPath()));
    if (!lacks.empty()) RecordDamaged(records, clean.Destination());
}

void OpenCleanSystemDatabase(database::DbConnection& connection, const files::PendingFile& clean,
                             const core::ChunkHook& hook) {
    connection.SetConnectionString(ConnectionString(clean.TemporaryPath()));
    connection.SetLoginPrompt(false);
    connection.SetImmutable(false);
    connection.SetUnjournaled(true);
    connection.SetProgressHook(hook);
    connection.Open();
}

void ReplaceSystemDatabase(files::PendingFile& clean,
                           std::unique_ptr<database::DatabaseLock>& earlier,
                           const core::ChunkHook& hook) {
    // Side files left at the path would be read as the clean database's own.
    if (earlier) {
        earlier->ClearSideFiles();
    } else {
        database::RemoveDatabaseSideFiles(clean.Destination());
    }
    clean.Place(hook);
    earlier.reset();
}
