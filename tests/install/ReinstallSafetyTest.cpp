// What a person keeps survives a re-install whatever goes wrong: every flush comes before the
// step that relies on it, a damaged payload changes nothing, a link at a destination is
// replaced and never written through, and two installations cannot run into one folder.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/files/HostFile.h"
#include "tests/install/InstallationFixture.h"
#include "tests/support/SmallFileSystem.h"

namespace fs = std::filesystem;
using testing_support::Installation;

namespace {

// Every regular file below folder with its bytes; hidden temporaries included, so a run that
// leaves one behind shows.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = test_files::Read(entry.path());
        }
    }
    return files;
}

void RunSql(const fs::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

class ReinstallSafety : public Installation {
protected:
    // The flushes and renames of the host file unit join the window's events, so that one
    // list shows them against the finish page.
    void RecordFileEvents() {
        files::SetFileEventObserver([this](files::FileEvent event, const fs::path& path) {
            const char* kinds[] = {"flush file ", "rename ", "flush folder "};
            window.events.push_back(kinds[static_cast<int>(event)] + path.string());
        });
    }
    void TearDown() override { files::SetFileEventObserver({}); }

    // The index of the first event at or after from, or past the end when there is none, so
    // that an expected order with a missing event fails.
    std::size_t At(const std::string& event, std::size_t from = 0) const {
        const auto found = std::find(window.events.begin() + static_cast<std::ptrdiff_t>(from),
                                     window.events.end(), event);
        return found == window.events.end()
                   ? window.events.size() + 1
                   : static_cast<std::size_t>(found - window.events.begin());
    }
    // Bytes on the disk before the name that depends on them, the folder's names after it, and
    // both before the finish page: returns the index of the rename.
    std::size_t ExpectPlacedDurably(const fs::path& file, std::size_t finish) {
        const std::size_t rename = At("rename " + file.string());
        EXPECT_LT(At("flush file " + file.string()), rename) << file;
        EXPECT_LT(At("flush folder " + file.parent_path().string(), rename), finish) << file;
        return rename;
    }
    fs::path Library() const {
        return files::HostPath(win::GetSystemDirectoryA() + paths::kRuntimeLibrary);
    }
};

TEST_F(ReinstallSafety, EveryFlushComesBeforeTheStepThatReliesOnIt) {
    Install();
    Install();  // the person's .old now exists, so the third run moves it to a dated name
    // The person works on: the database differs from its .old copy.
    RunSql(Installed(paths::kSystemDatabase),
           "INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (2, 'work')");
    fs::remove(Library());
    window.events.clear();
    RecordFileEvents();
    Install();

    const std::size_t finish = At("finish picture");
    ASSERT_LT(finish, window.events.size());
    const fs::path data = Installed(paths::kDataFolder);
    const fs::path database = Installed(paths::kSystemDatabase);
    const fs::path earlier = Installed(paths::kEarlierSystemDatabase);

    // The .old from before moves to a dated name, on the disk before it goes.
    const auto dated = std::find_if(window.events.begin(), window.events.end(), [&](auto& e) {
        return e.starts_with("rename " + (data / "MachineData.2").string());
    });
    ASSERT_NE(dated, window.events.end());
    const auto datedAt = static_cast<std::size_t>(dated - window.events.begin());
    EXPECT_LT(At("flush file " + earlier.string()), datedAt);
    EXPECT_LT(At("flush folder " + data.string(), datedAt), At("rename " + earlier.string()));

    // The person's copy is on the disk, bytes and name, before the one rename that replaces
    // the database it was taken from, which is on the disk before it takes the name.
    const std::size_t kept = ExpectPlacedDurably(earlier, finish);
    const std::size_t replaced = ExpectPlacedDurably(database, finish);
    EXPECT_GT(replaced, kept);
    EXPECT_LT(At("flush folder " + data.string(), kept), replaced);
    EXPECT_EQ(std::count_if(window.events.begin(), window.events.end(),
                            [&](auto& e) { return e == "rename " + database.string(); }),
              1)
        << "nothing else ever stands under the database's name";

    for (const char* suffix :
         {paths::kProgram, paths::kManual, paths::kReadMe, paths::kDemoDatabase}) {
        ExpectPlacedDurably(Installed(suffix), finish);
    }
    ExpectPlacedDurably(Library(), finish);

    const std::string backup = [&] {
        for (const auto& e : window.events) {
            if (e.starts_with("rename ") && e.ends_with("KVData.qbk")) return e.substr(7);
        }
        return std::string("(no backup)");
    }();
    ExpectPlacedDurably(backup, finish);
}

TEST_F(ReinstallSafety, ADamagedRecordChangesNothingButTheKeptCopy) {
    Install();
    const fs::path folder = Installed("");
    const auto before = FilesBelow(folder);
    const std::string library = test_files::Read(Library());
    for (const int uid : {1, 3, 6}) {
        SCOPED_TRACE("record " + std::to_string(uid));
        payload::Build(dist / "Setup.data", files);
        // The same length, other bytes: only the digest can tell.
        RunSql(dist / "Setup.data",
               "UPDATE INSTDB SET FDB = zeroblob(length(FDB)) WHERE UID = " + std::to_string(uid));
        try {
            Install();
            ADD_FAILURE() << "the installation reported success";
        } catch (const core::SetupError& error) {
            EXPECT_EQ(error.Message(),
                      core::error_texts::PayloadFileDamaged(files::WindowsPath(dist), uid));
        }
        auto after = FilesBelow(folder);
        std::erase_if(after, [](const auto& file) { return file.first.ends_with(".old"); });
        EXPECT_EQ(after, before);
        EXPECT_EQ(test_files::Read(Library()), library);
    }
}

TEST_F(ReinstallSafety, ALinkAtADestinationIsReplacedNeverWrittenThrough) {
    Install();
    const fs::path outside = prefix.scratch() / "outside";
    const char* destinations[] = {paths::kProgram, paths::kSystemDatabase, paths::kDemoDatabase};
    for (const char* suffix : destinations) {
        const fs::path target = outside / fs::path(suffix + 1).filename();
        test_files::Write(target, "a file of the person's, outside the prefix");
        fs::remove(Installed(suffix));
        fs::create_symlink(target, Installed(suffix));
    }
    const auto outsideBefore = FilesBelow(outside);

    Install();
    EXPECT_EQ(FilesBelow(outside), outsideBefore);
    EXPECT_EQ(test_files::Read(Installed(paths::kProgram)), "MZ program");
    EXPECT_EQ(test_files::Read(Installed(paths::kDemoDatabase)), "demo database");
    for (const char* suffix : {paths::kProgram, paths::kDemoDatabase, paths::kSystemDatabase}) {
        EXPECT_FALSE(fs::is_symlink(Installed(suffix))) << suffix;
    }
    EXPECT_EQ(payload::DecodeSystemParams(Installed(paths::kSystemDatabase)).size(), 1u);
}

TEST_F(ReinstallSafety, ASecondInstallationIntoTheFolderIsRefusedAndTheFirstCompletes) {
    Install();
    std::string refused;
    window.pump.onTick = [&] {
        pacing.Timer1Timer();
        if (!refused.empty() || window.pump.now < 8000) return;
        FakeInstallWindow second;
        ProgressPacing secondPacing{second};
        InstallSequence other(second, secondPacing, files::WindowsPath(dist),
                              win::GetSystemDirectoryA());
        try {
            other.PerformInstall();
            refused = "(no error)";
        } catch (const core::SetupError& error) {
            refused = error.Message();
        }
    };
    window.events.clear();
    Install();
    EXPECT_EQ(refused, core::error_texts::InstallFolderBusy("C:\\Program Files\\Korvane"));
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "finish picture"), 1);
    EXPECT_EQ(test_files::Read(Installed(paths::kProgram)), "MZ program");
    EXPECT_EQ(payload::DecodeSystemParams(Installed(paths::kSystemDatabase)).size(), 1u);
}

