/*
 * Builds, lists, checks and decodes the installer's payload, which is an SQLite database whose
 * INSTDB table holds one row per file. Build checks every file first, then writes the database
 * under a ".building" name and renames it onto the output only when all rows are in; any failure
 * removes the partial file. Each file is digested once before its row is inserted with a zeroblob
 * of the file's size, then streamed into that blob while being digested again, and a difference
 * between the two digests means the file changed. List and Check read an existing payload, Check
 * relying on the shared payload_format check and turning its problems into text. DecodeFieldText
 * reverses the field encoding, and DecodeSystemParams applies it to every SYSPARAMS column.
 */
#include "tools/korvane-payload/Payload.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include "platform/core/AsciiText.h"
#include "platform/core/SetupError.h"
#include "platform/database/Database.h"
#include "platform/database/Engine.h"
#include "platform/database/RecordDigest.h"
#include "utils/PayloadFormat.h"
#include "utils/mUtils.h"

namespace payload {
namespace {

namespace fs = std::filesystem;

// What build stores: damage is all a digest kept beside the bytes can reveal, and this one
// keeps pace with the disk.
constexpr database::DigestKind kBuildDigest = database::DigestKind::Xxh128;

// Every failure of this tool reaches its caller as std::runtime_error.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

using database::engine::Handle;
using database::engine::Statement;

using payload_format::kNameColumn;
const std::string kTable = payload_format::kTable;
const std::string kFileColumn = payload_format::kFileColumn;

// A file the tool reads, refused unless it is an SQLite database.
Handle OpenReadOnly(const fs::path& file) {
    // Checking the kind first gives a plain message for a file that is not a database.
    if (database::engine::KindOfFile(file) != database::engine::FileKind::SQLite) {
        Fail(file.string() + ": not an SQLite database");
    }
    return Handle(file.string(), SQLITE_OPEN_READONLY, file.string());
}

// The digest kind a row carries, by the shared rule, from its digest columns as
// DigestSelectList gives them from firstColumn on.
std::optional<database::DigestKind> StoredDigestKind(const Statement& row, int firstColumn) {
    payload_format::DigestValues values;
    // values.size() consecutive text columns are read, starting at firstColumn.
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = row.Text(firstColumn + static_cast<int>(i));
    }
    const auto carried = payload_format::CarriedDigestOf(std::move(values));
    return carried ? std::optional(carried->kind) : std::nullopt;
}

std::set<std::string> ColumnsOf(const Handle& db, const std::string& table) {
    const std::string sql = "SELECT name FROM pragma_table_info('" + table + "')";
    Statement info(db.get(), sql, sql);
    std::set<std::string> columns;
    while (info.Step()) columns.insert(info.Text(0));
    return columns;
}

// ---- Build ----

std::int64_t ValueLimit() {
    const Handle memory(":memory:", SQLITE_OPEN_READWRITE, "memory");
    return sqlite3_limit(memory.get(), SQLITE_LIMIT_LENGTH, -1);
}

// Runs before anything is written, so an unfit file leaves no partial output.
void RefuseUnfitFiles(const PayloadFiles& files) {
    const std::int64_t limit = ValueLimit();
    for (const auto& file : files) {
        std::error_code error;
        // False for a missing path, a directory, or a path that cannot be examined.
        if (!fs::is_regular_file(file, error)) Fail(file.string() + ": not a readable file");
        const auto size = static_cast<std::int64_t>(fs::file_size(file, error));
        // On error file_size returns -1, which is why the error is checked before size is used.
        if (error) Fail(file.string() + ": " + error.message());
        if (size > limit) {
            Fail(file.string() + ": " + std::to_string(size) + " bytes is over the limit of " +
                 std::to_string(limit) + " bytes for one value in an SQLite database");
        }
    }
}

// The build digest of a file, read chunk by chunk.
std::string FileDigest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file.string() + ": cannot be read");
    std::vector<char> chunk(database::engine::kChunkSize);
    database::RecordDigest digest(kBuildDigest);
    // The last, short read fails yet sets gcount, so its bytes are still digested. The loop ends
    // once a read yields nothing.
    while (in.read(chunk.data(), database::engine::kChunkSize) || in.gcount() > 0) {
        digest.Update(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // bad() tells a read error apart from the failbit that the normal end of file sets.
    if (in.bad()) Fail(file.string() + ": read failed");
    return digest.HexDigest();
}

// Streams the file into the row's zero-filled FDB; returns the build digest of the bytes
// streamed.
std::string StreamFileIntoBlob(Handle& db, std::int64_t rowid, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file.string() + ": cannot be read");
    std::vector<char> chunk(database::engine::kChunkSize);
    database::RecordDigest digest(kBuildDigest);
    // Advanced by each chunk's length, and compared with the file size at the end.
    int offset = 0;
    try {
        // The blob handle writes into the row's existing FDB bytes and cannot grow them, so the
        // zeroblob must already be the file's size.
        database::engine::Blob blob(db.get(), {kTable, kFileColumn, rowid}, true);
        while (in.read(chunk.data(), database::engine::kChunkSize) || in.gcount() > 0) {
            const auto length = static_cast<int>(in.gcount());
            digest.Update(chunk.data(), static_cast<std::size_t>(length));
            blob.Write(chunk.data(), length, offset);
            offset += length;
        }
    } catch (const core::SetupError& error) {
        Fail(file.string() + ": " + error.Message());
    }
    // A file that grew or shrank since the row was sized leaves offset different from its size
    // now.
    if (in.bad() || offset != static_cast<std::int64_t>(fs::file_size(file))) {
        Fail(file.string() + ": read failed or the file changed while it was read");
    }
    return digest.HexDigest();
}

