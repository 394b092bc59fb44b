// The data steps on payloads good and bad: where each record goes, what is kept, what fails.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>

#include "install/DataStepsFixture.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/database/RecordDigest.h"
#include "support/ErrorText.h"

namespace fs = std::filesystem;
using testing_support::DataStepsTest;
using testing_support::ErrorOf;
using testing_support::PayloadRow;
using testing_support::SqliteFile;

using namespace cp936::literals;

namespace {

class Extraction : public DataStepsTest {
protected:
    // Destination of each of the six records, in UID order.
    std::vector<std::string> Destinations() const {
        return {installDir + paths::kProgram,       installDir + paths::kSystemDatabase,
                installDir + paths::kManual,        installDir + paths::kReadMe,
                systemDir + paths::kRuntimeLibrary, installDir + paths::kDemoDatabase};
    }
    void ExpectInstalled(const std::vector<PayloadRow>& rows) {
        auto sorted = rows;
        std::sort(sorted.begin(), sorted.end(),
                  [](const PayloadRow& a, const PayloadRow& b) { return a.uid < b.uid; });
        const auto destinations = Destinations();
        for (std::size_t i = 0; i < destinations.size(); ++i) {
            EXPECT_EQ(Read(destinations[i]), sorted[i].file.value_or("")) << destinations[i];
        }
        for (const auto& entry : fs::directory_iterator(Host(installDir) / "Data")) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
};

TEST_F(Extraction, RecordsGoToTheirPlacesInUidOrderWhateverTheStoredOrder) {
    auto rows = SixRows();
    for (auto& row : rows) row.uid *= 10;  // UIDs need not be 1..6
    std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
    PutPayload(rows);
    InstallData();
    ExpectInstalled(rows);
}

TEST_F(Extraction, ANullRecordGivesAnEmptyFileAndRowsAfterTheSixthAreIgnored) {
    auto rows = SixRows();
    rows[2].file = std::nullopt;  // the manual
    rows.push_back({7, "seventh, never read"});
    PutPayload(rows);
    // A longer manual from before must not survive in part.
    fs::create_directories(Host(installDir));
    test_files::Write(Host(installDir) / fs::path(cp936::ToUtf8(paths::kManual + 1)),
                      std::string(100, 'm'));
    InstallData();
    rows.pop_back();
    ExpectInstalled(rows);
}

// A reinstall from a payload that cannot be installed stops before anything can take the
// place of the person's database, naming Setup.data by the folder that holds it.
TEST_F(Extraction, ABrokenPayloadIsRefusedByNameAndTheDatabaseInPlaceStays) {
    namespace texts = core::error_texts;
    const std::string payload = sourceDir + paths::kPayload;
    const struct {
        const char* what;
        std::function<void(Extraction&)> make;  // puts the broken Setup.data in place
        std::string message;
    } cases[] = {
        {"missing", [](Extraction&) {}, texts::PayloadMissing(sourceDir)},
        {"not a database",
         [](Extraction& t) {
             test_files::Write(t.Host(t.sourceDir) / "Setup.data", std::string(4096, 'x'));
         },
         texts::PayloadUnreadable(sourceDir)},
        {"no INSTDB",
         [](Extraction& t) {
             SqliteFile(t.Host(t.sourceDir) / "Setup.data").Exec("CREATE TABLE T (A)");
         },
         texts::PayloadNotSetupData(sourceDir)},
        {"no FDB",
         [](Extraction& t) {
             SqliteFile(t.Host(t.sourceDir) / "Setup.data").Exec("CREATE TABLE INSTDB (UID, Data)");
         },
         texts::PayloadNotSetupData(sourceDir)},
        {"five rows",
         [](Extraction& t) {
             auto rows = t.SixRows();
             rows.pop_back();
             t.PutPayload(rows);
         },
         texts::PayloadIncomplete(sourceDir, 5)},
    };
    for (const auto& c : cases) {
        fs::create_directories(Host(installDir) / "Data");
        test_files::Write(Host(installDir + paths::kSystemDatabase), "the person's data");
        c.make(*this);
        const std::string before =
            fs::exists(Host(payload)) ? test_files::Read(Host(payload)) : std::string();

        EXPECT_EQ(ErrorOf([&] { InstallData(); }), c.message) << c.what;
        EXPECT_EQ(Read(installDir + paths::kSystemDatabase), "the person's data") << c.what;
        EXPECT_FALSE(fs::exists(Host(installDir + paths::kProgram))) << c.what;
        EXPECT_EQ(fs::exists(Host(payload)) ? test_files::Read(Host(payload)) : "", before)
            << c.what;
        Release();
        fs::remove_all(Host(installDir));
        fs::remove(Host(payload));
    }
}

// Records carrying SHA-256 digests, as payloads of earlier builds do: still checked.
TEST_F(Extraction, EachRecordIsCheckedAgainstItsChecksum) {
    auto rows = SixRows();
    rows[0].sha256 = "1310ca2c8932dbd118668bd97442558a3e1f546b5e15c69699dfbd6024f548d8";
    rows[2].sha256 =
        "74128C2C99ED9400CEFE6B8983E04DC0180DA91F8B00F1DFB1F1C44CCBDB06BB";  // any case
    rows[3].sha256 = "aacb0b575020df5ae74a4b28174ad2e998236b1218c3e39f7de44025ccde7502";
    rows[4].sha256 = "9349660b247d20ac6f92d93603ef4c475a1e77a50a5f4fda248b2e9fdc2d860d";
    rows[5].sha256 = "e17cab17cbc38569761c5fd85ff0c646aab29ec0a014775287336322bdf56877";
    // Row 2 has none: a record without a checksum is written as it is.
    PutPayload(rows);
    InstallData();
    ExpectInstalled(rows);
    Release();

    // One flipped byte inside the manual's record: found before anything is replaced.
    rows[2].file = "%PDF-1.4 manuaL";
    PutPayload(rows);
    EXPECT_EQ(ErrorOf([&] { InstallData(); }), core::error_texts::PayloadFileDamaged(sourceDir, 3));
    EXPECT_EQ(Read(installDir + paths::kManual), "%PDF-1.4 manual");
}

// Extraction checks again as the bytes stream from the payload: a mismatch there leaves
// the earlier file as it was and no temporary beside it.
TEST_F(Extraction, AMismatchWhileExtractingLeavesTheEarlierFile) {
    auto rows = SixRows();
    rows[0].xxh128 = std::string(32, '0');
    PutPayload(rows);
    const std::string program = installDir + paths::kProgram;
    test_files::Write(Host(program), "the earlier program");
    database::DbConnection payload;
    payload.SetConnectionString("Data Source=" + sourceDir + paths::kPayload);
    payload.Open();
    database::DbQuery records(payload);
    OpenPayloadRecords(records, sourceDir + paths::kPayload);
    EXPECT_EQ(ErrorOf([&] { SavePayloadRecord(records, program, {}).Place(); }),
              core::error_texts::PayloadFileDamaged(sourceDir, 1));
    EXPECT_EQ(Read(program), "the earlier program");
    EXPECT_EQ(std::distance(fs::directory_iterator(Host(installDir)), fs::directory_iterator()), 1);
}

// A stored value that is no digest is an error naming the record, before anything moves;
// upper-case digits are a digest, an empty or null value leaves the record unchecked.
TEST_F(Extraction, AStoredValueThatIsNoDigestIsAnErrorNamingTheRecord) {
    const std::string sound = [&] {
        database::RecordDigest digest(database::DigestKind::Xxh128);
        digest.Update("read-me", 7);
        return digest.HexDigest();
    }();
    const std::string noDigest = core::error_texts::PayloadFileDamaged(sourceDir, 4);
    const struct {
        const char* what;
        std::optional<std::string> value;
        std::string error;
    } cases[] = {
        {"sound", sound, "(no error)"},
        {"upper case",
         [&] {
             std::string upper = sound;
             std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
             return upper;
         }(),
         "(no error)"},
        {"empty", "", "(no error)"},
        {"null", std::nullopt, "(no error)"},
        {"one digit short", sound.substr(1), noDigest},
        {"one digit more", sound + "0", noDigest},
        {"a SHA-256 length", sound + sound, noDigest},
        {"not hexadecimal", sound.substr(1) + "g", noDigest},
        {"a blank before", " " + sound, noDigest},
        {"a blank after", sound + " ", noDigest},
        {"a line break after", sound + "\n", noDigest},
        {"text", std::string("none"), noDigest},
    };
    for (const auto& c : cases) {
        auto rows = SixRows();
        rows[0].xxh128 = "";  // the column exists in every case
        rows[3].xxh128 = c.value;
        PutPayload(rows);
        EXPECT_EQ(ErrorOf([&] { InstallData(); }), c.error) << c.what;
        Release();
        fs::remove_all(Host(installDir));
    }
}

TEST_F(Extraction, AnExistingRuntimeLibraryIsLeftAloneAndTheDemoStillGetsRecordSix) {
    const auto library = Host(systemDir) / "Midas.dll";
    test_files::Write(library, "the library already there");
    const auto rows = SixRows();
    PutPayload(rows);
    InstallData();
    EXPECT_EQ(test_files::Read(library), "the library already there");
    EXPECT_EQ(Read(installDir + paths::kDemoDatabase), "demo database");
}

TEST_F(Extraction, AReadOnlyPayloadGivesAWritableSystemDatabase) {
    PutPayload(SixRows());
    const auto payload = Host(sourceDir) / "Setup.data";
    win::SetFileAttributesA(sourceDir + paths::kPayload, win::FILE_ATTRIBUTE_READONLY);
    const std::string before = test_files::Read(payload);
    InstallData();
    EXPECT_EQ(
        win::GetFileAttributesA(installDir + paths::kSystemDatabase) & win::FILE_ATTRIBUTE_READONLY,
        0u);
    EXPECT_EQ(test_files::Read(payload), before);
}

// Nothing takes its name before all six records are proved and saved.
TEST_F(Extraction, AMissingDestinationFolderStopsWithTheFullPathBeforeAnyFileTakesItsName) {
    PutPayload(SixRows());
    systemDir = "C:\\windows\\nosuch";
    const std::string message = ErrorOf([&] { InstallData(); });
    EXPECT_EQ(message, core::error_texts::FileNotCreated("C:\\windows\\nosuch\\Midas.dll",
                                                         "No such file or directory"));
    Release();
    EXPECT_FALSE(fs::exists(Host(installDir + paths::kProgram)));
    EXPECT_FALSE(fs::exists(Host(installDir + paths::kReadMe)));
    for (const auto& entry : fs::recursive_directory_iterator(Host(installDir))) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

TEST_F(Extraction, ADestinationOnAMissingDriveCannotBeCreated) {
    PutPayload(SixRows());
    systemDir = "Q:\\windows";
    EXPECT_EQ(ErrorOf([&] { InstallData(); }),
              core::error_texts::FileNotCreated("Q:\\windows\\Midas.dll", {}));
}

// A write that fails half-way (here: the file-size limit) must not leave a short file behind.
TEST_F(Extraction, AFailedWriteLeavesNoShortFile) {
    auto rows = SixRows();
    rows[0].file = std::string(4 * 1024 * 1024, 'p');
    PutPayload(rows);
    const std::string message = testing_support::ErrorOfInChild([&] {
        win::CreateDirectoryA(installDir);
        Payload source(sourceDir);
        source.CheckStructure({});
        database::DbConnection reading;
        source.Open(reading);
        database::DbQuery records(reading);
        OpenPayloadRecords(records, source.Path());
        const rlimit limit{1024 * 1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        SavePayloadRecord(records, installDir + paths::kProgram, {}).Place();
    });
    EXPECT_EQ(message,
              core::error_texts::FileNotWritten(installDir + paths::kProgram, "File too large"));
    EXPECT_FALSE(fs::exists(Host(installDir) / "Korvane.exe"));
}

// The last step fails (here: a folder took the name meanwhile): the error names the system
// database and the clean one goes with its hidden name.
TEST_F(Extraction, AFailedReplacementIsAnErrorNamingTheSystemDatabase) {
    PutPayload(SixRows());
    RunDataSteps();
    fs::create_directories(Host(installDir + paths::kSystemDatabase) / "in-use");
    const std::string message = ErrorOf([&] { FinishDataSteps(); });
    const std::string withoutDetail =
        core::error_texts::FileNotWritten(installDir + paths::kSystemDatabase, {});
    // The system's own words follow the file's name: compare up to them.
    const std::string named = withoutDetail.substr(0, withoutDetail.find("。"_gbk));
    EXPECT_EQ(message.rfind(named, 0), 0u) << "the system database named";
    Release();
    EXPECT_EQ(
        std::distance(fs::directory_iterator(Host(installDir) / "Data"), fs::directory_iterator()),
        2)
        << "the demo database and the folder, nothing hidden";
}

TEST_F(Extraction, ReinstallsNeverOverwriteTheOnlyCopyOfTheUsersData) {
    PutPayload(SixRows());
    InstallData();
    Release();
    // The person works with the system: the database now holds their real data.
    test_files::Write(Host(installDir + paths::kSystemDatabase), "the user's real data");

    InstallData();  // second install: .old holds the real data
    Release();
    EXPECT_EQ(Read(installDir + paths::kEarlierSystemDatabase), "the user's real data");
    const std::string cleanAfterSecond = Read(installDir + paths::kSystemDatabase);

    InstallData();  // third: the clean database would have replaced the only copy
    Release();
    // More work, then a fourth run the same day: a dated name must not be reused either.
    test_files::Write(Host(installDir + paths::kSystemDatabase), "later work");
    InstallData();
    Release();

    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(Host(installDir) / "Data")) {
        if (entry.path().extension() == ".old") kept.push_back(test_files::Read(entry.path()));
    }
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "the user's real data"), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), cleanAfterSecond), 1);
    EXPECT_EQ(Read(installDir + paths::kEarlierSystemDatabase), "later work");
}

