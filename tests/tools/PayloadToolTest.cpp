// korvane-payload as a release engineer runs it: exit codes, messages, files left behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xxhash.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/AsciiText.h"
#include "platform/core/CodePage.h"
#include "support/ScopedVariable.h"
#include "support/ScratchDir.h"
#include "support/SqliteFixture.h"
#include "support/TestFiles.h"
#include "utils/mUtils.h"

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::SqliteFile;

namespace {

// The tool and the demo payload are looked for under the directory named by KORVANE_BINARY_DIR, so
// the test run must set that variable.
fs::path BinaryDir() { return std::getenv("KORVANE_BINARY_DIR"); }

// One run of the tool. exitCode is its exit status, or -1 when it did not exit normally (killed by
// a signal), a value no test expects. out and err hold what it wrote to standard output and
// standard error.
struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// Builds a shell command with each argument in single quotes, sends both output streams to files
// in the scratch folder, and reads them back. Every run reuses tool.out and tool.err, so a
// returned Result keeps its own copies and later runs leave it unchanged.
Result RunTool(const fs::path& scratch, const std::vector<std::string>& args) {
    std::string command = (BinaryDir() / "bin/korvane-payload").string();
    for (const auto& arg : args) command += " '" + arg + "'";
    const auto out = scratch / "tool.out";
    const auto err = scratch / "tool.err";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_files::Read(out),
            test_files::Read(err)};
}

// The xxHash library's XXH3-128 of a file: a reader independent of the tool's own kernels.
std::string LibraryXxh128(const std::string& file) {
    // Reads the whole file into memory and hashes it with XXH3 in its 128-bit form.
    const std::string bytes = test_files::Read(file);
    // The canonical form lays the 128-bit hash out as 16 bytes in big-endian order. Their hex
    // digits then follow the order in which the hash is usually printed.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    return core::HexDigits(
        {reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest});
}

// sha256sum's digest of a file: a reader independent of the tool.
std::string Sha256Sum(const fs::path& scratch, const std::string& file) {
    const auto out = scratch / "sha256sum.out";
    const std::string command = "sha256sum '" + file + "' >'" + out.string() + "'";
    // A failed run gives a text that can never equal a 64-digit digest, so the comparison fails
    // instead of reading a stale file.
    if (std::system(command.c_str()) != 0) return "(sha256sum failed)";
    // A sha256sum line starts with the 64 hex digits, followed by blanks and the file name. Only
    // the digits are kept.
    return test_files::Read(out).substr(0, 64);
}

class PayloadTool : public ::testing::Test {
protected:
    // Six small files; the second a real system database, the fourth empty.
    std::vector<std::string> SixFiles() {
        // The order matters: the tool stores the files as rows UID 1 to 6 in argument order.
        // Midas.dll's literal is given a length of 10, which keeps its embedded NUL byte.
        const std::vector<std::pair<std::string, std::string>> files = {
            {"Korvane.exe", "program"},
            {"MachineData.qdb", testing_support::CleanSystemDatabaseBytes(dir.path())},
            {"manual.pdf", "%PDF-1.4 manual"},
            {"readme.txt", ""},
            {"Midas.dll", std::string("library\0\x5c\xff", 10)},
            {"Demo.qdb", "demo"}};
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : files) {
            test_files::Write(dir.path() / name, bytes);
            paths.push_back((dir.path() / name).string());
        }
        // paths[i] belongs to UID i + 1; AddSha256Column relies on that mapping.
        return paths;
    }
    Result Build(const fs::path& out, const std::vector<std::string>& files) {
        std::vector<std::string> args = {"build", out.string()};
        args.insert(args.end(), files.begin(), files.end());
        return RunTool(dir.path(), args);
    }
    // Only standard output is returned; the exit code of the list run is not checked here.
    std::string ListOf(const fs::path& payload) {
        return RunTool(dir.path(), {"list", payload.string()}).out;
    }
    // The column SHA256 as earlier builds stored it, filled from sha256sum for the rows given.
    void AddSha256Column(const fs::path& payload, const std::vector<std::string>& files,
                         std::initializer_list<int> uids) {
        SqliteFile db(payload);
        // Only the rows named in uids get a value; the column stays NULL in every other row. For
        // example, uids {2, 4} fill it from files[1] (MachineData.qdb) and files[3] (readme.txt).
        db.Exec("ALTER TABLE INSTDB ADD COLUMN SHA256 TEXT");
        for (const int uid : uids) {
            db.Run("UPDATE INSTDB SET SHA256 = ? WHERE UID = " + std::to_string(uid),
                   {Sha256Sum(dir.path(), files[static_cast<std::size_t>(uid - 1)])});
        }
    }
    // One flipped byte in the runtime library: no engine error, only the digest tells.
    void ExpectAFlippedByteFound(const fs::path& payload, const std::string& digestName) {
        // These are Midas.dll's ten bytes with the last one changed from FF to FE. The length is
        // the same, so only a digest comparison can catch the change.
        SqliteFile(payload).Exec("UPDATE INSTDB SET FDB = x'6c696272617279005cfe' WHERE UID = 5");
        const auto flipped = RunTool(dir.path(), {"check", payload.string()});
        // Exit code 1 means check found a problem in the payload.
        EXPECT_EQ(flipped.exitCode, 1);
        EXPECT_NE(flipped.err.find("row 5 (UID 5) does not match its " + digestName + " checksum"),
                  std::string::npos)
            << flipped.err;
    }
    // One scratch folder per test holds the inputs, the payloads and the tool's captured output.
    ScratchDir dir;
};

