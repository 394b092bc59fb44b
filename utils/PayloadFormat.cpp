/*
 * Implements the one payload check that the installer and the tool share. Check opens the
 * connection immutable, and RecordsProblems confirms that INSTDB has UID and FDB and enough rows.
 * Only when those are sound does CheckRecords walk the first six rows in UID order through
 * CheckRecord. CheckRecord takes each row's carried digest from DigestOfRecord and, when reading,
 * streams FDB in chunks into that digest and, for row 2, into a scratch file that
 * SystemDatabaseLacks then opens read-only. All findings accumulate in one Verdict in the order
 * found, and CheckStructure runs the same path without reading bytes.
 */
#include "utils/PayloadFormat.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/SetupError.h"
#include "platform/database/Database.h"
#include "platform/files/ScratchFile.h"

namespace payload_format {

// The first non-empty value in kDigestKinds order wins, even when it is malformed: an empty XXH128
// with a SHA256 value gives a SHA256 digest, but a malformed XXH128 is returned with wellFormed
// false and never falls through to SHA256.
std::optional<CarriedDigest> CarriedDigestOf(DigestValues values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].empty()) continue;
        const database::DigestKind kind = database::kDigestKinds[i];
        const bool wellFormed = database::IsDigestText(kind, values[i]);
        return CarriedDigest{kind, std::move(values[i]), wellFormed};
    }
    return std::nullopt;
}

// A missing column leaves its slot empty, so a payload without the column and a row with an empty
// value are treated alike.
std::optional<CarriedDigest> DigestOfRecord(database::DbQuery& query) {
    DigestValues values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto column = query.FindField(database::DigestColumn(database::kDigestKinds[i]));
        if (column) values[i] = column->AsString();
    }
    return CarriedDigestOf(std::move(values));
}

namespace {

namespace fs = std::filesystem;

// Builds a problem tied to no record, for faults about the file or the table as a whole.
Problem Of(Fault fault, std::string detail) { return {fault, std::move(detail), {}}; }

bool HasDigestColumn(database::DbQuery& query) {
    for (const database::DigestKind kind : database::kDigestKinds) {
        if (query.FindField(database::DigestColumn(kind))) return true;
    }
    return false;
}

// INSTDB with UID and FDB and six records, or the problems that say why not.
std::vector<Problem> RecordsProblems(database::DbQuery& query) {
    // A failed records query, such as a missing INSTDB, is the only problem reported; the columns
    // are not looked at then.
    try {
        query.SetSQL(kRecordsQuery);
        query.Open();
    } catch (const core::SetupError& error) {
        return {Of(Fault::NoRecordsTable, error.Message())};
    }
    std::vector<Problem> problems;
    for (const char* column : {kUidColumn, kFileColumn}) {
        if (!query.FindField(column)) problems.push_back(Of(Fault::NoColumn, column));
    }
    // The count is checked only when both columns exist; rows beyond the sixth are allowed.
    if (problems.empty() && query.RecordCount() < kRecordCount) {
        Problem tooFew = Of(Fault::TooFewRecords, {});
        tooFew.records = query.RecordCount();
        problems.push_back(tooFew);
    }
    return problems;
}

// Reads the current record in full, to its digest and to also when given, and compares; or,
// when read is false, only looks at the digest it carries.
void CheckRecord(database::DbQuery& query, int position, bool read, const core::ChunkHook& hook,
                 files::ScratchFile* also, Verdict& verdict) {
    // Taken before streaming, so every problem this call adds names the same position and UID.
    const RecordRef record{position, query.FieldByName(kUidColumn).AsString()};
    const auto Add = [&](Fault fault, std::string detail, database::DigestKind kind) {
        verdict.problems.push_back({fault, std::move(detail), record, kind});
    };
    const auto carried = DigestOfRecord(query);
    // A row without a digest is only noted, not a problem, while a malformed one is a problem but
    // is still read below.
    if (!carried) verdict.unchecked.push_back(record);
    if (carried && !carried->wellFormed) Add(Fault::MalformedDigest, {}, carried->kind);
    if (!read) return;
    std::optional<database::RecordDigest> digest;
    // Only a well-formed digest is computed, so a row with a malformed digest is streamed for
    // readability and the scratch copy but never compared.
    if (carried && carried->wellFormed) digest.emplace(carried->kind);
    // A scratch file that cannot be written (a full temporary folder) says nothing of the
    // payload: it stops the check with its own message.
    std::optional<core::SetupError> scratchFault;
    // Scratch write errors are caught inside the chunk callback so they are not reported as
    // Unreadable. Writing stops after the first one, and the error is rethrown once streaming
    // ends. Read errors are tagged with the default XXH128 kind.
    try {
        query.FieldByName(kFileColumn).Stream(hook, [&](const char* data, std::size_t length) {
            if (digest) digest->Update(data, length);
            try {
                if (also && !scratchFault) also->Write(data, length);
            } catch (const core::SetupError& error) {
                scratchFault = error;
            }
        });
    } catch (const core::SetupError& error) {
        Add(Fault::Unreadable, error.Message(), database::DigestKind::Xxh128);
        return;
    }
    if (scratchFault) throw *scratchFault;
    if (!digest) return;
    // A match counts toward checkedBy under the carried kind, and a mismatch is a problem instead.
    if (!database::SameDigest(carried->hex, digest->HexDigest())) {
        Add(Fault::Mismatch, {}, carried->kind);
    } else {
        ++verdict.checkedBy[carried->kind];
    }
}

}  // namespace

