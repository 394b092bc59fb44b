// The person's database while an installation runs: another program in a transaction on it
// stops the installation before anything changes, retries keep one copy of the same data, and
// the payload is read where it lies, as it stands.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "install/DataStepsFixture.h"
#include "platform/core/ErrorTexts.h"
#include "support/ErrorText.h"
#include "support/SmallFileSystem.h"
#include "tools/korvane-payload/Payload.h"

namespace fs = std::filesystem;
using testing_support::DataStepsTest;
using testing_support::ErrorOf;
using testing_support::SqliteFile;
using testing_support::WithSuffix;

namespace {

class PersonsDatabase : public DataStepsTest {
protected:
    void SetUp() override {
        DataStepsTest::SetUp();
        PutPayload(SixRows());
        fs::create_directories(Host(installDir) / "Data");
        database = Host(installDir + paths::kSystemDatabase);
        PutPersonsDatabase(database, "work");
    }
    // Every file of the Data folder with the size and a hash of its bytes, but the engine's
    // shared-memory index, which any reader writes to.
    std::map<std::string, std::string> DataFolder() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(database.parent_path())) {
            const std::string name = entry.path().filename().string();
            const std::string bytes = test_files::Read(entry.path());
            if (!name.ends_with("-shm")) {
                files[name] = std::to_string(bytes.size()) + " bytes, hash " +
                              std::to_string(std::hash<std::string>{}(bytes));
            }
        }
        return files;
    }
    std::string InUse() const {
        return core::error_texts::DatabaseInUse(installDir + paths::kSystemDatabase);
    }
    fs::path database;
};

TEST_F(PersonsDatabase, AProgramInATransactionStopsTheInstallationAndCanCommitAfter) {
    const struct {
        const char* what;
        const char* mode;
        const char* transaction;
    } cases[] = {
        {"writing, with a journal", "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1",
         "BEGIN IMMEDIATE; INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (2, 'the application')"},
        {"reading, with a journal", "PRAGMA journal_mode = DELETE",
         "BEGIN; SELECT count(*) FROM MMRecord"},
        {"writing, with a write-ahead log", "PRAGMA journal_mode = WAL",
         "BEGIN IMMEDIATE; INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (2, 'the application')"},
        {"reading, with a write-ahead log", "PRAGMA journal_mode = WAL",
         "BEGIN; SELECT count(*) FROM MMRecord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SqliteFile app(database);
            app.Exec(std::string(c.mode) + "; PRAGMA wal_autocheckpoint = 0;" +
                     "INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (3, 'committed')");
            app.Exec(c.transaction);
            const auto before = DataFolder();
            EXPECT_EQ(ErrorOf([&] { InstallData(); }), InUse());
            Release();
            EXPECT_EQ(DataFolder(), before);
            app.Exec("COMMIT");
        }
        // Closed, the application no longer stands in the way.
        const std::string persons = [&] {
            SqliteFile db(database);
            return db.Rows("SELECT group_concat(BeiZhu) FROM MMRecord")[0][0];
        }();
        InstallData();
        Release();
        SqliteFile kept(Host(installDir + paths::kEarlierSystemDatabase));
        EXPECT_EQ(kept.Rows("SELECT group_concat(BeiZhu) FROM MMRecord")[0][0], persons);
        EXPECT_EQ(SqliteFile(database).Rows("SELECT count(*) FROM MMRecord")[0][0], "0");
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            EXPECT_FALSE(fs::exists(WithSuffix(database, suffix))) << suffix;
        }
        fs::remove_all(Host(installDir));
        SetUp();
    }
}

TEST_F(PersonsDatabase, RetriesKeepOneCopyOfTheSameData) {
    auto rows = SixRows();
    rows.pop_back();
    PutPayload(rows);  // every run stops before anything is extracted
    // A database, and a file the engine cannot read, which is kept all the same.
    for (const bool isDatabase : {true, false}) {
        SCOPED_TRACE(isDatabase ? "a database" : "not a database");
        if (!isDatabase) {
            fs::remove_all(database.parent_path());
            fs::create_directories(database.parent_path());
            test_files::Write(database, "the person's data, in no format the engine knows");
        }
        const std::string persons = test_files::Read(database);
        for (int run = 1; run <= 3; ++run) {
            EXPECT_NE(ErrorOf([&] { InstallData(); }), "(no error)");
            Release();
            EXPECT_EQ(DataFolder().size(), 2u) << "run " << run;
            EXPECT_EQ(test_files::Read(database), persons);
            EXPECT_EQ(Read(installDir + paths::kEarlierSystemDatabase), persons);
        }
        // The person worked on in between: that copy differs, and the earlier one is kept.
        test_files::Write(database, persons + "more work");
        EXPECT_NE(ErrorOf([&] { InstallData(); }), "(no error)");
        Release();
        const auto files = DataFolder();
        EXPECT_EQ(files.size(), 3u);
        EXPECT_EQ(Read(installDir + paths::kEarlierSystemDatabase), test_files::Read(database));
        const std::string earlier = std::string(files.begin()->first);
        EXPECT_EQ(test_files::Read(database.parent_path() / earlier), persons)
            << "the dated copy, first in name order, holds what the .old held";
    }
}