TEST_F(PayloadTool, HelpNamesTheCommandsAndTheExitCodes) {
    const auto help = RunTool(dir.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"build", "list", "check", "decode", "Exit codes"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // Usage errors exit with 2: no arguments, a command missing its payload, or a command the tool
    // does not know.
    EXPECT_EQ(RunTool(dir.path(), {}).exitCode, 2);
    EXPECT_EQ(RunTool(dir.path(), {"list"}).exitCode, 2);
    EXPECT_EQ(RunTool(dir.path(), {"unpack", "x"}).exitCode, 2);
}

TEST_F(PayloadTool, BuildsAPayloadThatListsChecksAndHoldsTheFilesExactly) {
    const auto files = SixFiles();
    const auto out = dir.path() / "Setup.data";
    const auto built = Build(out, files);
    ASSERT_EQ(built.exitCode, 0) << built.err;

    const auto list = RunTool(dir.path(), {"list", out.string()});
    EXPECT_EQ(list.exitCode, 0);
    // Each line reads UID, size in bytes, name and digest kind, separated by tabs. The sizes
    // follow the inputs: "program" is 7 bytes, "%PDF-1.4 manual" 15, the readme 0, the library 10
    // and "demo" 4. The database's size is read from disk.
    const std::string expected = "1\t7\tKorvane.exe\tXXH3-128\n2\t" +
                                 std::to_string(fs::file_size(files[1])) +
                                 "\tMachineData.qdb\tXXH3-128\n3\t15\tmanual.pdf\tXXH3-128\n"
                                 "4\t0\treadme.txt\tXXH3-128\n5\t10\tMidas.dll\tXXH3-128\n"
                                 "6\t4\tDemo.qdb\tXXH3-128\n";
    EXPECT_EQ(list.out, expected);

    const auto check = RunTool(dir.path(), {"check", out.string()});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, out.string() + ": sound (6 records checked by XXH3-128)\n");

    // A message the installer shares (no temporary folder for the system database's check)
    // reaches the terminal in UTF-8.
    {
        // TMPDIR is changed only inside this block, so the checks later in the test see the usual
        // temporary folder.
        const testing_support::ScopedVariable tmpdir("TMPDIR", "/nonexistent");
        const auto noTemporary = RunTool(dir.path(), {"check", out.string()});
        EXPECT_EQ(noTemporary.exitCode, 1);
        EXPECT_NE(noTemporary.err.find("无法在临时文件夹“/nonexistent”中建立临时文件"),
                  std::string::npos)
            << noTemporary.err;
    }

    SqliteFile payload(out);
    // SQLite's hex() gives upper-case digits, so each file's hex is upper-cased before the
    // comparison. The stored blob must equal the file byte for byte, including the empty readme.
    const auto rows = payload.Rows("SELECT hex(FDB) FROM INSTDB ORDER BY UID");
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        std::string hex = HexText(test_files::Read(files[i]));
        for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(rows[i][0], hex) << files[i];
    }
}