void WritePayload(const fs::path& out, const PayloadFiles& files) {
    Handle db(out.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, out.string());
    // Large pages: the installer reads each value by rowid, page after page.
    db.Exec("PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
    // FDB last: SQLite then writes a zeroblob's pages without making the zeros in memory.
    const std::string digestColumn(database::DigestColumn(kBuildDigest));
    db.Exec("CREATE TABLE INSTDB (UID INTEGER PRIMARY KEY, Name TEXT NOT NULL, " + digestColumn +
            " TEXT, FDB BLOB)");
    // All rows go into one transaction, committed at the end.
    db.Exec("BEGIN");
    for (std::size_t i = 0; i < files.size(); ++i) {
        // UIDs run from 1 in the order of files.
        const std::int64_t uid = static_cast<std::int64_t>(i) + 1;
        // The digest goes in with the row: setting it afterwards would rewrite the whole row,
        // the file's bytes with it, in memory.
        const std::string digest = FileDigest(files[i]);
        const std::string sql = "INSERT INTO INSTDB (UID, Name, " + digestColumn +
                                ", FDB) VALUES (?, ?, ?, zeroblob(?))";
        Statement insert(db.get(), sql, sql);
        insert.Bind(1, uid);
        // Only the file name is stored, not its directory.
        insert.Bind(2, files[i].filename().string());
        insert.Bind(3, digest);
        // The zeroblob is sized from the file as it is now. A later change shows up in the
        // streaming or in the digest comparison below.
        insert.Bind(4, static_cast<std::int64_t>(fs::file_size(files[i])));
        insert.Step();
        if (StreamFileIntoBlob(db, uid, files[i]) != digest) {
            Fail(files[i].string() + ": the file changed while it was read");
        }
    }
    db.Exec("COMMIT");
}

// ---- Check ----

// The digest columns as items of a select list, in the installer's order of preference: the
// payload's own column, or NULL where it has none.
std::string DigestSelectList(const std::set<std::string>& columns) {
    // Each item begins with ", " so that it can follow columns already selected. Positions follow
    // kDigestKinds, so a missing column keeps its place as NULL.
    std::string list;
    for (const database::DigestKind kind : database::kDigestKinds) {
        const std::string column(database::DigestColumn(kind));
        list += ", " + (columns.count(column) ? column : std::string("NULL"));
    }
    return list;
}

// "row 3 (UID 3)".
std::string RowText(const payload_format::RecordRef& record) {
    return "row " + std::to_string(record.position) + " (UID " + record.uid + ")";
}

// A problem of the shared check, as a release engineer reads it.
std::string ProblemText(const payload_format::Problem& problem) {
    using payload_format::Fault;
    const std::string digest(database::DigestName(problem.digest));
    // SystemDatabase ends the switch and, like any other fault, is reported by its detail text.
    switch (problem.fault) {
        case Fault::Unopened:
        case Fault::LogMode:
            return problem.detail;
        case Fault::NoRecordsTable:
            return "no table INSTDB can be read: " + problem.detail;
        case Fault::NoColumn:
            return "INSTDB has no column " + problem.detail;
        case Fault::TooFewRecords:
            return "INSTDB holds " + std::to_string(problem.records) +
                   " rows; an installation needs " + std::to_string(payload_format::kRecordCount);
        case Fault::Unreadable:
            return RowText(problem.record) + " cannot be read: " + problem.detail;
        case Fault::MalformedDigest:
            return RowText(problem.record) + ": its " +
                   std::string(database::DigestColumn(problem.digest)) +
                   " value is not a well-formed " + digest + " digest";
        case Fault::Mismatch:
            return RowText(problem.record) + " does not match its " + digest + " checksum";
        case Fault::SystemDatabase:
            break;
    }
    return problem.detail;
}

// ---- Decode ----

// The encoding writes lower-case digits only.
int HexDigit(char c) { return c == core::AsciiLower(c) ? core::HexValue(c) : -1; }

// Two digits make one byte, high digit first: "6bf4" gives 0x6b then 0xf4.
std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) Fail("an odd number of hexadecimal digits");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) Fail("not lower-case hexadecimal: " + hex.substr(i, 2));
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

