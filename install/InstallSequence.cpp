#include "install/InstallSequence.h"

#include "install/InstallPaths.h"
#include "install/InstallTexts.h"
#include "install/InstallWindow.h"
#include "install/PayloadExtraction.h"
#include "install/ProgressPacing.h"
#include "install/SystemParams.h"
#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/core/WinPath.h"
#include "platform/database/Database.h"
#include "platform/database/DatabaseLock.h"
#include "platform/files/WinFiles.h"
#include "platform/registry/PrefixSkeleton.h"
#include "utils/mUtils.h"

namespace texts = install_texts;

InstallSequence::InstallSequence(InstallWindow& window, ProgressPacing& pacing,
                                 std::string sourceDir, std::string systemDir)
    : window_(window),
      pacing_(pacing),
      FSourceDir(std::move(sourceDir)),
      FSystemDir(std::move(systemDir)) {}

InstallSequence::~InstallSequence() = default;

void InstallSequence::PerformInstall() {
    // The lock on the person's database and the files not yet placed go on every way out.
    struct Release {
        InstallSequence& sequence;
        ~Release() { sequence.ReleaseDataSteps(); }
    } release{*this};

    TakeInstallFolder();
    LockInstallFolder();
    ShowInstallationPage();
    PacingPoint(10, 1000);
    earlierLock_ = KeepEarlierSystemDatabase(FInstallDir, [this] { BetweenChunks(); });
    window_.SetTips(texts::IntroductionTips());
    window_.SetStatusCaption(texts::CreatingFolders());
    PumpMessages();
    CreateFolders();
    PacingPoint(20, 1000);
    // A payload that cannot serve stops the run here; its records are proved as they are
    // extracted, and nothing of the earlier installation changes before all six are.
    payload_.emplace(FSourceDir);
    payload_->CheckStructure([this] { BetweenChunks(); });
    window_.SetTips(texts::ModuleTips());
    RunDatabasePhases();
    PacingPoint(98, 1000);
    window_.SetStatusCaption(texts::CreatingShortcuts());
    PumpMessages();
    CreateShortcuts();
    window_.SetTips(texts::NoTips());
    MakeDatedBackup();
    ShowFinish();
}

void InstallSequence::TakeInstallFolder() {
    // As the folder edit holds it: the browser's rule never leaves a trailing backslash.
    FInstallDir = window_.FolderEditText();
}

void InstallSequence::LockInstallFolder() {
    // A second installation into the same folder would delete the first one's temporaries
    // and replace its files under it.
    if (!installLock_ || !installLock_->Held()) installLock_.emplace(FInstallDir);
}

void InstallSequence::ShowInstallationPage() {
    window_.ShowInstallPicture();
    window_.SetBusyCursor(true);
}

void InstallSequence::CreateFolders() {
    // The prefix may lack folders Windows always has: the default install folder's parent
    // among them, since folders are created one level at a time.
    registry::EnsureStandardFolders();
    // An existing folder leaves the call without effect.
    win::CreateDirectoryA(FInstallDir);
    win::CreateDirectoryA(FInstallDir + paths::kDataFolder);
    RequireInstallFolder();
    LockInstallFolder();
    // The new folders' names last once the folders that hold them are on the disk.
    files::FlushFolderToDisk(core::ParentFolder(FInstallDir));
    files::FlushFolderToDisk(FInstallDir);
}

void InstallSequence::RequireInstallFolder() {
    // Every later step would fail on the missing folder with a message naming a file in it.
    if (win::GetFileAttributesA(FInstallDir) == win::FILE_ATTRIBUTE_DIRECTORY) return;
    std::string missing = FInstallDir;
    for (std::string parent = core::ParentFolder(missing);
         !parent.empty() && win::GetFileAttributesA(parent) == win::INVALID_FILE_ATTRIBUTES;
         parent = core::ParentFolder(parent)) {
        missing = parent;
    }
    throw core::SetupError(missing == FInstallDir
                               ? core::error_texts::InstallFolderNotCreated(FInstallDir)
                               : core::error_texts::InstallFolderUnreachable(FInstallDir, missing));
}

void InstallSequence::RunDatabasePhases() {
    OpenConnection();
    ExtractProgram();
    ExtractSystemDatabase();
    ExtractHelpFiles();
    ExtractRuntimeLibrary();
    ExtractDemoDatabase();
    SwapInCleanDatabase();
    WriteInstallRecords();
    ReplaceSystemDatabase();
    ReleaseDataSteps();
}

void InstallSequence::ReleaseDataSteps() {
    query_.reset();
    FConnection.reset();
    extracted_.clear();
    cleanDatabase_.reset();
    earlierLock_.reset();
    payload_.reset();
}

void InstallSequence::OpenConnection() {
    FConnection = std::make_unique<database::DbConnection>();
    payload_->Open(*FConnection, [this] { BetweenChunks(); });
    PacingPoint(50, 3000);
}

void InstallSequence::ExtractProgram() {
    window_.SetStatusCaption(texts::CopyingProgram());
    window_.SetTips(texts::ModuleFeatureTips());
    PumpMessages();
    query_ = std::make_unique<database::DbQuery>(*FConnection);
    OpenPayloadRecords(*query_, FSourceDir + paths::kPayload);
    extracted_.push_back(
        SavePayloadRecord(*query_, FInstallDir + paths::kProgram, [this] { BetweenChunks(); }));
    PacingPoint(58, 2000);
}

void InstallSequence::ExtractSystemDatabase() {
    window_.SetStatusCaption(texts::CopyingDatabase());
    window_.SetTips(texts::DataExportTips());
    PumpMessages();
    // Waits under its hidden name until it takes the person's database's place at the end.
    cleanDatabase_.emplace(
        SaveCleanSystemDatabase(*query_, FInstallDir, [this] { BetweenChunks(); }));
    RequireSystemDatabase(*query_, *cleanDatabase_);
    PumpDelay(1000);
    PacingPoint(68, 3000);
}

