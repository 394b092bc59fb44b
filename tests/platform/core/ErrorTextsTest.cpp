/*
 * Checks the error texts a person sees against their expected UTF-8 wording. Each error_texts
 * function returns code page 936 bytes, and the parameterised suite converts them with
 * cp936::ToUtf8 before comparing whole strings. Any change in wording, punctuation or in how
 * arguments are filled in therefore fails its case. PrintTo names each table case by its fault
 * label. A second test checks that CarriedFileName names each of the six payload positions in
 * order; these are the same names the damaged-record texts in the table carry.
 */
#include <gtest/gtest.h>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"

namespace {

namespace texts = core::error_texts;

// One row of the table: the text under test and what it must read as once converted.
struct TextCase {
    // A short label used only to name the case in test output.
    const char* fault;
    std::string text;      // code page 936, as the table gives it
    const char* expected;  // UTF-8, as the person reads it
};

// googletest finds this by argument-dependent lookup in the same namespace, so a case is printed
// as its fault label instead of a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.fault; }

// Holds no state; each parameter carries everything its check needs.
class ErrorTexts : public testing::TestWithParam<TextCase> {};

// Each text is what the error box shows before its full stop: the fact with the file as the
// person knows it, the engine's or the system's words in brackets, what to do next.
TEST_P(ErrorTexts, SayWhatHappenedWhereAndWhatToDo) {
    // ToUtf8 throws SetupError on bytes that are not valid code page 936, so a text with a cut-off
    // lead byte fails here as an exception rather than as a mismatch.
    EXPECT_EQ(cp936::ToUtf8(GetParam().text), GetParam().expected);
}

// Windows-form folders passed to several cases; each text must show them exactly as given,
// backslashes included, inside its quotation marks.
const std::string kFolder = "C:\\Program Files\\Korvane";
// A setup folder reached through drive Z:, used by every payload text that takes a folder.
const std::string kSetup = "Z:\\home\\li\\Korvane-Setup-3.50";

// Cases worth noting: PayloadIncomplete with 5 reports 6 files needed and 5 found.
// PayloadFileDamaged with 1 and with 3 names the carried file at that position, matching
// CarriedFileName below. DatabaseNotOpened and FileNotCreated with an empty detail leave out the
// bracketed part entirely instead of showing empty brackets. A detail such as an engine or system
// message is copied untranslated between full-width brackets. The payload texts take the setup
// folder, while the log-mode and changed texts take the full Setup.data path.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTexts,
    testing::Values(
        TextCase{"install folder", texts::InstallFolderNotCreated(kFolder),
                 "无法创建安装文件夹“C:\\Program Files\\Korvane”。"
                 "请重新运行安装程序，选择其他安装文件夹"},
        TextCase{"install folder unreachable",
                 texts::InstallFolderUnreachable("D:\\a\\Korvane", "D:\\a"),
                 "无法创建安装文件夹“D:\\a\\Korvane”，因为文件夹“D:\\a”不存在。"
                 "请重新运行安装程序，选择其他安装文件夹"},
        TextCase{"folder lock", texts::InstallFolderBusy(kFolder),
                 "另一个安装程序正在向文件夹“C:\\Program Files\\Korvane”安装。"
                 "请等它结束，然后重新运行安装程序"},
        TextCase{"payload missing", texts::PayloadMissing(kSetup),
                 "找不到安装程序所在文件夹“Z:\\home\\li\\Korvane-Setup-3.50”中的安装数据文件 "
                 "Setup.data。请把 Setup.data 放回该文件夹，或者重新获取一份完整的安装程序"},
        TextCase{"payload unreadable", texts::PayloadUnreadable(kSetup),
                 "无法读取安装程序所在文件夹“Z:\\home\\li\\Korvane-Setup-3.50”中的安装数据文件 "
                 "Setup.data，它可能已损坏，或者不是本安装程序的数据文件。"
                 "请重新获取一份完整的安装程序，然后再安装"},
        TextCase{"payload of another kind", texts::PayloadNotSetupData(kSetup),
                 "安装程序所在文件夹“Z:\\home\\li\\Korvane-Setup-3.50”中的安装数据文件 Setup.data"
                 "不是本安装程序的数据文件。请重新获取一份完整的安装程序，然后再安装"},
        TextCase{
            "payload incomplete", texts::PayloadIncomplete(kSetup, 5),
            "安装程序所在文件夹“Z:\\home\\li\\Korvane-Setup-3.50”中的安装数据文件 Setup.data"
            "不完整：安装需要的 6 个文件，它只含有 5 个。请重新获取一份完整的安装程序，然后再安装"},
        TextCase{
            "program record damaged", texts::PayloadFileDamaged(kSetup, 1),
            "安装程序所在文件夹“Z:\\home\\li\\Korvane-Setup-3.50”中的安装数据文件 Setup.data"
            "已损坏，无法取出其中的主程序 Korvane.exe。请重新获取一份完整的安装程序，然后再安装"},
        TextCase{"manual record damaged", texts::PayloadFileDamaged(kSetup, 3),
                 "安装程序所在文件夹“Z:\\home\\li\\Korvane-Setup-3.50”中的安装数据文件 Setup.data"
                 "已损坏，无法取出其中的使用说明书。请重新获取一份完整的安装程序，然后再安装"},
        TextCase{
            "payload in log mode", texts::PayloadInLogMode("Z:\\setup\\Setup.data"),
            "安装数据文件“Z:\\setup\\Setup.data”以预写日志方式保存，它的一部分内容可能不在文件中，"
            "无法安装。安装没有做任何改动。请重新获取一份完整的安装程序，然后再安装"},
        TextCase{"payload changed", texts::PayloadChanged("Z:\\setup\\Setup.data"),
                 "安装数据文件“Z:\\setup\\Setup.data”在读取过程中被改动或移走，安装已停止，"
                 "原有的数据库没有改动。请确认安装盘或安装文件夹完好，然后重新运行安装程序"},
        TextCase{"database not opened",
                 texts::DatabaseNotOpened(kFolder + "\\Data\\MachineData.qdb", "unable to open"),
                 "无法打开数据库文件“C:\\Program Files\\Korvane\\Data\\MachineData.qdb”"
                 "（unable to open）。请确认该文件存在并且可以读取，然后重新运行安装程序"},
        TextCase{
            "database not opened, no detail", texts::DatabaseNotOpened("C:\\a.qdb", ""),
            "无法打开数据库文件“C:\\a.qdb”。请确认该文件存在并且可以读取，然后重新运行安装程序"},
        TextCase{"database of another kind", texts::DatabaseOfOtherKind("C:\\a.qdb"),
                 "“C:\\a.qdb”不是本程序能读取的数据库文件。请把它移到其他文件夹，"
                 "然后重新运行安装程序"},
        TextCase{
            "database damaged", texts::DatabaseDamaged("C:\\a.qdb", "malformed"),
            "数据库文件“C:\\a.qdb”已损坏（malformed）。请重新运行安装程序；如果仍然出现此错误，"
            "请重新获取一份完整的安装程序，然后再安装"},
        TextCase{
            "database not read", texts::DatabaseNotRead("C:\\a.qdb", "disk I/O error"),
            "无法读取数据库文件“C:\\a.qdb”（disk I/O error）。请检查磁盘，然后重新运行安装程序"},
        TextCase{"database not written", texts::DatabaseNotWritten("C:\\a.qdb", "readonly"),
                 "无法写入数据库文件“C:\\a.qdb”（readonly）。"
                 "请确认该文件和它所在的文件夹不是只读的，然后重新运行安装程序"},
        TextCase{"database disk full", texts::DatabaseDiskFull("C:\\a.qdb"),
                 "磁盘已满，无法写入数据库文件“C:\\a.qdb”。请释放磁盘空间，然后重新运行安装程序"},
        TextCase{"database in use", texts::DatabaseInUse("C:\\a.qdb"),
                 "数据库文件“C:\\a.qdb”正被其他程序使用。"
                 "请关闭 Korvane通用机器设备管理系统，然后重新运行安装程序"},
        TextCase{"database not locked", texts::DatabaseNotLocked("C:\\a.qdb", "readonly"),
                 "无法锁定数据库文件“C:\\a.qdb”（readonly），安装没有做任何改动。"
                 "请确认该文件和它所在的文件夹不是只读的，然后重新运行安装程序"},
        TextCase{
            "system database not written",
            texts::SystemDatabaseNotWritten("C:\\a.qdb", "database or disk is full"),
            "无法写入新的系统数据库“C:\\a.qdb”（database or disk is full），原有的数据库没有改动。"
            "请确认磁盘有足够的空间，然后重新运行安装程序"},
        TextCase{"file not created", texts::FileNotCreated("C:\\a.exe", ""),
                 "无法创建文件“C:\\a.exe”。请确认该位置没有同名的文件夹或只读文件，"
                 "然后重新运行安装程序"},
        TextCase{"file not written", texts::FileNotWritten("C:\\a.exe", "Input/output error"),
                 "无法写入文件“C:\\a.exe”（Input/output error）。请检查磁盘，然后重新运行安装程序"},
        TextCase{"file disk full", texts::FileDiskFull("C:\\a.exe"),
                 "磁盘已满，无法写入文件“C:\\a.exe”。请释放磁盘空间，然后重新运行安装程序"},
        TextCase{"file not copied", texts::FileNotCopied("C:\\a", "C:\\b", "File too large"),
                 "无法把“C:\\a”复制为“C:\\b”（File too large）。请释放磁盘空间，"
                 "并确认目标不是只读文件，然后重新运行安装程序"},
        TextCase{"file not renamed", texts::FileNotRenamed("C:\\a", "C:\\b"),
                 "无法把“C:\\a”改名为“C:\\b”。请关闭正在使用这些文件的程序，然后重新运行安装程序"},
        TextCase{"file not deleted", texts::FileNotDeleted("C:\\a", "Permission denied"),
                 "无法删除文件“C:\\a”（Permission denied）。"
                 "请关闭正在使用该文件的程序，然后重新运行安装程序"},
        TextCase{"temporary file", texts::TemporaryFileFailed("/tmp", "No space left on device"),
                 "无法在临时文件夹“/tmp”中建立临时文件（No space left on device）。"
                 "请确认该文件夹存在、可以写入并且有足够的空间，然后重新运行安装程序"},
        TextCase{"shell folder", texts::ShellFolderUnknown("Desktop"),
                 "注册表没有给出“Desktop”文件夹的位置，无法在那里创建快捷方式。"
                 "程序文件已经安装；请检查 Wine 的用户设置，然后重新运行安装程序"},
        TextCase{"no home folder", texts::HomeFolderUnknown(),
                 "找不到您的主文件夹：环境变量 HOME 和系统的用户数据库都没有给出它。"
                 "请设置 HOME 或 WINEPREFIX，然后重新运行安装程序"},
        TextCase{"prefix not a folder", texts::PrefixNotFolder("/home/li/.wine"),
                 "Wine 环境“/home/li/.wine”不是文件夹。请把 WINEPREFIX 设为一个文件夹，"
                 "然后重新运行安装程序"},
        TextCase{"prefix not created",
                 texts::PrefixNotCreated("/home/li/.wine/dosdevices", "Permission denied"),
                 "无法建立 Wine 环境中的“/home/li/.wine/dosdevices”（Permission denied）。"
                 "请确认您可以写入该环境，然后重新运行安装程序"},
        TextCase{"drive missing", texts::DriveMissing("/home/li/.wine", "D:", "D:\\Korvane"),
                 "Wine 环境“/home/li/.wine”中没有驱动器 D:，无法使用“D:\\Korvane”。"
                 "请在 Wine 设置（winecfg）中添加该驱动器，或者重新运行安装程序，"
                 "选择其他驱动器上的文件夹"},
        TextCase{"path unusable", texts::PathUnusable("\\\\server\\share"),
                 "“\\\\server\\share”不是本机上的完整路径。请重新运行安装程序，选择其他安装文件夹"},
        TextCase{"picture", texts::PictureNotDecoded("splash.jpg"),
                 "无法解码安装程序中的图片 splash.jpg，安装程序已损坏。"
                 "请重新获取一份完整的安装程序，然后再安装"},
        TextCase{"folder name unusable", texts::FolderNameUnusable("Z:\\home\\li\\caf?"),
                 "文件夹“Z:\\home\\li\\caf?”的名称中含有 Windows 路径不能使用的字符（显示为“?”）。"
                 "请给该文件夹改名，或者把安装程序放到其他文件夹中，然后重新运行安装程序"}));

// A damaged record is named by the file it carries, in the payload's order.
TEST(ErrorTexts, NameEachCarriedFile) {
    // The expected names in payload order, index 0 for position 1; each gives the kind of file,
    // and four of them also give the file's name.
    const char* const kNames[] = {"主程序 Korvane.exe", "系统数据库 MachineData.qdb",
                                  "使用说明书",         "软件使用必读",
                                  "运行库 Midas.dll",   "演示数据库 Demo.qdb"};
    // Positions run from 1 to 6 inclusive, the six files PayloadIncomplete says an installation
    // needs, so position minus one indexes the array.
    for (int position = 1; position <= 6; ++position) {
        // Compared after conversion, like the table, since CarriedFileName also returns code page
        // 936.
        EXPECT_EQ(cp936::ToUtf8(texts::CarriedFileName(position)), kNames[position - 1]);
    }
}

}  // namespace
