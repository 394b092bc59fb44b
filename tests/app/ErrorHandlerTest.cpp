/*
 * Checks what the person reads when setup fails. ErrorBoxText's rule for the closing full stop is
 * pinned first. A parameterised suite then provokes real faults inside ReportErrors and compares
 * the single box it shows, caption and bytes, with the expected sentence. Each case raises its
 * fault from a lambda, so ReportErrors sees the exception as it is thrown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/Application.h"
#include "app/ErrorHandler.h"
#include "platform/core/CodePage.h"
#include "platform/core/SetupError.h"
#include "platform/database/Database.h"
#include "platform/files/FolderLock.h"
#include "platform/files/PathMapping.h"
#include "platform/files/PendingFile.h"
#include "platform/registry/PrefixSkeleton.h"
#include "support/ScratchDir.h"
#include "support/TestDialogs.h"

using namespace cp936::literals;

namespace {

// A full stop is added only when the last byte compares greater than '.'. '!' (0x21) lies below
// '.' (0x2E), so "x!" is left alone, while '?' (0x3F) and a GBK lead byte (0x81 and up) each get
// one.
TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    EXPECT_EQ(ErrorBoxText("Cannot open"), "Cannot open.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("Is it?"), "Is it?.");  // "?" sorts after "."
    EXPECT_EQ(ErrorBoxText("x!"), "x!");
    EXPECT_EQ(ErrorBoxText(""), "");
    EXPECT_EQ(ErrorBoxText("无法打开"_gbk), "无法打开."_gbk);  // a lead byte sorts after "."
}

struct ShownCase {
    const char* fault;
    std::function<void()> raise;
    const char* shown;  // UTF-8: the box's text, its full stop included
};

// Lets gtest print the case's fault description rather than its raw bytes when it reports a
// parameter.
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.fault; }

class ErrorBox : public testing::TestWithParam<ShownCase> {
protected:
    testing_support::ScopedPrefix prefix_;
};

// Faults provoked for real, and the bytes the person reads: one sentence ending in the box's
// own full stop, never "。." and never an empty box.
TEST_P(ErrorBox, ShowsTheFaultInThePersonsWords) {
    registry::EnsurePrefix();
    testing_support::TestDialogs dialogs;
    // ReportErrors runs the lambda, and whatever it throws must give exactly one box.
    ReportErrors(dialogs, GetParam().raise);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, ApplicationTitle());
    // The expected text is written in UTF-8 and converted with cp936::FromUtf8 before it is
    // compared with the box's bytes.
    EXPECT_EQ(dialogs.shown[0].text, cp936::FromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ErrorBox,
    testing::Values(
        ShownCase{"a file on a drive the prefix lacks",
                  [] { files::PendingFile("Q:\\Korvane.exe"); },
                  "无法创建文件“Q:\\Korvane.exe”。请确认该位置没有同名的文件夹或只读文件，"
                  "然后重新运行安装程序."},
        ShownCase{"a second installation into the folder",
                  [] {
                      // The second lock on the same folder is taken while the first is still in
                      // scope, and that is the fault this case provokes.
                      files::FolderLock first("C:\\");
                      files::FolderLock second("C:\\");
                  },
                  "另一个安装程序正在向文件夹“C:\\”安装。请等它结束，然后重新运行安装程序."},
        ShownCase{"a database that is not there",
                  [] {
                      database::DbConnection connection;
                      connection.SetConnectionString("Data Source=\"C:\\无此文件.qdb\""_gbk);
                      connection.Open();
                  },
                  "无法打开数据库文件“C:\\无此文件.qdb”。请确认该文件存在并且可以读取，"
                  "然后重新运行安装程序."},
        ShownCase{"a network path", [] { files::HostPath("\\\\server\\share"); },
                  "“\\\\server\\share”不是本机上的完整路径。"
                  "请重新运行安装程序，选择其他安装文件夹."},
        ShownCase{"a library's own error", [] { throw std::runtime_error("boom"); },
                  "安装程序遇到意外错误（boom）。请重新运行安装程序."},
        ShownCase{"an error without text", [] { throw core::SetupError(""); },
                  "安装程序遇到意外错误。请重新运行安装程序."},
        ShownCase{"something not an exception", [] { throw 42; },
                  "安装程序遇到意外错误。请重新运行安装程序."}));

}  // namespace
