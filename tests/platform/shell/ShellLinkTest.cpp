/*
 * Tests the shell-link object as it is reached through COM. Each fixture test builds a prefix
 * skeleton and enters COM in SetUp, then leaves COM in TearDown, so the calls in between always
 * run after CoInitialize. Links are saved through link_saving::SaveLink at Windows paths. They are
 * then read back from the host file below the prefix's drive_c with lnk_reader, or checked byte by
 * byte from win::ShellLinkBytes. The remaining tests check interface queries and reference counts,
 * the refusals for unknown classes, aggregation and calls before CoInitialize, and the texts
 * OleErrorText gives for result codes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/LinkSaving.h"
#include "platform/core/CodePage.h"
#include "platform/registry/PrefixSkeleton.h"
#include "platform/shell/Com.h"
#include "platform/shell/ShellLink.h"
#include "support/LnkReader.h"
#include "support/ScratchDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using testing_support::ScopedPrefix;

using namespace cp936::literals;

namespace {

class ShellLinkObject : public ::testing::Test {
protected:
    void SetUp() override {
        registry::EnsurePrefix();
        win::CoInitialize(nullptr);
    }
    void TearDown() override { win::CoUninitialize(); }

    // Makes a link object, sets target, saves at the Windows path linkPath.
    win::HRESULT SaveLink(const std::string& target, const std::string& linkPath) {
        return link_saving::SaveLink(target, linkPath);
    }

    // Owns the scratch prefix; a Windows path "C:\name" lands at prefix()/drive_c/name on the
    // host.
    ScopedPrefix scoped_;
};

TEST_F(ShellLinkObject, LnkinfoReadsTheTargetBack) {
    // None of these targets is created first, so the save must work without the target file; the
    // D: case also leaves drive C.
    const std::string targets[] = {
        "C:\\Program Files\\Korvane\\Korvane.exe",
        "C:\\Program Files\\Korvane\\使用说明书.pdf"_gbk,
        "C:\\誠\\軟體誠.txt"_gbk,  // trail bytes 0x5C
        "D:\\a",
    };
    int n = 0;
    for (const std::string& target : targets) {
        // Each target gets its own numbered file (link1.lnk, link2.lnk, ...), so no case reads
        // back an earlier case's link.
        const std::string name = "link" + std::to_string(++n) + ".lnk";
        // Targets are code-page bytes, so the failure message converts them to UTF-8 to print
        // readably.
        ASSERT_EQ(SaveLink(target, "C:\\" + name), win::S_OK) << cp936::ToUtf8(target);
        const fs::path file = scoped_.prefix() / "drive_c" / name;
        // The reader answers in UTF-8, hence the conversion of the expected value; Report
        // describes the whole file when the paths differ.
        EXPECT_EQ(lnk_reader::LocalPath(file), cp936::ToUtf8(target)) << lnk_reader::Report(file);
    }
}

TEST_F(ShellLinkObject, FileLayout) {
    const std::string ascii = win::ShellLinkBytes("C:\\a.exe");
    // The checks below read at offsets up to this bound, so a shorter output fails here instead of
    // throwing out of substr.
    ASSERT_GE(ascii.size(), 0x4Cu + 0x1Cu);
    EXPECT_EQ(ascii.substr(0, 20),
              std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20));
    EXPECT_EQ(ascii.substr(0x4C + 4, 4), std::string("\x1C\0\0\0", 4));  // no Unicode part
    // The plain path must appear with its terminating NUL, which is the ninth byte of the searched
    // string.
    EXPECT_NE(ascii.find(std::string("C:\\a.exe\0", 9)), std::string::npos);
    EXPECT_EQ(ascii.substr(ascii.size() - 4), std::string(4, '\0'));  // terminal block

    // A target with a non-ASCII character changes the value at the same offset as the ASCII case
    // and adds the path in UTF-16, as the next checks show.
    const std::string chinese = win::ShellLinkBytes("C:\\中"_gbk);
    EXPECT_EQ(chinese.substr(0x4C + 4, 4), std::string("\x24\0\0\0", 4));
    EXPECT_NE(chinese.find(std::string("C\0:\0\\\0\x2D\x4E\0\0", 10)),
              std::string::npos);  // UTF-16
}

TEST_F(ShellLinkObject, SaveReplacesAnExistingFileAndFailsWhereItCannotWrite) {
    const fs::path file = scoped_.prefix() / "drive_c/old.lnk";
    // A file that is not a link already sits at the save path.
    std::ofstream(file) << "not a link";
    EXPECT_EQ(SaveLink("C:\\x.exe", "C:\\old.lnk"), win::S_OK);
    // Reading back the new target proves the old contents were replaced, not appended to.
    EXPECT_EQ(lnk_reader::LocalPath(file), "C:\\x.exe");

    // Three failing destinations follow: a folder that does not exist, an unmapped drive letter,
    // and a regular file where a folder is expected.
    EXPECT_TRUE(win::FAILED(SaveLink("C:\\x.exe", "C:\\missing\\a.lnk")));
    EXPECT_TRUE(win::FAILED(SaveLink("C:\\x.exe", "Q:\\a.lnk")));
    std::ofstream(scoped_.prefix() / "drive_c/file") << "x";
    EXPECT_TRUE(win::FAILED(SaveLink("C:\\x.exe", "C:\\file\\a.lnk")));
    // The failed save must not create the missing folder on its way.
    EXPECT_FALSE(fs::exists(scoped_.prefix() / "drive_c/missing"));
}

TEST_F(ShellLinkObject, InterfacesAndReferences) {
    win::IUnknown* object = nullptr;
    ASSERT_EQ(win::CoCreateInstance(win::CLSID_ShellLink, nullptr, 5, win::IID_IUnknown,
                                    reinterpret_cast<void**>(&object)),
              win::S_OK);
    // A non-null value is planted so that the next check proves a refused QueryInterface clears
    // the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(win::IID_IClassFactory, &other), win::E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    win::IPersistFile* file = nullptr;
    ASSERT_EQ(object->QueryInterface(win::IID_IPersistFile, reinterpret_cast<void**>(&file)),
              win::S_OK);
    // Two references exist after the successful query, so releasing the first returns 1 and the
    // second returns 0.
    EXPECT_EQ(object->Release(), 1u);  // the persist-file reference keeps it alive
    EXPECT_EQ(file->Release(), 0u);

    const win::CLSID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(win::CoCreateInstance(unknown, nullptr, 5, win::IID_IUnknown, &other),
              win::REGDB_E_CLASSNOTREG);
    // A non-null outer pointer asks for aggregation, which this class refuses.
    EXPECT_EQ(win::CoCreateInstance(win::CLSID_ShellLink, object, 5, win::IID_IUnknown, &other),
              win::CLASS_E_NOAGGREGATION);
}

// Not a fixture test, so COM has not been entered when the first call runs.
TEST(Com, NothingIsCreatedBeforeCoInitialize) {
    void* object = nullptr;
    EXPECT_EQ(win::CoCreateInstance(win::CLSID_ShellLink, nullptr, 5, win::IID_IUnknown, &object),
              win::CO_E_NOTINITIALIZED);
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_OK);
    // A second CoInitialize answers S_FALSE and still needs its own CoUninitialize, hence the two
    // calls below.
    EXPECT_EQ(win::CoInitialize(nullptr), win::S_FALSE);
    win::CoUninitialize();
    win::CoUninitialize();
}

TEST(Com, ErrorTexts) {
    EXPECT_EQ(win::OleErrorText(win::REGDB_E_CLASSNOTREG), "Class not registered");
    EXPECT_EQ(win::OleErrorText(win::E_NOINTERFACE), "No such interface supported");
    // Codes without a known text fall back to eight lower-case hex digits, zero-padded as the next
    // case shows.
    EXPECT_EQ(win::OleErrorText(static_cast<win::HRESULT>(0x8004DEAD)), "OLE error 8004dead");
    EXPECT_EQ(win::OleErrorText(1), "OLE error 00000001");
}

}  // namespace
