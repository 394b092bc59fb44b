// The installer's proof of a payload and the payload tool's check give every payload the same
// verdict: they are one check, and a payload either tool calls broken never installs.

#include <gtest/gtest.h>

#include <functional>

#include "install/DataStepsFixture.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/database/RecordDigest.h"
#include "support/ErrorText.h"
#include "tools/korvane-payload/Payload.h"

namespace fs = std::filesystem;
using testing_support::DataStepsTest;
using testing_support::PayloadRow;
using testing_support::SqliteFile;

namespace {

// Feeds the record's bytes into a fresh digest of the given kind and returns its hex form; a null
// record feeds nothing, so it gets the same digest as an empty one.
std::string DigestOf(database::DigestKind kind, const std::optional<std::string>& bytes) {
    database::RecordDigest digest(kind);
    if (bytes) digest.Update(bytes->data(), bytes->size());
    return digest.HexDigest();
}

// Each case builds one Setup.data through these helpers, then both the payload tool and the
// installer judge that same file.
class PayloadVerdict : public DataStepsTest {
public:
    // The six usual rows, each carrying its digest of that kind.
    std::vector<PayloadRow> Signed(database::DigestKind kind) {
        auto rows = SixRows();
        // The conditional picks which column to fill, so a row carries only the digest of the kind
        // asked for and the other column stays as SixRows left it.
        for (auto& row : rows) {
            (kind == database::DigestKind::Xxh128 ? row.xxh128 : row.sha256) =
                DigestOf(kind, row.file);
        }
        return rows;
    }
    // Signed rows, then one changed after its digest was taken.
    std::vector<PayloadRow> Damaged(std::size_t index) {
        // The digest is taken first and the bytes changed after, so the stored XXH128 no longer
        // matches; a null record becomes the single byte "!".
        auto rows = Signed(database::DigestKind::Xxh128);
        rows[index].file = rows[index].file.value_or("") + "!";
        return rows;
    }
    // Signed rows whose system database (row 2) is made from sql instead.
    std::vector<PayloadRow> WithSystemDatabase(const std::string& sql) {
        // The scratch file is removed first so that the CREATE TABLE statements start on an empty
        // database instead of meeting tables left by an earlier case.
        const auto file = prefix.scratch() / "system.qdb";
        fs::remove(file);
        SqliteFile(file).Exec(sql);
        // These rows carry no digests, so only the structure of the system database decides the
        // verdict.
        auto rows = SixRows();
        rows[1].file = test_files::Read(file);
        return rows;
    }
    fs::path PayloadFile() const { return Host(sourceDir) / "Setup.data"; }
    void PutSql(const std::string& sql) {
        // Removed first so that tables from an earlier case never mix into the new payload.
        fs::remove(PayloadFile());
        SqliteFile(PayloadFile()).Exec(sql);
    }