TEST_F(Extraction, AnUpgradeCopyThatFailsStopsBeforeTheDatabaseIsReplaced) {
    PutPayload(SixRows());
    fs::create_directories(Host(installDir) / "Data");
    test_files::Write(Host(installDir) / "Data" / "MachineData.qdb", "the user's real data");
    // A folder where the copy should go: the copy fails.
    fs::create_directories(Host(installDir) / "Data" / "MachineData.old" / "x");
    const std::string message = ErrorOf([&] { InstallData(); });
    EXPECT_NE(message.find(installDir + paths::kEarlierSystemDatabase), std::string::npos)
        << message;
    EXPECT_EQ(Read(installDir + paths::kSystemDatabase), "the user's real data");
}

TEST_F(Extraction, FoldersWithSqlMetacharactersAndTrailBytes5CWork) {
    // 誠 is D5 5C: its trail byte is the byte of "\".
    sourceDir = "C:\\誠信's; DROP TABLE INSTDB;--"_gbk;
    // The install folder is part of the connection string, where ";" ends the Data Source.
    installDir = "C:\\Program Files\\誠'%s; Data Source=x;=--"_gbk;
    fs::create_directories(prefix.prefix() / "drive_c" / cp936::ToUtf8(sourceDir.substr(3)));
    const auto rows = SixRows();
    PutPayload(rows);
    InstallData();
    ExpectInstalled(rows);
}

}  // namespace

namespace {

TEST(ConnectionString, FivePiecesInOrderTheDataSourceQuoted) {
    EXPECT_EQ(ConnectionString("C:\\Program Files\\Korvane\\Data\\MachineData.qdb"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"C:\\Program Files\\Korvane"
              "\\Data\\MachineData.qdb\";Persist Security Info=False;Jet OLEDB:Database");
}

}  // namespace
