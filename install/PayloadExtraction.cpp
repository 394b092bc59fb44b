#include "install/PayloadExtraction.h"

#include "install/InstallPaths.h"
#include "install/SystemParams.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/core/WinTime.h"
#include "platform/database/Database.h"
#include "platform/database/DatabaseFiles.h"
#include "platform/database/RecordDigest.h"
#include "platform/files/PendingFile.h"
#include "platform/files/WinFiles.h"
#include "utils/PayloadFormat.h"

namespace {

using payload_format::kRecordCount;

std::string ConnectionString(const std::string& dataSource) {
    return std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dataSource + ";" +
           "Persist Security Info=False" + ";Jet OLEDB:Database";
}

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

// "MachineData.qdb" of "\Data\MachineData.qdb" (the fixed names are ASCII).
std::string_view NameOf(std::string_view suffix) { return suffix.substr(suffix.rfind('\\') + 1); }

// The hidden temporaries a copy or delete of a run cut short left in "\Data": each may be
// as large as the payload.
void RemoveLeftDataTemporaries(const std::string& installDir) {
    win::RemoveLeftTemporaries(installDir + paths::kDataFolder, [](const std::string& name) {
        return name == NameOf(paths::kSystemDatabase) ||
               name == NameOf(paths::kEarlierSystemDatabase);
    });
}

// An earlier .old copy moves to a dated name, on the disk before it takes it: it may be the
// only copy of the person's data.
void KeepUnderDatedName(const std::string& installDir, const std::string& earlier) {
    database::SettleDatabase(earlier);
    const std::string dated = FreeDatedName(installDir);
    if (!win::FlushFileToDisk(earlier) || !win::MoveFileA(earlier, dated) ||
        !win::FlushFolderToDisk(installDir + paths::kDataFolder)) {
        throw core::SetupError(core::error_texts::FileNotRenamed(earlier, dated));
    }
}

// A run cut short between the payload copy and the swap leaves the payload under the system
// database's name: it has INSTDB and none of the system's own tables.
bool IsPayloadCopy(const std::string& database) {
    return database::DatabaseHasTable(database, "INSTDB") &&
           !database::DatabaseHasTable(database, "SYSPARAMS");
}

// The folder the setup runs from, by which the person knows the payload.
std::string SetupFolderOf(const std::string& payloadPath) {
    return payloadPath.substr(0, payloadPath.size() - std::string_view(paths::kPayload).size());
}

void RequireSixRecords(database::DbQuery& query, const std::string& payloadPath) {
    const int files = query.RecordCount();
    if (files < kRecordCount) {
        query.Close();
        throw core::SetupError(
            core::error_texts::PayloadIncomplete(SetupFolderOf(payloadPath), files));
    }
}

// The record's place in UID order, by the file it is written to: every destination the
// install sequence gives ends in one of these names.
int PositionOf(const std::string& destination) {
    using payload_format::Record;
    const std::pair<const char*, Record> kFiles[] = {
        {paths::kProgram, Record::Program},
        {paths::kNewSystemDatabase, Record::SystemDatabase},
        {paths::kManual, Record::Manual},
        {paths::kReadMe, Record::ReadMe},
        {paths::kRuntimeLibrary, Record::RuntimeLibrary},
        {paths::kDemoDatabase, Record::DemoDatabase}};
    for (const auto& [suffix, record] : kFiles) {
        if (destination.ends_with(suffix)) return static_cast<int>(record);
    }
    return static_cast<int>(Record::Program);
}

// The digest the current record carries; one that is no digest of its kind stops the
// installation.
std::optional<payload_format::CarriedDigest> DigestOfRecord(database::DbQuery& query,
                                                            const std::string& destination) {
    auto carried = payload_format::DigestOfRecord(query);
    if (carried && !carried->wellFormed) {
        throw core::SetupError(core::error_texts::PayloadFileNotWritten(PositionOf(destination)));
    }
    return carried;
}

// The first problem of a payload, as the installation reports it, naming the folder that
// holds it.
std::string FirstProblem(const payload_format::Problem& problem, const std::string& payload) {
    using payload_format::Fault;
    namespace texts = core::error_texts;
    const std::string folder = SetupFolderOf(payload);
    switch (problem.fault) {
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

// The payload's structural check, before its copy may displace anything.
void ProvePayload(const std::string& payload, const core::ChunkHook& hook) {
    database::DbConnection connection;
    // Quoted: the distribution folder's name may hold ";".
    connection.SetConnectionString(ConnectionString('"' + payload + '"'));
    connection.SetLoginPrompt(false);
    connection.SetProgressHook(hook);
    const auto verdict = payload_format::CheckPayload(connection, hook);
    if (!verdict.Sound()) throw core::SetupError(FirstProblem(verdict.problems.front(), payload));
}

}  // namespace

std::string SystemDatabaseConnectionString(const std::string& installDir) {
    return ConnectionString(installDir + paths::kSystemDatabase);
}

void KeepEarlierSystemDatabase(const std::string& installDir) {
    const std::string database = installDir + paths::kSystemDatabase;
    const std::string earlier = installDir + paths::kEarlierSystemDatabase;
    RemoveLeftDataTemporaries(installDir);
    if (!win::FileExists(database)) return;
    // A copy of the file alone would lose what its journal holds, or keep a half-done change.
    database::SettleDatabase(database);
    // The person's data of that run is in the .old copy already.
    if (IsPayloadCopy(database)) return;
    // The .old copy may be the only copy of the user's real data: after a first reinstall,
    // MachineData.qdb holds a clean database, and copying it over the .old would lose it.
    if (win::FileExists(earlier)) KeepUnderDatedName(installDir, earlier);
    database::RemoveDatabaseSideFiles(earlier);
    // The payload copy replaces the database next, so a copy that failed, or one that a power
    // cut could still take back, would lose it.
    if (!win::CopyFileToDisk(database, earlier)) {
        throw core::SetupError(
            core::error_texts::FileNotCopied(database, earlier, win::LastCopyErrorText()));
    }
}

void CopyPayloadIntoPlace(const std::string& sourceDir, const std::string& installDir,
                          const core::ChunkHook& hook) {
    const std::string payload = sourceDir + paths::kPayload;
    const std::string database = installDir + paths::kSystemDatabase;
    // A broken payload must not displace the database in place.
    ProvePayload(payload, hook);
    // Side files left at the path would be read as the payload copy's own journal.
    database::RemoveDatabaseSideFiles(database);
    // Nothing may open the database after a failed copy: it would be the earlier one. The
    // copy is not flushed: it is deleted at the swap, and a run cut short before then is
    // repeated from the payload.
    if (!win::CopyFileA(payload, database, false, hook)) {
        throw core::SetupError(
            core::error_texts::FileNotCopied(payload, database, win::LastCopyErrorText()));
    }
    win::SetFileAttributesA(database, win::FILE_ATTRIBUTE_NORMAL);
}

void OpenSystemDatabase(database::DbConnection& connection, const std::string& installDir,
                        const core::ChunkHook& hook) {
    connection.SetConnectionString(SystemDatabaseConnectionString(installDir));
    connection.SetLoginPrompt(false);
    connection.SetProgressHook(hook);
    connection.Open();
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
    if (!expected) return file.SaveToPendingFile(destination, hook);
    const auto verify = [&](const std::string& actual) {
        if (!database::SameDigest(expected->hex, actual)) {
            throw core::SetupError(
                core::error_texts::PayloadFileNotWritten(PositionOf(destination)));
        }
    };
    return file.SaveToPendingFile(destination, hook, database::DigestCheck{expected->kind, verify});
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

void SwapInSystemDatabase(database::DbQuery& query, database::DbConnection& connection,
                          const std::string& installDir, const core::ChunkHook& hook) {
    const std::string database = installDir + paths::kSystemDatabase;
    const std::string extracted = installDir + paths::kNewSystemDatabase;
    query.Close();
    connection.Close();
    // The payload copy holds every file of the payload: large enough to pump while it goes.
    if (!win::DeleteFileA(database, hook) && PathExists(database)) {
        throw core::SetupError(core::error_texts::FileNotDeleted(database, {}));
    }
    database::RemoveDatabaseSideFiles(database);
    // Temp.qdb's bytes went to the disk before it took its name; the folder makes the new
    // name last.
    if (!win::MoveFileA(extracted, database) ||
        !win::FlushFolderToDisk(installDir + paths::kDataFolder)) {
        throw core::SetupError(core::error_texts::FileNotRenamed(extracted, database));
    }
}