    // Whether the installer's data steps take the payload through to the end.
    bool InstallerAccepts() {
        // ErrorOf gives "(no error)" when InstallData returns normally; Release runs whatever the
        // outcome, before the next case writes its payload.
        const bool accepted = testing_support::ErrorOf([&] { InstallData(); }) == "(no error)";
        Release();
        return accepted;
    }
    // The tool accepts a payload only when its check reports no problems at all.
    bool ToolAccepts() { return payload::Check(PayloadFile()).problems.empty(); }
};

struct Case {
    const char* what;
    std::function<void(PayloadVerdict&)> make;
    bool sound;
};

TEST_F(PayloadVerdict, TheInstallerAndTheToolAgreeOnEveryPayload) {
    // The two tables a bare system database needs, shared by the last case.
    const std::string systemTables =
        "CREATE TABLE SYSPARAMS (CN, CA, PN, DP, InsD, BkD, BkP);"
        "CREATE TABLE MMRecord (MEMID, MDate, MTime, BeiZhu, Uid);";
    const Case cases[] = {
        {"signed by XXH128", [](auto& t) { t.PutPayload(t.Signed(database::DigestKind::Xxh128)); },
         true},
        {"signed by SHA256 only",
         [](auto& t) { t.PutPayload(t.Signed(database::DigestKind::Sha256)); }, true},
        {"no digest column", [](auto& t) { t.PutPayload(t.SixRows()); }, true},
        {"a row without a digest value",
         [](auto& t) {
             auto rows = t.Signed(database::DigestKind::Xxh128);
             // An empty digest value leaves that record unchecked, so the payload stays sound.
             rows[3].xxh128 = "";
             t.PutPayload(rows);
         },
         true},
        {"seven rows, the seventh unsigned and damaged",
         [](auto& t) {
             auto rows = t.Signed(database::DigestKind::Xxh128);
             // Rows after the sixth are never read, so whatever this row carries cannot change the
             // verdict.
             rows.push_back({7, "extra", std::nullopt, std::string(32, '0')});
             t.PutPayload(rows);
         },
         true},
        {"no INSTDB", [](auto& t) { t.PutSql("CREATE TABLE Other (UID, FDB)"); }, false},
        {"no UID column", [](auto& t) { t.PutSql("CREATE TABLE INSTDB (Id, FDB)"); }, false},
        {"no FDB column", [](auto& t) { t.PutSql("CREATE TABLE INSTDB (UID, Data)"); }, false},
        {"five rows",
         [](auto& t) {
             auto rows = t.Signed(database::DigestKind::Xxh128);
             rows.pop_back();
             t.PutPayload(rows);
         },
         false},
        {"record 1 damaged", [](auto& t) { t.PutPayload(t.Damaged(0)); }, false},
        {"record 3 damaged", [](auto& t) { t.PutPayload(t.Damaged(2)); }, false},
        {"record 6 damaged", [](auto& t) { t.PutPayload(t.Damaged(5)); }, false},
        {"a malformed digest",
         [](auto& t) {
             auto rows = t.Signed(database::DigestKind::Xxh128);
             // Dropping the first hex digit leaves 31 digits, which is no XXH128 digest, so the
             // payload is refused.
             rows[4].xxh128 = rows[4].xxh128->substr(1);
             t.PutPayload(rows);
         },
         false},
        {"row 2 not a database",
         [](auto& t) {
             auto rows = t.SixRows();
             // Row 2 is the system database: bytes the engine cannot open make the whole payload
             // unsound, even without digests.
             rows[1].file = "not a database";
             t.PutPayload(rows);
         },
         false},
        {"row 2 empty",
         [](auto& t) {
             auto rows = t.SixRows();
             rows[1].file = std::nullopt;
             t.PutPayload(rows);
         },
         false},
        {"row 2 without MMRecord",
         [](auto& t) {
             t.PutPayload(
                 t.WithSystemDatabase("CREATE TABLE SYSPARAMS (CN, CA, PN, DP, InsD, "
                                      "BkD, BkP)"));
         },
         false},
        {"row 2 without SYSPARAMS.BkP",
         [](auto& t) {
             // SYSPARAMS lacks only BkP here: one missing column is enough for both checks to
             // refuse.
             t.PutPayload(
                 t.WithSystemDatabase("CREATE TABLE SYSPARAMS (CN, CA, PN, DP, InsD, "
                                      "BkD); CREATE TABLE MMRecord (MEMID, MDate, "
                                      "MTime, BeiZhu, Uid)"));
         },
         false},
        {"row 2 a bare system database",
         [&](auto& t) { t.PutPayload(t.WithSystemDatabase(systemTables)); }, true},
    };
    for (const auto& c : cases) {
        c.make(*this);
        // The tool judges first; its check is expected to leave the file exactly as the installer
        // then reads it.
        EXPECT_EQ(ToolAccepts(), c.sound) << c.what;
        EXPECT_EQ(InstallerAccepts(), c.sound) << c.what;
        // Clearing the install folder lets each case start as a first installation.
        fs::remove_all(Host(installDir));
    }
}

// A refused payload moves nothing: the person's database stays, and the error names the
// payload and what is wrong with its system database.
TEST_F(PayloadVerdict, ASystemDatabaseThatCannotServeIsRefusedBeforeAnythingMoves) {
    // Unsigned rows, so the refusal comes from the structure check, and the error names record 2
    // by number.
    auto rows = SixRows();
    rows[1].file = "not a database";
    PutPayload(rows);
    fs::create_directories(Host(installDir) / "Data");
    test_files::Write(Host(installDir + paths::kSystemDatabase), "the person's data");
    EXPECT_EQ(testing_support::ErrorOf([&] { InstallData(); }),
              core::error_texts::PayloadFileDamaged(sourceDir, 2));
    // The refusal comes before any file moves, so the person's database keeps its bytes.
    EXPECT_EQ(Read(installDir + paths::kSystemDatabase), "the person's data");
}

}  // namespace
