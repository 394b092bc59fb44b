/*
 * Checks the mapping between Windows paths in code page 936 and host paths under a scoped prefix.
 * HostPath sends C: to drive_c, Z: to the host root and other drives through dosdevices links. It
 * matches existing folders case-insensitively and resolves dot segments. WindowsPath maps back
 * through whichever drive holds a host path. ShownWindowsPath gives a displayable form with '?' in
 * place of what cannot be written. Failures are compared as whole texts built by
 * core::error_texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/files/PathMapping.h"
#include "platform/registry/PrefixSkeleton.h"
#include "support/ErrorText.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using testing_support::ErrorOf;
using testing_support::ScopedPrefix;

using namespace cp936::literals;

namespace {

// When host starts with "/" it is an absolute host path; otherwise it is joined to the prefix.
struct HostCase {
    std::string windows;
    std::string host;  // below the prefix unless it starts with "/"
};

TEST(Paths, WindowsPathsMapToHostPaths) {
    ScopedPrefix scoped;
    registry::EnsurePrefix();
    // Folders with mixed-case names exist so lookups find the spelling on disk: "C:\\PROGRAM
    // FILES\\korvane" becomes "Program Files/Korvane".
    fs::create_directories(scoped.prefix() / "drive_c/Program Files/Korvane");
    fs::create_directories(scoped.prefix() / "drive_c" / "中文" / "誠");
    const HostCase cases[] = {
        {"C:\\windows\\system32", "drive_c/windows/system32"},
        {"c:\\WINDOWS\\System32", "drive_c/windows/system32"},  // case matched on disk
        {"C:\\PROGRAM FILES\\korvane\\New.txt", "drive_c/Program Files/Korvane/New.txt"},
        {"C:\\Missing\\Deeper", "drive_c/Missing/Deeper"},        // kept as written
        {"\\Korvane.lnk", "drive_c/Korvane.lnk"},                 // the current drive
        {"C:\\windows\\\\system32", "drive_c/windows/system32"},  // doubled separators
        {"C:\\", "drive_c"},
        {"C:", "drive_c"},
        {"C:/windows/system32/", "drive_c/windows/system32"},
        {"C:\\a\\..\\windows\\.\\system32", "drive_c/windows/system32"},
        {"C:\\..\\..\\windows", "drive_c/windows"},  // never above the root
        {"C:\\中文\\誠\\x"_gbk, "drive_c/中文/誠/x"},
        {"C:\\誠abc"_gbk, "drive_c/誠abc"},  // 誠 ends in 0x5C, which is no separator
        {"Z:\\tmp", "/tmp"},
        {"z:\\", "/"},
    };
    for (const HostCase& c : cases) {
        // The expected host path is put through weakly_canonical, so links and dot segments in its
        // existing part are resolved before comparing.
        const fs::path expected = c.host[0] == '/' ? fs::path(c.host) : scoped.prefix() / c.host;
        EXPECT_EQ(files::HostPath(c.windows), fs::weakly_canonical(expected)) << c.windows;
    }
}

TEST(Paths, UnreachablePathsAreErrorsNamingTheDrive) {
    ScopedPrefix scoped;
    registry::EnsurePrefix();
    // The e: link points at a scratch path that is never created, so the drive exists but cannot
    // be reached.
    fs::create_symlink(scoped.scratch() / "nowhere", scoped.prefix() / "dosdevices/e:");
    const std::string prefix = scoped.prefix().string();
    // The message names the drive letter in upper case ("E:") while quoting the path as written.
    // Relative paths, UNC shares and a lead byte 0xD6 with no trail byte are refused as unusable.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"D:\\data", core::error_texts::DriveMissing(prefix, "D:", "D:\\data")},
        // a dosdevices link that points nowhere
        {"e:\\data", core::error_texts::DriveMissing(prefix, "E:", "e:\\data")},
        {"relative\\path", core::error_texts::PathUnusable("relative\\path")},
        {"\\\\server\\share", core::error_texts::PathUnusable("\\\\server\\share")},
        // a lead byte without its trail byte
        {"C:\\\xD6", core::error_texts::PathUnusable("C:\\\xD6")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { files::HostPath(c.path); }), c.message) << c.path;
    }
}

// No EnsurePrefix here: HostPath fails with a message naming "C:", and the prefix folder still
// does not exist afterwards.
TEST(Paths, FileCallsNeedAPrefixButDoNotMakeOne) {
    ScopedPrefix scoped;
    EXPECT_NE(ErrorOf([] { files::HostPath("C:\\windows"); }).find("C:"), std::string::npos);
    EXPECT_FALSE(fs::exists(scoped.prefix()));
}

TEST(Paths, HostPathsMapBackThroughTheDriveThatHoldsThem) {
    ScopedPrefix scoped;
    registry::EnsurePrefix();
    const fs::path data = scoped.scratch() / "data";
    fs::create_directories(data / "中文");
    // The data folder lies outside the prefix and is reached only through the d: link, so
    // WindowsPath must follow that link back to "D:".
    fs::create_directory_symlink(data, scoped.prefix() / "dosdevices/d:");
    const HostCase cases[] = {
        {"C:\\windows\\system32", "drive_c/windows/system32"},
        {"C:\\", "drive_c"},
        {"C:\\Program Files\\Korvane", "drive_c/Program Files/Korvane"},  // not there yet
        {"D:\\中文"_gbk, data.string() + "/中文"},
        {"D:\\", data.string()},
        {"Z:\\usr\\lib", "/usr/lib"},
        {"Z:\\", "/"},
    };
    for (const HostCase& c : cases) {
        const fs::path host = c.host[0] == '/' ? fs::path(c.host) : scoped.prefix() / c.host;
        EXPECT_EQ(files::WindowsPath(host), c.windows) << host;
        // Appending "x/../" checks that dot segments are resolved before mapping, even where x
        // does not exist.
        EXPECT_EQ(files::WindowsPath(host / "x/../"), c.windows) << host;
    }
    // Through the prefix's own link as well as the folder it points to.
    EXPECT_EQ(files::WindowsPath(scoped.prefix() / "dosdevices/c:/windows"), "C:\\windows");
    // A name that code page 936 cannot write.
    EXPECT_EQ(ErrorOf([&] { files::WindowsPath(data / "\xF0\x9F\x98\x80"); }),
              core::error_texts::FolderNameUnusable("D:\\?"));
}

// Each name is a single valid host folder name that cannot be one Windows folder name. WindowsPath
// refuses it, and its error quotes the form ShownWindowsPath returns. In that form a backslash, a
// character code page 936 lacks, or an invalid UTF-8 byte each become one '?'. For example, the
// four bytes of the emoji in "1" plus emoji show as a single '?' in "C:\\1?".
TEST(Paths, HostNamesThatCannotBeWindowsNamesAreRefusedAndShown) {
    ScopedPrefix scoped;
    registry::EnsurePrefix();
    const fs::path driveC = scoped.prefix() / "drive_c";
    const struct {
        std::string name;   // one host folder below drive_c
        std::string shown;  // its Windows path as shown
    } cases[] = {
        {"a\\b", "C:\\a?b"},           // would read as two folders
        {"..\\..\\x", "C:\\..?..?x"},  // would climb out of drive_c
        {"\\", "C:\\?"},
        {"1\xF0\x9F\x98\x80", "C:\\1?"},  // no such character in code page 936
        {"bad\xFFutf8", "C:\\bad?utf8"},  // not even UTF-8
    };
    for (const auto& c : cases) {
        // On the host, "a\\b" and "..\\..\\x" are each one folder name, since only '/' separates.
        fs::create_directories(driveC / c.name);
        EXPECT_EQ(ErrorOf([&] { files::WindowsPath(driveC / c.name); }),
                  core::error_texts::FolderNameUnusable(c.shown))
            << c.name;
        EXPECT_EQ(files::ShownWindowsPath(driveC / c.name), c.shown) << c.name;
    }
}

// Names made of dots or ending in dots must map exactly both ways. For example, "..." becomes
// "C:\\chosen\\..." and maps back to that same folder, never to a parent.
TEST(Paths, DottedHostNamesStayInTheFolderThatHoldsThem) {
    ScopedPrefix scoped;
    registry::EnsurePrefix();
    const fs::path chosen = scoped.prefix() / "drive_c/chosen";
    for (const std::string name : {"...", "..x", ".x", "x..", "x.", ".誠"}) {
        fs::create_directories(chosen / name);
        const std::string windows = files::WindowsPath(chosen / name);
        // The names are written in UTF-8 here, while WindowsPath returns code page 936 bytes, so
        // the expectation is converted.
        EXPECT_EQ(windows, "C:\\chosen\\" + cp936::FromUtf8(name));
        EXPECT_EQ(files::ShownWindowsPath(chosen / name), windows);
        EXPECT_EQ(files::HostPath(windows), chosen / name) << name;
    }
}

}  // namespace