TEST_F(PayloadTool, EveryRecordCarriesItsXxh128AndCheckReadsThemAll) {
    const auto files = SixFiles();
    const auto out = dir.path() / "Setup.data";
    ASSERT_EQ(Build(out, files).exitCode, 0);
    // FDB last, and no SHA-256 beside the XXH3-128.
    const auto columns = SqliteFile(out).Rows("SELECT name FROM pragma_table_info('INSTDB')");
    // The order of the columns is checked as well as their names.
    EXPECT_EQ(columns,
              (std::vector<std::vector<std::string>>{{"UID"}, {"Name"}, {"XXH128"}, {"FDB"}}));
    const auto stored = SqliteFile(out).Rows("SELECT XXH128 FROM INSTDB ORDER BY UID");
    ASSERT_EQ(stored.size(), 6u);
    // The stored values are compared with the library's XXH3-128 digests, not with anything the
    // tool computes.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(stored[i][0], LibraryXxh128(files[i])) << i;

    ExpectAFlippedByteFound(out, "XXH3-128");

    // A payload without digests is checked as before, and says it was not checked by one.
    SqliteFile(out).Exec("ALTER TABLE INSTDB DROP COLUMN XXH128");
    // With the XXH128 column dropped, check still exits with 0, and list shows "-" as the digest
    // kind.
    const auto unsigned_ = RunTool(dir.path(), {"check", out.string()});
    EXPECT_EQ(unsigned_.exitCode, 0) << unsigned_.err;
    EXPECT_NE(unsigned_.out.find("sound (not checked by digest"), std::string::npos)
        << unsigned_.out;
    EXPECT_NE(ListOf(out).find("1\t7\tKorvane.exe\t-\n"), std::string::npos) << ListOf(out);
}

TEST_F(PayloadTool, APayloadOfAnEarlierBuildIsCheckedByItsSha256) {
    const auto files = SixFiles();
    const auto out = dir.path() / "Setup.data";
    ASSERT_EQ(Build(out, files).exitCode, 0);
    // Imitates the earlier layout: every row carries a SHA-256 value and there is no XXH128
    // column.
    AddSha256Column(out, files, {1, 2, 3, 4, 5, 6});
    SqliteFile(out).Exec("ALTER TABLE INSTDB DROP COLUMN XXH128");
    const auto check = RunTool(dir.path(), {"check", out.string()});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, out.string() + ": sound (6 records checked by SHA-256)\n");
    EXPECT_NE(ListOf(out).find("1\t7\tKorvane.exe\tSHA-256\n"), std::string::npos) << ListOf(out);

    ExpectAFlippedByteFound(out, "SHA-256");
}

TEST_F(PayloadTool, EachRowIsCheckedByItsXxh128WhereItHasOneElseByItsSha256) {
    const auto files = SixFiles();
    const auto out = dir.path() / "Setup.data";
    ASSERT_EQ(Build(out, files).exitCode, 0);
    // Only rows 2 and 4 get a correct SHA-256 value; the next statement overwrites the others.
    AddSha256Column(out, files, {2, 4});
    {
        SqliteFile payload(out);
        // A wrong SHA-256 beside every XXH3-128: it is never the one compared.
        payload.Exec("UPDATE INSTDB SET SHA256 = '" + std::string(64, '0') +
                     "' WHERE UID NOT IN (2, 4)");
        // NULL here and an empty text in row 4 both count as "no XXH3-128", so these two rows fall
        // back to SHA-256.
        payload.Exec("UPDATE INSTDB SET XXH128 = NULL WHERE UID = 2");
        payload.Exec("UPDATE INSTDB SET XXH128 = '' WHERE UID = 4");
        // Digits of either case name the same digest.
        payload.Exec("UPDATE INSTDB SET XXH128 = upper(XXH128) WHERE UID = 1");
    }
    const auto check = RunTool(dir.path(), {"check", out.string()});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // That makes 4 rows checked by XXH3-128 (UIDs 1, 3, 5, 6) and 2 by SHA-256. A SHA-256 compared
    // for the other four rows would have failed them.
    EXPECT_EQ(check.out, out.string() + ": sound (4 records checked by XXH3-128, 2 by SHA-256)\n");
    const auto list = ListOf(out);
    EXPECT_NE(list.find("\tKorvane.exe\tXXH3-128\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\tMachineData.qdb\tSHA-256\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\treadme.txt\tSHA-256\n"), std::string::npos) << list;
}

// One edited value for row 3 and the single stderr line it must produce. exitCode defaults to 1
// for a malformed value; a missing value gives 0.
struct StoredValue {
    const char* what;
    std::string sql;  // the XXH128 value of row 3, as an SQL expression
    std::string problem;
    int exitCode = 1;
};