std::vector<std::string> SystemDatabaseLacks(const fs::path& file) {
    std::error_code error;
    // An empty row 2 is reported without trying to open it.
    if (fs::file_size(file, error) == 0) return {"row 2 (the system database) holds no file"};
    database::DbConnection connection;
    connection.SetHostFile(file);
    connection.SetReadOnly(true);
    try {
        connection.Open();
    } catch (const core::SetupError&) {
        return {"row 2 (the system database) is not an SQLite database"};
    }
    std::vector<std::string> lacks;
    // Each missing table gives one entry and skips its columns; each missing column of a present
    // table gives its own entry.
    for (const RequiredTable& table : kSystemDatabaseTables) {
        database::DbQuery query(connection);
        query.SetSQL(std::string("SELECT * FROM ") + table.name);
        try {
            query.Open();
        } catch (const core::SetupError&) {
            lacks.push_back(std::string("the system database (row 2) has no table ") + table.name);
            continue;
        }
        for (const char* column : table.columns) {
            if (query.FindField(column)) continue;
            lacks.push_back(std::string("the system database (row 2): table ") + table.name +
                            " has no column " + column);
        }
    }
    return lacks;
}

namespace {

void CheckRecords(database::DbQuery& query, bool read, const core::ChunkHook& hook,
                  Verdict& verdict) {
    // The scratch file for row 2 exists only when bytes are read, so CheckStructure never creates
    // one.
    verdict.hasDigestColumn = HasDigestColumn(query);
    std::optional<files::ScratchFile> systemDatabase;
    if (read) systemDatabase.emplace();
    // RecordsProblems has already ensured at least six rows, so Next is called once after each of
    // the six; hook runs between rows as well as between chunks.
    for (int position = 1; position <= kRecordCount; ++position, query.Next()) {
        const bool isSystem = position == static_cast<int>(Record::SystemDatabase);
        CheckRecord(query, position, read, hook,
                    isSystem && systemDatabase ? &*systemDatabase : nullptr, verdict);
        if (hook) hook();
    }
    // Row 2 is examined only after all six rows are streamed, and its lacks are added after any
    // row problems.
    if (!systemDatabase) return;
    for (auto& lack : SystemDatabaseLacks(systemDatabase->path())) {
        verdict.problems.push_back(Of(Fault::SystemDatabase, std::move(lack)));
    }
}

// A write-ahead-log file is reported as LogMode and any other open failure as Unopened; either
// ends the check with that single problem.
Verdict Check(database::DbConnection& connection, bool read, const core::ChunkHook& hook) {
    Verdict verdict;
    connection.SetImmutable(true);
    try {
        connection.Open();
    } catch (const database::LogModeError& error) {
        verdict.problems.push_back(Of(Fault::LogMode, error.Message()));
        return verdict;
    } catch (const core::SetupError& error) {
        verdict.problems.push_back(Of(Fault::Unopened, error.Message()));
        return verdict;
    }
    database::DbQuery query(connection);
    verdict.problems = RecordsProblems(query);
    // Rows are walked only when the table has its columns and enough rows.
    if (verdict.Sound()) CheckRecords(query, read, hook, verdict);
    query.Close();
    connection.Close();
    return verdict;
}

}  // namespace

Verdict CheckPayload(database::DbConnection& connection, const core::ChunkHook& hook) {
    return Check(connection, true, hook);
}

Verdict CheckStructure(database::DbConnection& connection) { return Check(connection, false, {}); }

}  // namespace payload_format
