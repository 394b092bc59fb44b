#pragma once
// The payload Setup.data as the installer and the payload tool both read it: its table and
// columns, its six records and their roles, the system database it must carry, the digest a
// record carries, and the one structural check that says whether an installation can run
// from it. Both use this check, so they never disagree on a payload.

#include <array>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/ChunkHook.h"
#include "platform/database/RecordDigest.h"

namespace database {
class DbConnection;
class DbQuery;
}  // namespace database

namespace payload_format {

inline constexpr char kTable[] = "INSTDB";
inline constexpr char kUidColumn[] = "UID";
inline constexpr char kFileColumn[] = "FDB";
inline constexpr char kNameColumn[] = "Name";
inline constexpr char kRecordsQuery[] = "SELECT * FROM INSTDB ORDER BY UID";

// The records an installation delivers, by their place in UID order; rows after the sixth
// are never read.
enum class Record { Program = 1, SystemDatabase, Manual, ReadMe, RuntimeLibrary, DemoDatabase };
inline constexpr int kRecordCount = static_cast<int>(Record::DemoDatabase);

// What the system database (record 2) must hold: the installation writes these columns.
struct RequiredTable {
    const char* name;
    std::span<const char* const> columns;
};
inline constexpr const char* kSystemParamsColumns[] = {"CN",   "CA",  "PN", "DP",
                                                       "InsD", "BkD", "BkP"};
inline constexpr const char* kInstallLogColumns[] = {"MEMID", "MDate", "MTime", "BeiZhu", "Uid"};
inline constexpr RequiredTable kSystemDatabaseTables[] = {{"SYSPARAMS", kSystemParamsColumns},
                                                          {"MMRecord", kInstallLogColumns}};

// The digest a record carries: the value of the first digest column, in the order of
// kDigestKinds, that holds a non-empty one. A value that is not a well-formed digest of its
// kind makes the record unsound.
struct CarriedDigest {
    database::DigestKind kind;
    std::string hex;
    bool wellFormed;
};
// The values of a record's digest columns in the order of kDigestKinds, empty where the payload
// has no such column or the record holds none.
using DigestValues = std::array<std::string, std::size(database::kDigestKinds)>;
std::optional<CarriedDigest> CarriedDigestOf(DigestValues values);
// The digest the current record of a records query carries.
std::optional<CarriedDigest> DigestOfRecord(database::DbQuery& query);

enum class Fault {
    Unopened,         // detail: the engine adapter's message, which names the file
    LogMode,          // detail: the same, for a file kept in write-ahead-log mode
    NoRecordsTable,   // detail: the engine's message on the records query
    NoColumn,         // detail: the column INSTDB lacks
    TooFewRecords,    // records: how many there are
    Unreadable,       // a record; detail: the engine's message
    MalformedDigest,  // a record; digest: the kind of the value that is no digest
    Mismatch,         // a record; digest: the kind it does not match
    SystemDatabase,   // detail: what record 2 lacks to be a system database
};

// A record by its place in UID order and its UID, as text.
struct RecordRef {
    int position = 0;
    std::string uid;
};

struct Problem {
    Fault fault;
    std::string detail;
    RecordRef record;
    database::DigestKind digest = database::DigestKind::Xxh128;
    int records = 0;
};

struct Verdict {
    // Every problem that stops an installation, the first first; none when sound.
    std::vector<Problem> problems;
    // Records that carry no digest: they install unchecked.
    std::vector<RecordRef> unchecked;
    // Whether INSTDB has a digest column at all.
    bool hasDigestColumn = false;
    // How many records matched their digest, by its kind.
    std::map<database::DigestKind, int> checkedBy;

    bool Sound() const { return problems.empty(); }
};

// Opens the payload on connection (its file set by the caller) in place, as the installation
// reads it (immutable: a side file is never read, a write-ahead log header refused), and checks it:
// an SQLite database whose INSTDB has UID and FDB and at least six records, each of the six read in
// full and matching the digest it carries, the second an SQLite database holding
// kSystemDatabaseTables. The second record is read to a scratch file in the system's
// temporary folder, checked there and removed. Records stream in chunks, calling hook
// between them: memory does not grow with the payload. The connection is closed after.
Verdict CheckPayload(database::DbConnection& connection, const core::ChunkHook& hook = {});
// The same check without reading the records' bytes: what a reader that checks each record as
// it goes, and record 2 once it holds it, must know before it starts. The records' digests
// are looked at, not compared; the verdict has no Mismatch, Unreadable or SystemDatabase.
Verdict CheckStructure(database::DbConnection& connection);

// What the system database in file (record 2, written out) lacks of kSystemDatabaseTables to
// serve an installation, in words; nothing when it serves.
std::vector<std::string> SystemDatabaseLacks(const std::filesystem::path& file);

}  // namespace payload_format