// The application as another process: its locks are the system's, not this process's.
TEST_F(PersonsDatabase, AnotherProcessInATransactionStopsTheInstallation) {
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t application = fork();
    if (application == 0) {
        {
            SqliteFile app(database);
            app.Exec("BEGIN IMMEDIATE; INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (2, 'app')");
            (void)!write(ready[1], "r", 1);
            char go;
            (void)!read(done[0], &go, 1);
            app.Exec("COMMIT");
        }
        _exit(0);
    }
    char started;
    ASSERT_EQ(read(ready[0], &started, 1), 1);
    const auto before = DataFolder();
    EXPECT_EQ(ErrorOf([&] { InstallData(); }), InUse());
    Release();
    EXPECT_EQ(DataFolder(), before);
    (void)!write(done[1], "d", 1);
    int status = 0;
    waitpid(application, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the application's commit";
    EXPECT_EQ(SqliteFile(database).Rows("SELECT count(*) FROM MMRecord")[0][0], "2");
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// Whatever is wrong with the payload, the person's database stays in place and unchanged.
TEST_F(PersonsDatabase, APayloadReadAsItStandsOrRefusedByName) {
    const fs::path file = Host(sourceDir) / "Setup.data";
    const std::string payloadPath = sourceDir + paths::kPayload;
    const std::string persons = test_files::Read(database);

    // A write-ahead log beside it holding the last records: the file alone lacks them.
    {
        auto rows = SixRows();
        rows.resize(4);
        PutPayload(rows);
        SqliteFile writer(file);  // kept open: its log stays beside the payload
        writer.Exec(
            "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
            "INSERT INTO INSTDB (UID, FDB) VALUES (5, 'runtime library'), (6, 'demo database')");
        ASSERT_GT(fs::file_size(WithSuffix(file, "-wal")), 0u);
        EXPECT_EQ(ErrorOf([&] { InstallData(); }),
                  core::error_texts::PayloadInLogMode(payloadPath));
        Release();
        EXPECT_FALSE(payload::Check(file).problems.empty()) << "the payload tool agrees";
        EXPECT_EQ(test_files::Read(database), persons);
    }

    // A journal beside it is never read nor removed.
    PutPayload(SixRows());
    test_files::Write(WithSuffix(file, "-journal"), std::string(2048, 'j'));
    fs::copy_file(database, prefix.scratch() / "persons.qdb");
    InstallData();
    Release();
    EXPECT_EQ(test_files::Read(WithSuffix(file, "-journal")), std::string(2048, 'j'));
    EXPECT_EQ(Read(installDir + paths::kReadMe), "read-me");
    fs::remove(WithSuffix(file, "-journal"));
    fs::copy_file(prefix.scratch() / "persons.qdb", database, fs::copy_options::overwrite_existing);

    // Cut short: the proof names it, before anything is replaced.
    PutPayload(SixRows());
    fs::resize_file(file, fs::file_size(file) / 2);
    const std::string cut = ErrorOf([&] { InstallData(); });
    EXPECT_NE(cut.find("Setup.data"), std::string::npos) << cut;
    Release();
    EXPECT_EQ(test_files::Read(database), persons);
}

// The payload changes after its proof, before the last file takes its name (a stick pulled
// out, a copy finishing late): the run stops and the person's database stays.
TEST_F(PersonsDatabase, APayloadThatChangesWhileItIsReadStopsTheRun) {
    const std::string persons = test_files::Read(database);
    setupData.emplace(sourceDir);
    setupData->CheckStructure({});
    PutPayload(SixRows());  // the same records, written again
    EXPECT_EQ(ErrorOf([&] { setupData->RequireUnchanged(); }),
              core::error_texts::PayloadChanged(sourceDir + paths::kPayload));
    fs::remove(Host(sourceDir) / "Setup.data");
    EXPECT_EQ(ErrorOf([&] { setupData->RequireUnchanged(); }),
              core::error_texts::PayloadChanged(sourceDir + paths::kPayload));
    Release();
    EXPECT_EQ(test_files::Read(database), persons);
}

// A distribution folder on read-only media, a journal left beside the payload there too.
TEST_F(PersonsDatabase, APayloadOnReadOnlyMediaInstalls) {
    const testing_support::SmallFileSystem medium(prefix.scratch() / "medium", "1m");
    if (!medium.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    fs::copy_file(Host(sourceDir) / "Setup.data", medium.Path() / "Setup.data");
    test_files::Write(medium.Path() / "Setup.data-journal", std::string(512, 'j'));
    ASSERT_TRUE(medium.MakeReadOnly());
    fs::create_directory_symlink(medium.Path(), prefix.prefix() / "dosdevices" / "e:");
    sourceDir = "E:";
    const std::string persons = test_files::Read(database);
    InstallData();
    Release();
    EXPECT_EQ(Read(installDir + paths::kReadMe), "read-me");
    EXPECT_EQ(Read(installDir + paths::kEarlierSystemDatabase), persons);
}

}  // namespace
