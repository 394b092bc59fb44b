/*
 * Checks how registry::EnsurePrefix and registry::EnsureStandardFolders build and respect a
 * prefix. A missing prefix gets drive links, standard folders and a user.reg naming the shell
 * folders. EnsurePrefix leaves a prefix a person has changed exactly as it is.
 * EnsureStandardFolders only adds the folders an installation writes into, taking the desktop from
 * user.reg. Broken prefixes must fail with core::error_texts messages naming the path, and
 * files::PrefixRoot follows WINEPREFIX, else HOME/.wine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/files/PathMapping.h"
#include "platform/files/PrefixRoot.h"
#include "platform/registry/PrefixSkeleton.h"
#include "support/ErrorText.h"
#include "support/ScratchDir.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using testing_support::ErrorOf;
using testing_support::ScopedPrefix;

using namespace cp936::literals;

namespace {

// Returns the first entry in drive_c/users of the prefix WINEPREFIX names, or an empty string if
// there is none. It is only usable once a skeleton exists, because directory_iterator throws on a
// missing folder.
std::string Login() {
    // The skeleton is made for the user running the program.
    for (const auto& entry :
         fs::directory_iterator(fs::path(getenv("WINEPREFIX")) / "drive_c" / "users")) {
        return entry.path().filename().string();
    }
    return {};
}

// The prefix must be absent beforehand, so the whole skeleton comes from EnsurePrefix.
TEST(Prefix, MissingPrefixGetsTheSkeleton) {
    ScopedPrefix scoped;
    const fs::path prefix = scoped.prefix();
    ASSERT_FALSE(fs::exists(prefix));
    registry::EnsurePrefix();

    // c: is a relative link to drive_c inside the prefix; z: points at the host root.
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/c:"), "../drive_c");
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/z:"), "/");
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c/windows/system32"));
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c/Program Files"));
    const fs::path home = prefix / "drive_c/users" / Login();
    const fs::path roaming = home / "AppData/Roaming/Microsoft/Windows";
    for (const fs::path& folder :
         {home / "Desktop", roaming / "Start Menu/Programs", roaming / "SendTo"}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }

    const std::string reg = test_files::Read(prefix / "user.reg");
    // The users folder as user.reg spells it, with each backslash written doubled.
    const std::string users = "C:\\\\users\\\\" + Login() + "\\\\";
    // rfind(..., 0) == 0 means the file starts with the header.
    EXPECT_EQ(reg.rfind("WINE REGISTRY Version 2\n", 0), 0u);
    // Each key line is matched up to its trailing space, which ends the name, so a longer key that
    // starts with the same text does not count.
    for (const char* line :
         {"[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] ",
          "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell "
          "Folders] "}) {
        EXPECT_NE(reg.find(line), std::string::npos) << line;
    }
    // The Shell Folders values are quoted strings. The str(2) line is the User Shell Folders
    // desktop, which is read back as REG_EXPAND_SZ.
    for (const std::string& line :
         {"\"Desktop\"=\"" + users + "Desktop\"\n",
          "\"Programs\"=\"" + users +
              "AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\Start Menu\\\\Programs\"\n",
          "\"SendTo\"=\"" + users + "AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\SendTo\"\n",
          "\"Start Menu\"=\"" + users +
              "AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\Start Menu\"\n",
          "\"Desktop\"=str(2):\"" + users + "Desktop\"\n"}) {
        EXPECT_NE(reg.find(line), std::string::npos) << line;
    }
    std::vector<std::string> names;  // nothing else, no temporary file
    for (const auto& entry : fs::directory_iterator(prefix))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dosdevices", "drive_c", "user.reg"}));
}

// Every path below root, with the target of each symbolic link.
std::vector<std::string> Tree(const fs::path& root) {
    // Paths are relative to root, so walks of the same tree compare equal.
    std::vector<std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string entry = it->path().lexically_relative(root).string();
        // A link is listed with its target and not descended into, so the d: link to the scratch
        // folder cannot recurse into itself.
        if (it->is_symlink()) {
            entry += " -> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        }
        tree.push_back(entry);
    }
    // Sorted because directory order is unspecified.
    std::sort(tree.begin(), tree.end());
    return tree;
}

// A person's prefix: no system32 or Program Files any more, no SendTo, the desktop moved
// outside the prefix in the registry, a line of its own in user.reg, an extra drive.
class PersonsPrefix : public ::testing::Test {
protected:
    // Changes a fresh skeleton the way a person might, then keeps the edited user.reg in reg_ for
    // an exact comparison later.
    void SetUp() override {
        registry::EnsurePrefix();
        const fs::path home = prefix() / "drive_c/users" / Login();
        fs::remove_all(prefix() / "drive_c/windows/system32");
        fs::remove_all(prefix() / "drive_c/Program Files");
        fs::remove_all(home / "Desktop");
        fs::remove_all(home / "AppData/Roaming/Microsoft/Windows/SendTo");
        reg_ = test_files::Read(prefix() / "user.reg");
        // find hits the Shell Folders line; the User Shell Folders one reads =str(2): and does not
        // match. It is replaced by a Z: path to desktop_, which does not exist yet.
        const std::string desktop = "\"Desktop\"=\"C:\\\\users\\\\" + Login() + "\\\\Desktop\"";
        const std::string moved = "\"Desktop\"=\"Z:" + Escaped(desktop_.string()) + "\"";
        reg_.replace(reg_.find(desktop), desktop.size(), moved);
        reg_ += ";; mine\n";
        test_files::Write(prefix() / "user.reg", reg_);
        // An extra drive d: pointing at the scratch folder, where desktop_ also lies.
        fs::create_directory_symlink(scoped_.scratch(), prefix() / "dosdevices/d:");
    }

    // Writes a host path as it appears inside a user.reg string: each / becomes a doubled
    // backslash, so /tmp/x reads back as \tmp\x, and after Z: as Z:\tmp\x.
    static std::string Escaped(const std::string& hostPath) {
        std::string escaped;
        for (const char c : hostPath) escaped += c == '/' ? std::string("\\\\") : std::string(1, c);
        return escaped;
    }
    fs::path prefix() const { return scoped_.prefix(); }

    ScopedPrefix scoped_;
    // Declared after scoped_ so it is initialized from an existing scratch path. It is two levels
    // deep and never created, so only a step that follows the registry makes it.
    const fs::path desktop_ = scoped_.scratch() / "x" / "deep";
    std::string reg_;
};

// Nothing under the scratch folder may change: the removed folders stay removed, x is not made,
// and user.reg keeps the added line.
TEST_F(PersonsPrefix, StartUpChangesNothingOfIt) {
    const std::vector<std::string> before = Tree(scoped_.scratch());
    registry::EnsurePrefix();
    EXPECT_EQ(Tree(scoped_.scratch()), before);
    EXPECT_FALSE(fs::exists(scoped_.scratch() / "x"));
    EXPECT_EQ(test_files::Read(prefix() / "user.reg"), reg_);
}

// EnsureStandardFolders remakes system32, Program Files and Start Menu\Programs, and makes the
// desktop where user.reg now points. user.reg and the d: link stay as they were.
TEST_F(PersonsPrefix, TheInstallationMakesTheFoldersItWritesInto) {
    registry::EnsureStandardFolders();
    EXPECT_TRUE(fs::is_directory(prefix() / "drive_c/windows/system32"));
    EXPECT_TRUE(fs::is_directory(prefix() / "drive_c/Program Files"));
    EXPECT_TRUE(fs::is_directory(desktop_));
    const fs::path home = prefix() / "drive_c/users" / Login();
    EXPECT_TRUE(fs::is_directory(home / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"));
    // Only what the installation writes into: no links go to SendTo, nor to the old desktop.
    EXPECT_FALSE(fs::exists(home / "AppData/Roaming/Microsoft/Windows/SendTo"));
    EXPECT_FALSE(fs::exists(home / "Desktop"));
    EXPECT_EQ(test_files::Read(prefix() / "user.reg"), reg_);
    EXPECT_EQ(fs::read_symlink(prefix() / "dosdevices/d:"), scoped_.scratch());
}

// Where a file sits in place of a standard folder, EnsureStandardFolders neither throws nor
// replaces it, yet still makes the folders it can.
TEST(Prefix, UnusableFoldersAreLeftToTheStepsThatWriteIntoThem) {
    ScopedPrefix scoped;
    registry::EnsurePrefix();
    const fs::path desktop = scoped.prefix() / "drive_c/users" / Login() / "Desktop";
    const fs::path system32 = scoped.prefix() / "drive_c/windows/system32";
    fs::remove_all(desktop);
    fs::remove_all(system32);
    test_files::Write(desktop, "a file where the desktop folder should be");
    test_files::Write(system32, "a file where the system folder should be");
    EXPECT_NO_THROW(registry::EnsureStandardFolders());
    EXPECT_TRUE(fs::is_regular_file(desktop));
    EXPECT_TRUE(fs::is_regular_file(system32));
    EXPECT_TRUE(fs::is_directory(scoped.prefix() / "drive_c/Program Files"));
}

// /proc takes no new folders, so the error names the dosdevices folder below the would-be prefix,
// with the system's reason text.
TEST(Prefix, BadPrefixesGiveErrorsNamingThePath) {
    ScopedPrefix scoped;
    // A prefix that cannot be created: below a file system that takes no new folders.
    setenv("WINEPREFIX", "/proc/korvane-prefix", 1);
    EXPECT_EQ(ErrorOf(registry::EnsurePrefix),
              core::error_texts::PrefixNotCreated("/proc/korvane-prefix/dosdevices",
                                                  "No such file or directory"));

    // A prefix that is a file.
    { std::ofstream(scoped.prefix()) << "x"; }
    // WINEPREFIX now names the scoped path, which holds a regular file.
    setenv("WINEPREFIX", scoped.prefix().c_str(), 1);
    EXPECT_EQ(ErrorOf(registry::EnsurePrefix),
              core::error_texts::PrefixNotFolder(scoped.prefix().string()));
    // Removing the file lets the next EnsurePrefix build a fresh skeleton at the same path.
    fs::remove(scoped.prefix());

    // An existing prefix whose drive C: link points nowhere.
    registry::EnsurePrefix();
    // The c: link now points to a missing folder. The existing prefix is checked, not rebuilt, and
    // the error names the prefix, the drive and its root.
    fs::remove(scoped.prefix() / "dosdevices/c:");
    fs::create_symlink("../gone", scoped.prefix() / "dosdevices/c:");
    EXPECT_EQ(ErrorOf(registry::EnsurePrefix),
              core::error_texts::DriveMissing(scoped.prefix().string(), "C:", "C:\\"));
}

// EnsurePrefix runs as another user against a prefix folder that nobody may write. The case is
// skipped where others cannot reach the scratch folder.
TEST(Prefix, ReadOnlyPrefixFolderIsReportedByName) {
    ScopedPrefix scoped(testing_support::Reach::Others);
    const std::string reason = testing_support::UnreachableByOthers(scoped.scratch());
    if (!reason.empty()) GTEST_SKIP() << reason;
    fs::create_directories(scoped.prefix());
    { std::ofstream(scoped.prefix() / "placeholder") << "x"; }
    // Owner and others may only read and pass through, so dosdevices cannot be made in it.
    fs::permissions(scoped.prefix(), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    // Others need execute on the scratch folder to pass through to the prefix.
    fs::permissions(scoped.scratch(), fs::perms::others_exec, fs::perm_options::add);
    testing_support::Unprivileged asSomebodyElse;
    EXPECT_EQ(ErrorOf(registry::EnsurePrefix),
              core::error_texts::PrefixNotCreated((scoped.prefix() / "dosdevices").string(),
                                                  "Permission denied"));
}

// HOME is saved and set back at the end for later tests. With WINEPREFIX unset, PrefixRoot falls
// back to HOME/.wine.
TEST(Prefix, RootIsWinePrefixElseHomeWine) {
    ScopedPrefix scoped;
    EXPECT_EQ(files::PrefixRoot(), scoped.prefix());
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("WINEPREFIX");
    setenv("HOME", "/home/somebody", 1);
    EXPECT_EQ(files::PrefixRoot(), fs::path("/home/somebody/.wine"));
    setenv("HOME", home.c_str(), 1);
}

}  // namespace
