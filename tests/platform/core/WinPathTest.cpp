// The pieces of Windows paths, cut at whole characters: a trail byte 0x5C (誠 is D5 5C) is no
// backslash.

#include <gtest/gtest.h>

#include "platform/core/CodePage.h"
#include "platform/core/WinPath.h"

using namespace cp936::literals;

namespace {

// Each row gives one path and what five helpers should return for it. A drive root is where
// FolderOf and ParentFolder differ: for "D:\\Setup.exe" FolderOf drops the separator and gives
// "D:", while ParentFolder keeps "D:\\". A path ending in a backslash, such as "C:\\", has an
// empty name and an empty parent. A path without a backslash, such as "D:Setup.exe", has no
// folder, though FolderPartOf still keeps its drive "D:".
TEST(WinPath, CutsAtWholeCharacters) {
    const struct {
        std::string path;
        std::string folder;      // FolderOf
        std::string parent;      // ParentFolder
        std::string name;        // FileNameOf
        std::string folderPart;  // FolderPartOf
        bool endsWithBackslash;
    } cases[] = {
        {"D:\\Setup\\Setup.exe", "D:\\Setup", "D:\\Setup", "Setup.exe", "D:\\Setup\\", false},
        {"D:\\Setup.exe", "D:", "D:\\", "Setup.exe", "D:\\", false},
        {"C:\\a\\b", "C:\\a", "C:\\a", "b", "C:\\a\\", false},
        {"C:\\", "C:", "", "", "C:\\", true},
        {"C:", "", "", "", "C:", false},
        {"D:Setup.exe", "", "", "Setup.exe", "D:", false},
        {"Setup.exe", "", "", "Setup.exe", "", false},
        {"", "", "", "", "", false},
        {"D:\\Setup\\誠.exe"_gbk, "D:\\Setup", "D:\\Setup", "誠.exe"_gbk, "D:\\Setup\\", false},
        {"D:\\安装誠\\Setup.exe"_gbk, "D:\\安装誠"_gbk, "D:\\安装誠"_gbk, "Setup.exe",
         "D:\\安装誠\\"_gbk, false},
        {"C:\\誠"_gbk, "C:", "C:\\", "誠"_gbk, "C:\\", false},
        {"誠\\x"_gbk, "誠"_gbk, "誠\\"_gbk, "x", "誠\\"_gbk, false},
        {"C:\\Program Files\\誠\\"_gbk, "C:\\Program Files\\誠"_gbk, "", "",
         "C:\\Program Files\\誠\\"_gbk, true},
    };
    for (const auto& c : cases) {
        // The path is traced in UTF-8, so a failing row with 誠 prints readable text rather than
        // raw code page 936 bytes.
        SCOPED_TRACE(cp936::ToUtf8(c.path));
        EXPECT_EQ(core::FolderOf(c.path), c.folder);
        EXPECT_EQ(core::ParentFolder(c.path), c.parent);
        EXPECT_EQ(core::FileNameOf(c.path), c.name);
        EXPECT_EQ(core::FolderPartOf(c.path), c.folderPart);
        EXPECT_EQ(core::EndsWithBackslash(c.path), c.endsWithBackslash);
    }
}

}  // namespace