TEST_F(PayloadTool, AStoredValueThatIsNoDigestIsAProblemNamingItsRecord) {
    const auto built = dir.path() / "built.data";
    ASSERT_EQ(Build(built, SixFiles()).exitCode, 0);
    // The variants are built from the real digest of row 3, so each one differs from a valid value
    // in a single way.
    const std::string digest =
        SqliteFile(built).Rows("SELECT XXH128 FROM INSTDB WHERE UID = 3")[0][0];
    const std::string malformed =
        "row 3 (UID 3): its XXH128 value is not a well-formed XXH3-128 digest";
    // A row without a value installs unchecked: named in a note, the payload still sound.
    const std::string none = "note: row 3 (UID 3) carries no digest: it installs unchecked";
    // The digest has 32 digits: one dropped gives 31, one added gives 33, doubled gives 64 (a
    // SHA-256's length). Replacing a digit with 'g' keeps 32 digits but breaks the hex. 12345 is
    // stored as an integer, not text.
    const StoredValue cases[] = {
        {"one digit short", "'" + digest.substr(1) + "'", malformed},
        {"one digit over", "'" + digest + "0'", malformed},
        {"a SHA-256's length", "'" + digest + digest + "'", malformed},
        {"not hexadecimal", "'" + digest.substr(1) + "g'", malformed},
        {"blank before", "' " + digest + "'", malformed},
        {"blank after", "'" + digest + " '", malformed},
        {"line break after", "'" + digest + "' || char(10)", malformed},
        {"a number", "12345", malformed},
        {"NULL", "NULL", none, 0},
        {"empty", "''", none, 0},
    };
    for (const auto& c : cases) {
        const auto file = dir.path() / "Setup.data";
        // Each case starts from a fresh copy of the built payload, so edits from earlier cases do
        // not carry over.
        fs::copy_file(built, file, fs::copy_options::overwrite_existing);
        SqliteFile(file).Exec("UPDATE INSTDB SET XXH128 = " + c.sql + " WHERE UID = 3");
        const auto check = RunTool(dir.path(), {"check", file.string()});
        EXPECT_EQ(check.exitCode, c.exitCode) << c.what;
        // The whole of stderr is compared, so the case must produce exactly this one line and no
        // other report.
        EXPECT_EQ(check.err, file.string() + ": " + c.problem + "\n") << c.what;
    }
}

TEST_F(PayloadTool, AFailedBuildLeavesTheEarlierPayloadAndNoHalfBuiltOne) {
    auto files = SixFiles();
    const auto out = dir.path() / "Setup.data";
    // A known earlier content, so the test can show that failed builds leave it alone.
    test_files::Write(out, "earlier payload");

    // One value holds at most 1,000,000,000 bytes; a sparse file costs no disk.
    const auto huge = dir.path() / "huge.dll";
    test_files::Write(huge, "");
    // One byte over the limit. resize_file makes the file sparse, so it uses no disk space.
    fs::resize_file(huge, 1'000'000'001);
    // Slot 4 is Midas.dll's place, so the oversized file becomes row 5.
    files[4] = huge.string();
    const auto tooLarge = Build(out, files);
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_NE(tooLarge.err.find(huge.string()), std::string::npos) << tooLarge.err;
    // The message names both the file and the limit.
    EXPECT_NE(tooLarge.err.find("1000000000"), std::string::npos) << tooLarge.err;

    files[4] = (dir.path() / "missing.dll").string();
    const auto missing = Build(out, files);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("missing.dll"), std::string::npos) << missing.err;

    // Neither failure replaced the earlier payload, and no Setup.data.building file is left
    // behind.
    EXPECT_EQ(test_files::Read(out), "earlier payload");
    EXPECT_FALSE(fs::exists(dir.path() / "Setup.data.building"));
}

struct BrokenPayload {
    const char* what;
    // systemDbSql only matters when sql is set, because it is written into the fresh file's row 2.
    std::string sql;          // run on a fresh SQLite file; empty: the file is not SQLite
    std::string systemDbSql;  // when set, row 2 carries a database made from it
    std::vector<std::string> problems;
};