// From here on each caption names the step before the one it runs in (help files while the
// runtime library goes, system files while the demonstration database goes, and so on). That
// is the product's fixed schedule of captions, kept as it is shown, not a slip to put right:
// the sequence test pins it.
void InstallSequence::ExtractHelpFiles() {
    window_.SetStatusCaption(texts::CopyingDemoDatabase());
    PumpMessages();
    window_.SetTips(texts::PrintingTips());
    extracted_.push_back(
        SaveNextPayloadRecord(*query_, FInstallDir + paths::kManual, [this] { BetweenChunks(); }));
    extracted_.push_back(
        SaveNextPayloadRecord(*query_, FInstallDir + paths::kReadMe, [this] { BetweenChunks(); }));
    PacingPoint(80, 1000);
}

void InstallSequence::ExtractRuntimeLibrary() {
    window_.SetStatusCaption(texts::CopyingHelpFiles());
    PumpMessages();
    std::optional<files::PendingFile> library =
        SaveRuntimeLibrary(*query_, FSystemDir, [this] { BetweenChunks(); });
    if (library) extracted_.push_back(std::move(*library));
    PacingPoint(85, 1000);
}

void InstallSequence::ExtractDemoDatabase() {
    window_.SetStatusCaption(texts::SettingUpSystemFiles());
    PumpMessages();
    window_.SetTips(texts::PermissionTips());
    files::PendingFile demo = SaveDemoDatabase(*query_, FInstallDir, [this] { BetweenChunks(); });
    PumpDelay(1000);
    // The same target again: the gauge holds still through the pause.
    PacingPoint(85, 3000);
    // All six are proved: the files take their names, their write-back had the pauses.
    payload_->RequireUnchanged();
    for (files::PendingFile& file : extracted_) file.Place([this] { BetweenChunks(); });
    PlaceDemoDatabase(demo, [this] { BetweenChunks(); });
}

void InstallSequence::SwapInCleanDatabase() {
    window_.SetStatusCaption(texts::CopyingDemoDatabase());
    PumpMessages();
    // The payload's reading ends; the connection turns to the clean system database, where
    // the company details and the log row go before it takes its name.
    query_->Close();
    FConnection->Close();
    payload_->RequireUnchanged();
    PumpMessages();
    OpenCleanSystemDatabase(*FConnection, *cleanDatabase_, [this] { BetweenChunks(); });
    pacing_.SetProgressTarget(93);
    PumpDelay(1000);
}

void InstallSequence::WriteInstallRecords() {
    window_.SetStatusCaption(texts::UpdatingSystemInformation());
    PumpMessages();
    installTime_ = win::GetLocalTime();
    // The new database waits under a hidden name: the message names the one it replaces.
    try {
        WriteSystemParams(*query_, window_.CompanyEntries(), FInstallDir, installTime_);
        AppendInstallLog(*query_, *FConnection, installTime_);
    } catch (const database::EngineFailure& error) {
        throw core::SetupError(core::error_texts::SystemDatabaseNotWritten(
            FInstallDir + paths::kSystemDatabase, error.Detail()));
    }
}

void InstallSequence::ReplaceSystemDatabase() {
    ::ReplaceSystemDatabase(*cleanDatabase_, earlierLock_, [this] { BetweenChunks(); });
}

void InstallSequence::CreateShortcuts() {
    const std::string program = FInstallDir + paths::kProgram;
    const std::string group = texts::ProgramGroup();
    CreateShortcut(program, ShortcutPlace::Desktop, "", texts::DesktopShortcutName());
    CreateShortcut(program, ShortcutPlace::Programs, group, texts::ProgramShortcutName());
    CreateShortcut(FInstallDir + paths::kReadMe, ShortcutPlace::Programs, group,
                   texts::ReadMeShortcutName());
    CreateShortcut(FInstallDir + paths::kManual, ShortcutPlace::Programs, group,
                   texts::ManualShortcutName());
}

void InstallSequence::MakeDatedBackup() {
    // Named by the date stored as the backup date, so a run across midnight cannot make
    // the two disagree; a second run on the same day replaces that day's copy.
    const std::string backup =
        FInstallDir + "\\" + FormatCompactDate(installTime_) + paths::kBackupSuffix;
    // A backup copy cut short by a killed run left its hidden temporary in the folder.
    files::RemoveLeftTemporaries(
        FInstallDir, [](const std::string& name) { return name.ends_with(paths::kBackupSuffix); });
    // On the disk before the finish page says the installation is complete.
    files::CopyFileToDisk(FInstallDir + paths::kSystemDatabase, backup,
                          [this] { BetweenChunks(); });
}

void InstallSequence::ShowFinish() {
    window_.SetStatusCaption(texts::InstallComplete());
    // The last two steps of the gauge are made by ticks in the main loop after the return.
    pacing_.SetProgressTarget(100);
    window_.SetBusyCursor(false);
    PumpMessages();
    window_.ShowFinishPicture();
    window_.EnableCloseButton();
}

void InstallSequence::PacingPoint(std::int32_t target, std::uint32_t ms) {
    pacing_.SetProgressTarget(target);
    PumpDelay(ms);
    PumpMessages();
}

void InstallSequence::PumpMessages() { window_.Pump().PumpMessages(); }

void InstallSequence::PumpDelay(std::uint32_t ms) { ::PumpDelay(ms, window_.Pump()); }

void InstallSequence::BetweenChunks() { PumpMessages(); }