TEST_F(ReinstallSafety, APayloadOrFolderThatCannotBeUsedIsNamed) {
    const struct {
        const char* what;
        std::function<void(ReinstallSafety&)> breakIt;
        std::string message;
    } cases[] = {
        {"a FIFO named Setup.data",
         [](ReinstallSafety& t) {
             fs::remove(t.dist / "Setup.data");
             ASSERT_EQ(mkfifo((t.dist / "Setup.data").c_str(), 0644), 0);
         },
         core::error_texts::PayloadUnreadable(files::WindowsPath(dist))},
        {"a folder named Setup.data",
         [](ReinstallSafety& t) {
             fs::remove(t.dist / "Setup.data");
             fs::create_directory(t.dist / "Setup.data");
         },
         core::error_texts::PayloadUnreadable(files::WindowsPath(dist))},
        {"a missing parent of the install folder",
         [](ReinstallSafety& t) { t.window.folder = "C:\\nosuch\\deeper\\Korvane"; },
         core::error_texts::InstallFolderUnreachable("C:\\nosuch\\deeper\\Korvane", "C:\\nosuch")},
        {"a file in the install folder's place",
         [](ReinstallSafety& t) {
             t.window.folder = "C:\\Program Files\\Korvane.txt";
             fs::create_directories(t.Installed("").parent_path());
             test_files::Write(t.Installed(""), "a file");
         },
         core::error_texts::InstallFolderNotCreated("C:\\Program Files\\Korvane.txt")},
    };
    for (const auto& c : cases) {
        c.breakIt(*this);
        try {
            Install();
            ADD_FAILURE() << c.what << ": the installation reported success";
        } catch (const core::SetupError& error) {
            EXPECT_EQ(error.Message(), c.message) << c.what;
        }
        fs::remove_all(dist / "Setup.data");
        payload::Build(dist / "Setup.data", files);
        window.folder = "C:\\Program Files\\Korvane";
    }
}