// The scrambled text is made of digits and commas only, never a 0 byte, so a stored byte
// that equals the key's high byte is a source byte kept because it scrambled to 0.
std::string Unscramble(const std::string& stored, std::uint16_t key) {
    std::string source;
    for (const char c : stored) {
        const auto byte = static_cast<unsigned char>(c);
        const auto high = static_cast<unsigned char>(key >> 8);
        // The key moves on with the scrambled byte: 0 for a byte kept as it is, otherwise the
        // stored byte. With key 27541 the high byte is 107 = 'k', so a stored 'k' decodes to 'k'
        // and the key becomes 27541 * 11 + 12 = 40819 (mod 65536), whose high byte is 159. Stored
        // 0xf4 ^ 159 then gives 'k' again.
        const unsigned char scrambled = byte == high ? 0 : byte;
        source += static_cast<char>(byte == high ? high : byte ^ high);
        key = static_cast<std::uint16_t>((key + scrambled) * 11 + 12);
    }
    return source;
}

}  // namespace

void Build(const fs::path& out, const PayloadFiles& files) {
    RefuseUnfitFiles(files);
    // The partial output sits beside out, so the final rename stays within one directory.
    const fs::path building = fs::path(out).concat(".building");
    std::error_code ignored;
    // Any ".building" file left from an earlier run is removed first. The error is ignored, since
    // the file is usually absent.
    fs::remove(building, ignored);
    try {
        WritePayload(building, files);
        // out appears only once WritePayload has committed every row.
        fs::rename(building, out);
    } catch (...) {
        fs::remove(building, ignored);
        throw;
    }
}

std::vector<Entry> List(const fs::path& payloadFile) {
    const Handle db = OpenReadOnly(payloadFile);
    const auto columns = ColumnsOf(db, kTable);
    // Without a Name column, '' is selected, so every entry's name is empty.
    const bool named = columns.count(kNameColumn) > 0;
    const std::string sql = std::string("SELECT UID, length(FDB), ") +
                            (named ? kNameColumn : "''") + DigestSelectList(columns) +
                            " FROM INSTDB ORDER BY UID";
    Statement rows(db.get(), sql, sql);
    std::vector<Entry> entries;
    while (rows.Step()) {
        Entry entry;
        entry.uid = rows.Integer(0);
        // length(FDB) is NULL when FDB is NULL, and size then keeps the Entry default.
        if (sqlite3_column_type(rows.get(), 1) != SQLITE_NULL) entry.size = rows.Integer(1);
        entry.name = rows.Text(2);
        // The digest columns follow UID, the length and the name, so they start at column 3.
        entry.digest = StoredDigestKind(rows, 3);
        entries.push_back(std::move(entry));
    }
    return entries;
}

