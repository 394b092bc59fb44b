#pragma once
// A scratch prefix with a distribution folder, an install folder and a system directory, and
// the data steps of an installation run in the order the install sequence runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "install/InstallPaths.h"
#include "install/PayloadExtraction.h"
#include "platform/core/CodePage.h"
#include "platform/database/Database.h"
#include "platform/database/DatabaseLock.h"
#include "platform/files/PathMapping.h"
#include "platform/files/WinFiles.h"
#include "platform/registry/PrefixSkeleton.h"
#include "support/ScratchDir.h"
#include "support/SqliteFixture.h"
#include "support/TestFiles.h"

namespace testing_support {

// "MachineData.qdb-wal" of "MachineData.qdb" and "-wal".
inline std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path side = file;
    side += suffix;
    return side;
}

class DataStepsTest : public ::testing::Test {
public:  // the cases of a table reach in
    void SetUp() override {
        registry::EnsurePrefix();
        std::filesystem::create_directories(prefix.prefix() / "drive_c" / "Setup");
        systemDir = win::GetSystemDirectoryA();
    }

    std::filesystem::path Host(const std::string& windowsPath) const {
        return files::HostPath(windowsPath);
    }
    std::string Read(const std::string& windowsPath) const {
        return test_files::Read(Host(windowsPath));
    }

    // The six usual files, the second a clean system database.
    std::vector<PayloadRow> SixRows() {
        return {{1, "program"},         {2, CleanSystemDatabaseBytes(prefix.scratch())},
                {3, "%PDF-1.4 manual"}, {4, "read-me"},
                {5, "runtime library"}, {6, "demo database"}};
    }
    // A person's database at file: a system database with work in its log.
    void PutPersonsDatabase(const std::filesystem::path& file, const std::string& work) {
        test_files::Write(file, CleanSystemDatabaseBytes(prefix.scratch()));
        SqliteFile(file).Exec("INSERT INTO MMRecord (MEMID, BeiZhu) VALUES (1, '" + work + "')");
    }
    void PutPayload(const std::vector<PayloadRow>& rows) {
        const auto file = Host(sourceDir) / "Setup.data";
        std::filesystem::remove(file);
        MakePayload(file, rows);
    }

    // Upgrade copy under the lock, folders, the payload's structure, six records read in
    // place and proved as they go, placed once all are, the clean database opened where it
    // waits; FinishDataSteps replaces the system database by it.
    void RunDataSteps() {
        earlierLock = KeepEarlierSystemDatabase(installDir);
        win::CreateDirectoryA(installDir);
        win::CreateDirectoryA(installDir + paths::kDataFolder);
        setupData.emplace(sourceDir);
        setupData->CheckStructure({});
        connection = std::make_unique<database::DbConnection>();
        setupData->Open(*connection);
        query = std::make_unique<database::DbQuery>(*connection);
        OpenPayloadRecords(*query, setupData->Path());
        std::vector<files::PendingFile> extracted;
        extracted.push_back(SavePayloadRecord(*query, installDir + paths::kProgram, {}));
        clean.emplace(SaveCleanSystemDatabase(*query, installDir, {}));
        RequireSystemDatabase(*query, *clean);
        extracted.push_back(SaveNextPayloadRecord(*query, installDir + paths::kManual, {}));
        extracted.push_back(SaveNextPayloadRecord(*query, installDir + paths::kReadMe, {}));
        if (auto library = SaveRuntimeLibrary(*query, systemDir, {})) {
            extracted.push_back(std::move(*library));
        }
        auto demo = SaveDemoDatabase(*query, installDir, {});
        // All six proved: the files take their names.
        setupData->RequireUnchanged();
        for (auto& file : extracted) file.Place();
        PlaceDemoDatabase(demo, {});
        query->Close();
        connection->Close();
        setupData->RequireUnchanged();
        OpenCleanSystemDatabase(*connection, *clean);
    }
    // The clean database, with whatever was written into it, takes the system database's name.
    void FinishDataSteps() {
        connection->Close();
        ReplaceSystemDatabase(*clean, earlierLock, {});
    }
    // The data steps of a whole installation without the installation's own records.
    void InstallData() {
        RunDataSteps();
        FinishDataSteps();
        Release();
    }
    void Release() {
        query.reset();
        connection.reset();
        clean.reset();
        earlierLock.reset();
        setupData.reset();
    }

    ScopedPrefix prefix;
    std::string sourceDir = "C:\\Setup";
    std::string installDir = "C:\\Program Files\\Korvane";
    std::string systemDir;
    std::unique_ptr<database::DbConnection> connection;
    std::unique_ptr<database::DbQuery> query;
    std::unique_ptr<database::DatabaseLock> earlierLock;
    std::optional<Payload> setupData;
    std::optional<files::PendingFile> clean;
};

}  // namespace testing_support