// Names Windows allows that a connection string or a byte-wise search would cut: ";", "=",
// quotes, spaces and 誠, whose trail byte is the byte of "\".
TEST_F(ReinstallSafety, AnyFolderNameWindowsAllowsWorksForThePayloadAndTheInstallation) {
    const fs::path odd = prefix.scratch() / "誠信 a;Data Source=x; 'y'=z";
    fs::create_directories(odd);
    fs::copy_file(dist / "Setup.data", odd / "Setup.data");
    dist = odd;
    window.folder = cp936::FromUtf8("C:\\Program Files\\誠信 a;Data Source=x; 'y'=z");
    Install();
    RunSql(Installed(paths::kSystemDatabase),
           "INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (2, 'work')");
    const std::string persons = test_files::Read(Installed(paths::kSystemDatabase));
    Install();  // over the first: the person's database locked and kept through the same names
    EXPECT_EQ(test_files::Read(Installed(paths::kEarlierSystemDatabase)), persons);
    EXPECT_EQ(test_files::Read(Installed(paths::kProgram)), "MZ program");
    const auto stored = payload::DecodeSystemParams(Installed(paths::kSystemDatabase));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][6].value, window.folder);
}

// A drive that fills up at any step of a reinstall: each run stops with an error naming what
// it could not write, the person's database stays in place, and retries add no copy of it.
TEST_F(ReinstallSafety, ADiskThatFillsAtAnyStepLeavesThePersonsDatabaseAndAddsNoCopy) {
    const testing_support::SmallFileSystem small(prefix.scratch() / "disk", "4m");
    if (!small.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    const fs::path& disk = small.Path();
    fs::create_directory_symlink(disk, prefix.prefix() / "dosdevices" / "d:");
    // Records of some size, so that each step needs blocks of its own.
    test_files::Write(files[0], std::string(192 * 1024, 'p'));
    test_files::Write(files[2], std::string(128 * 1024, 'm'));
    test_files::Write(files[5], std::string(128 * 1024, 'd'));
    payload::Build(dist / "Setup.data", files);
    window.folder = "D:\\Korvane";
    Install();
    RunSql(Installed(paths::kSystemDatabase),
           "INSERT INTO MMRecord (MEMID, BeiZhu) SELECT 2, hex(randomblob(40000))");
    const std::string persons = test_files::Read(Installed(paths::kSystemDatabase));

    const auto freeBytes = [&] {
        struct statvfs info {};
        statvfs(disk.c_str(), &info);
        return static_cast<std::uintmax_t>(info.f_bavail) * info.f_bsize;
    };
    bool installed = false;
    int failures = 0;
    for (std::uintmax_t room = 0; !installed && room <= 1024 * 1024; room += 24 * 1024) {
        SCOPED_TRACE(std::to_string(room) + " bytes free");
        const fs::path ballast = disk / "ballast";
        test_files::Write(ballast, std::string(freeBytes() > room ? freeBytes() - room : 0, 'b'));
        try {
            Install();
            installed = true;
        } catch (const core::SetupError& error) {
            EXPECT_NE(error.Message().find("D:\\Korvane"), std::string::npos) << error.Message();
            ++failures;
            EXPECT_EQ(test_files::Read(Installed(paths::kSystemDatabase)), persons);
            // The database, the demo and at most one copy of the person's.
            const std::set<std::string> allowed = {"MachineData.qdb", "Demo.qdb",
                                                   "MachineData.old"};
            for (const auto& entry : fs::directory_iterator(Installed(paths::kDataFolder))) {
                EXPECT_TRUE(allowed.count(entry.path().filename().string())) << entry.path();
            }
            if (fs::exists(Installed(paths::kEarlierSystemDatabase))) {
                EXPECT_EQ(test_files::Read(Installed(paths::kEarlierSystemDatabase)), persons);
            }
            for (const auto& entry : fs::recursive_directory_iterator(Installed(""))) {
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
            }
        }
        fs::remove(ballast);
    }
    EXPECT_TRUE(installed) << "a megabyte more is enough";
    EXPECT_GT(failures, 3) << "too few steps ran out of room";
    EXPECT_EQ(test_files::Read(Installed(paths::kEarlierSystemDatabase)), persons);
}

}  // namespace