CheckResult Check(const fs::path& payloadFile) {
    database::DbConnection connection;
    connection.SetHostFile(payloadFile);
    const auto verdict = payload_format::CheckPayload(connection);
    CheckResult result;
    for (const auto& problem : verdict.problems) result.problems.push_back(ProblemText(problem));
    // Such a record installs unchecked: worth knowing, not a reason to refuse the payload.
    if (verdict.hasDigestColumn) {
        for (const auto& record : verdict.unchecked) {
            result.notes.push_back(RowText(record) + " carries no digest: it installs unchecked");
        }
    }
    result.hasDigestColumn = verdict.hasDigestColumn;
    result.checkedBy = verdict.checkedBy;
    return result;
}

std::string DecodeFieldText(const std::string& encoded) {
    // Undoes the encoding in reverse order, first hex to bytes and then unscrambling with the same
    // key. For "abc" this gives the codes "5755445756445757".
    const std::string codes = Unscramble(FromHex(encoded), kFieldTextKey);
    // Each character was written as a two-digit decimal code, so an odd count cannot be decoded.
    if (codes.size() % 2 != 0) Fail("an odd number of code digits");
    std::string decimals;
    for (std::size_t i = 0; i < codes.size(); i += 2) {
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        if (!isDigit(codes[i]) || !isDigit(codes[i + 1])) Fail("not a code: " + codes.substr(i, 2));
        const int code = (codes[i] - '0') * 10 + (codes[i + 1] - '0');
        // Only 44 (',') and 48 to 57 ('0' to '9') are accepted: "57,55,44" gives "97,".
        if (code != ',' && (code < '0' || code > '9')) {
            Fail("not the code of a digit or a comma: " + std::to_string(code));
        }
        decimals += static_cast<char>(code);
    }
    std::string text;
    // An empty input decodes to an empty text, because the loop below would refuse an empty
    // number.
    if (decimals.empty()) return text;
    std::size_t start = 0;
    for (;;) {
        const auto end = decimals.find(',', start);
        const std::string number = decimals.substr(start, end - start);
        // Refuses an empty number (a leading, trailing or doubled comma), more than three digits,
        // or a value over 255. "97,98,99" passes and gives "abc".
        if (number.empty() || number.size() > 3 || std::stoi(number) > 255) {
            Fail("not a byte value: '" + number + "'");
        }
        text += static_cast<char>(std::stoi(number));
        if (end == std::string::npos) return text;
        start = end + 1;
    }
}

std::vector<std::vector<StoredParam>> DecodeSystemParams(const fs::path& systemDb) {
    const Handle db = OpenReadOnly(systemDb);
    std::string select = "SELECT ";
    for (const char* column : payload_format::kSystemParamsColumns) {
        // "SELECT " is 7 characters, so every column but the first gets a leading comma.
        select += std::string(select.size() > 7 ? ", " : "") + column;
    }
    select += " FROM SYSPARAMS";
    Statement rows(db.get(), select, select);
    std::vector<std::vector<StoredParam>> result;
    while (rows.Step()) {
        std::vector<StoredParam> row;
        for (int i = 0; i < static_cast<int>(std::size(payload_format::kSystemParamsColumns));
             ++i) {
            const std::string column = payload_format::kSystemParamsColumns[i];
            try {
                // Columns are read in kSystemParamsColumns order, and a decoding failure is raised
                // again naming the column.
                row.push_back({column, DecodeFieldText(rows.Text(i))});
            } catch (const std::runtime_error& error) {
                Fail("SYSPARAMS." + column + ": " + error.what());
            }
        }
        result.push_back(std::move(row));
    }
    return result;
}

}  // namespace payload