TEST_F(PayloadTool, CheckNamesEveryProblem) {
    // Six rows with a one-byte blob in each row except row 2, whose FDB is NULL.
    const std::string sixRows =
        "CREATE TABLE INSTDB (UID INTEGER, FDB BLOB);"
        "INSERT INTO INSTDB VALUES (1, x'00'), (2, NULL), (3, x'00'), (4, x'00'), (5, x'00'), (6, "
        "x'00');";
    // The last case expects two problems from one run, which shows that check reports every
    // problem it finds, not just the first.
    const BrokenPayload cases[] = {
        {"not SQLite", "", "", {"not an SQLite database"}},
        {"no INSTDB", "CREATE TABLE Other (A);", "", {"no table INSTDB"}},
        {"no FDB", "CREATE TABLE INSTDB (UID INTEGER, Data BLOB);", "", {"no column FDB"}},
        {"five rows",
         "CREATE TABLE INSTDB (UID, FDB); INSERT INTO INSTDB VALUES (1,1),(2,2),(3,3),(4,4),(5,5);",
         "",
         {"holds 5 rows"}},
        {"kept in write-ahead-log mode",
         "PRAGMA journal_mode = WAL;" + sixRows,
         "",
         {"is in write-ahead-log mode"}},
        {"row 2 empty", sixRows, "", {"row 2 (the system database) holds no file"}},
        {"row 2 not SQLite",
         "CREATE TABLE INSTDB (UID INTEGER, FDB BLOB);"
         "INSERT INTO INSTDB VALUES (1, x'00'), (2, x'41424344'), (3, x'00'), (4, x'00'), (5, "
         "x'00'), (6, x'00');",
         "",
         {"not an SQLite database"}},
        {"row 2 lacks a table and a column",
         sixRows,
         "CREATE TABLE SYSPARAMS (CN, CA, PN, DP, InsD, BkD);",
         {"has no table MMRecord", "SYSPARAMS has no column BkP"}},
    };
    for (const auto& c : cases) {
        const auto file = dir.path() / (std::string(c.what) + ".data");
        if (c.sql.empty()) {
            // 2048 bytes of 'x' make a file that is not empty but is not SQLite either.
            test_files::Write(file, std::string(2048, 'x'));
        } else {
            SqliteFile db(file);
            db.Exec(c.sql);
            if (!c.systemDbSql.empty()) {
                const auto systemDb = dir.path() / (std::string(c.what) + ".qdb");
                SqliteFile(systemDb).Exec(c.systemDbSql);
                // Row 2's FDB becomes the bytes of the small database made from systemDbSql.
                db.Run("UPDATE INSTDB SET FDB = ? WHERE UID = 2", {test_files::Read(systemDb)},
                       true);
            }
        }
        const auto check = RunTool(dir.path(), {"check", file.string()});
        EXPECT_EQ(check.exitCode, 1) << c.what;
        for (const auto& problem : c.problems) {
            // Each expected problem must appear somewhere in stderr; other text may surround it.
            EXPECT_NE(check.err.find(problem), std::string::npos) << c.what << ": " << check.err;
        }
    }
}

TEST_F(PayloadTool, TheDemoPayloadOfTheBuildIsSound) {
    // The payload produced by the build itself, in bin beside the tool.
    const auto check = RunTool(dir.path(), {"check", (BinaryDir() / "bin/Setup.data").string()});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST_F(PayloadTool, DecodePrintsTheStoredCompanyDetailsInPlainText) {
    const auto systemDb = dir.path() / "MachineData.qdb";
    test_files::Write(systemDb, testing_support::CleanSystemDatabaseBytes(dir.path()));
    {
        SqliteFile db(systemDb);
        std::vector<std::optional<std::string>> values;
        // "NULL" here is the literal text, not SQL NULL; every column gets an encoded text. The
        // values are listed in the same order as the SET clause below.
        for (const char* plain : {"誠信机械厂", "NULL", "100083", "设备科", "2026-12-06",
                                  "2026-12-06", "C:\\Program Files\\Korvane"}) {
            // Each plain text is converted to code page 936 and then encoded as the system
            // database stores it.
            values.push_back(EncodeFieldText(cp936::FromUtf8(plain)));
        }
        db.Run("UPDATE SYSPARAMS SET CN = ?, CA = ?, PN = ?, DP = ?, InsD = ?, BkD = ?, BkP = ?",
               values);
    }
    const auto decoded = RunTool(dir.path(), {"decode", systemDb.string()});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    // decode prints one line per column, in the order CN to BkP: the column name, a tab, then the
    // plain text in UTF-8.
    EXPECT_EQ(decoded.out,
              "CN\t誠信机械厂\nCA\tNULL\nPN\t100083\nDP\t设备科\nInsD\t2026-12-06\n"
              "BkD\t2026-12-06\nBkP\tC:\\Program Files\\Korvane\n");

    // A value that is not in the encoded form cannot be decoded. decode then exits with 1 and
    // names the column as table.column.
    SqliteFile(systemDb).Exec("UPDATE SYSPARAMS SET DP = 'plain text'");
    const auto garbled = RunTool(dir.path(), {"decode", systemDb.string()});
    EXPECT_EQ(garbled.exitCode, 1);
    EXPECT_NE(garbled.err.find("SYSPARAMS.DP"), std::string::npos) << garbled.err;
}

}  // namespace
