/*
 * Builds every person-facing error text by joining fixed phrases, converted to code page 936 by
 * the _gbk literal, with the paths and details the caller passes. Anonymous helpers supply the
 * shared pieces: quotes around a path, brackets around a detail, the payload named by its setup
 * folder, and the closing advice phrases. The functions keep no state, so they can be called in
 * any order and each returns a new string. Unexpected alone avoids the literal conversion and
 * joins raw bytes.
 */
#include "platform/core/ErrorTexts.h"

#include "platform/core/CodePage.h"

// Written in UTF-8 and turned into code page 936 where they are used; every character here
// has a GBK form, so the conversion cannot fail.

using namespace cp936::literals;

namespace core::error_texts {
namespace {

// “C:\Program Files\Korvane”
std::string Quoted(std::string_view path) { return "“"_gbk + std::string(path) + "”"_gbk; }

// （disk I/O error）, or nothing for an empty detail.
std::string Bracketed(std::string_view detail) {
    // An empty detail gives an empty string rather than an empty pair of brackets, so callers can
    // pass whatever detail they have, including none.
    return detail.empty() ? std::string() : "（"_gbk + std::string(detail) + "）"_gbk;
}

// “Z:\home\li\Korvane-Setup-3.50”中的 Setup.data
std::string PayloadIn(std::string_view setupFolder) {
    // Names the payload by the folder the setup ran from, not by a full path to Setup.data, so
    // each payload-check text from PayloadMissing to PayloadFileDamaged uses the same phrase for
    // it.
    return "安装程序所在文件夹"_gbk + Quoted(setupFolder) + "中的安装数据文件 Setup.data"_gbk;
}

// These closing phrases carry no full stop, so a public text that ends with one leaves its last
// sentence open for the error box to close.
std::string GetNewCopy() { return "请重新获取一份完整的安装程序，然后再安装"_gbk; }
std::string RunAgain() { return "然后重新运行安装程序"_gbk; }
std::string ChooseAnotherFolder() { return "请重新运行安装程序，选择其他安装文件夹"_gbk; }
// Joins the free-space request to RunAgain after a comma, so the two read as one sentence.
std::string FreeSpace() { return "请释放磁盘空间，"_gbk + RunAgain(); }

}  // namespace

std::string InstallFolderNotCreated(std::string_view folder) {
    return "无法创建安装文件夹"_gbk + Quoted(folder) + "。"_gbk + ChooseAnotherFolder();
}

// Quotes both the intended folder and the missing folder above it, each with its own pair of
// marks.
std::string InstallFolderUnreachable(std::string_view folder, std::string_view missing) {
    return "无法创建安装文件夹"_gbk + Quoted(folder) + "，因为文件夹"_gbk + Quoted(missing) +
           "不存在。"_gbk + ChooseAnotherFolder();
}

std::string InstallFolderBusy(std::string_view folder) {
    return "另一个安装程序正在向文件夹"_gbk + Quoted(folder) + "安装。请等它结束，"_gbk +
           RunAgain();
}

// Positions 1 to 5 each have a name of their own. The default covers 6 and also any out-of-range
// value such as 0 or 7, so a name is always returned.
std::string CarriedFileName(int position) {
    switch (position) {
        case 1:
            return "主程序 Korvane.exe"_gbk;
        case 2:
            return "系统数据库 MachineData.qdb"_gbk;
        case 3:
            return "使用说明书"_gbk;
        case 4:
            return "软件使用必读"_gbk;
        case 5:
            return "运行库 Midas.dll"_gbk;
        default:
            return "演示数据库 Demo.qdb"_gbk;
    }
}

std::string PayloadMissing(std::string_view setupFolder) {
    return "找不到"_gbk + PayloadIn(setupFolder) +
           "。请把 Setup.data 放回该文件夹，或者重新获取一份完整的安装程序"_gbk;
}

std::string PayloadUnreadable(std::string_view setupFolder) {
    return "无法读取"_gbk + PayloadIn(setupFolder) +
           "，它可能已损坏，或者不是本安装程序的数据文件。"_gbk + GetNewCopy();
}

std::string PayloadNotSetupData(std::string_view setupFolder) {
    return PayloadIn(setupFolder) + "不是本安装程序的数据文件。"_gbk + GetNewCopy();
}

// The count is printed in decimal after the fixed total of 6. For example, files = 4 puts "4" into
// the text.
std::string PayloadIncomplete(std::string_view setupFolder, int files) {
    return PayloadIn(setupFolder) + "不完整：安装需要的 6 个文件，它只含有 "_gbk +
           std::to_string(files) + " 个。"_gbk + GetNewCopy();
}

std::string PayloadFileDamaged(std::string_view setupFolder, int position) {
    return PayloadIn(setupFolder) + "已损坏，无法取出其中的"_gbk + CarriedFileName(position) +
           "。"_gbk + GetNewCopy();
}

// Takes the payload's own path rather than its setup folder, like PayloadChanged below, and ends
// with GetNewCopy's open sentence.
std::string PayloadInLogMode(std::string_view payload) {
    return "安装数据文件"_gbk + Quoted(payload) +
           "以预写日志方式保存，它的一部分内容可能不在文件中，无法安装。安装没有做任何改动。"_gbk +
           GetNewCopy();
}

std::string PayloadChanged(std::string_view payload) {
    return "安装数据文件"_gbk + Quoted(payload) +
           "在读取过程中被改动或移走，安装已停止，原有的数据库没有改动。请确认安装盘或安装文件夹完好，"_gbk +
           RunAgain();
}

// The bracketed engine detail follows the quoted file name directly, before the full stop that
// ends the fact.
std::string DatabaseNotOpened(std::string_view file, std::string_view detail) {
    return "无法打开数据库文件"_gbk + Quoted(file) + Bracketed(detail) +
           "。请确认该文件存在并且可以读取，"_gbk + RunAgain();
}

std::string DatabaseOfOtherKind(std::string_view file) {
    return Quoted(file) + "不是本程序能读取的数据库文件。请把它移到其他文件夹，"_gbk + RunAgain();
}

std::string DatabaseDamaged(std::string_view file, std::string_view detail) {
    return "数据库文件"_gbk + Quoted(file) + "已损坏"_gbk + Bracketed(detail) +
           "。请重新运行安装程序；如果仍然出现此错误，"_gbk + GetNewCopy();
}

std::string DatabaseNotRead(std::string_view file, std::string_view detail) {
    return "无法读取数据库文件"_gbk + Quoted(file) + Bracketed(detail) + "。请检查磁盘，"_gbk +
           RunAgain();
}

std::string DatabaseNotWritten(std::string_view file, std::string_view detail) {
    return "无法写入数据库文件"_gbk + Quoted(file) + Bracketed(detail) +
           "。请确认该文件和它所在的文件夹不是只读的，"_gbk + RunAgain();
}

std::string DatabaseDiskFull(std::string_view file) {
    return "磁盘已满，无法写入数据库文件"_gbk + Quoted(file) + "。"_gbk + FreeSpace();
}

// Its advice names the application as the program to close before running the setup again.
std::string DatabaseInUse(std::string_view file) {
    return "数据库文件"_gbk + Quoted(file) +
           "正被其他程序使用。请关闭 Korvane通用机器设备管理系统，"_gbk + RunAgain();
}

// Unlike DatabaseNotWritten, it also states that the installation changed nothing, because the
// lock is taken before any write.
std::string DatabaseNotLocked(std::string_view file, std::string_view detail) {
    return "无法锁定数据库文件"_gbk + Quoted(file) + Bracketed(detail) +
           "，安装没有做任何改动。请确认该文件和它所在的文件夹不是只读的，"_gbk + RunAgain();
}

std::string SystemDatabaseNotWritten(std::string_view file, std::string_view detail) {
    return "无法写入新的系统数据库"_gbk + Quoted(file) + Bracketed(detail) +
           "，原有的数据库没有改动。请确认磁盘有足够的空间，"_gbk + RunAgain();
}

std::string FileNotCreated(std::string_view file, std::string_view detail) {
    return "无法创建文件"_gbk + Quoted(file) + Bracketed(detail) +
           "。请确认该位置没有同名的文件夹或只读文件，"_gbk + RunAgain();
}

std::string FileNotWritten(std::string_view file, std::string_view detail) {
    return "无法写入文件"_gbk + Quoted(file) + Bracketed(detail) + "。请检查磁盘，"_gbk +
           RunAgain();
}

std::string FileDiskFull(std::string_view file) {
    return "磁盘已满，无法写入文件"_gbk + Quoted(file) + "。"_gbk + FreeSpace();
}

std::string FileNotCopied(std::string_view from, std::string_view to, std::string_view detail) {
    return "无法把"_gbk + Quoted(from) + "复制为"_gbk + Quoted(to) + Bracketed(detail) +
           "。请释放磁盘空间，并确认目标不是只读文件，"_gbk + RunAgain();
}

std::string FileNotRenamed(std::string_view from, std::string_view to) {
    return "无法把"_gbk + Quoted(from) + "改名为"_gbk + Quoted(to) +
           "。请关闭正在使用这些文件的程序，"_gbk + RunAgain();
}

std::string FileNotDeleted(std::string_view file, std::string_view detail) {
    return "无法删除文件"_gbk + Quoted(file) + Bracketed(detail) +
           "。请关闭正在使用该文件的程序，"_gbk + RunAgain();
}

std::string TemporaryFileFailed(std::string_view folder, std::string_view detail) {
    return "无法在临时文件夹"_gbk + Quoted(folder) + "中建立临时文件"_gbk + Bracketed(detail) +
           "。请确认该文件夹存在、可以写入并且有足够的空间，"_gbk + RunAgain();
}

// Writes the same quote marks Quoted uses, inline in the literals. valueName is inserted as
// passed, without conversion.
std::string ShellFolderUnknown(std::string_view valueName) {
    return "注册表没有给出“"_gbk + std::string(valueName) +
           "”文件夹的位置，无法在那里创建快捷方式。程序文件已经安装；请检查 Wine 的用户设置，"_gbk +
           RunAgain();
}

// The two adjacent literals carry the same suffix, so they join into one literal before the
// conversion. RunAgain is appended to the result.
std::string HomeFolderUnknown() {
    return "找不到您的主文件夹：环境变量 HOME 和系统的用户数据库都没有给出它。"_gbk
           "请设置 HOME 或 WINEPREFIX，"_gbk +
           RunAgain();
}

std::string PrefixNotFolder(std::string_view prefix) {
    return "Wine 环境"_gbk + Quoted(prefix) + "不是文件夹。请把 WINEPREFIX 设为一个文件夹，"_gbk +
           RunAgain();
}

std::string PrefixNotCreated(std::string_view path, std::string_view detail) {
    return "无法建立 Wine 环境中的"_gbk + Quoted(path) + Bracketed(detail) +
           "。请确认您可以写入该环境，"_gbk + RunAgain();
}

// drive is inserted bare between the quoted prefix and the quoted path. The text ends with its own
// advice instead of RunAgain.
std::string DriveMissing(std::string_view prefix, std::string_view drive, std::string_view path) {
    return "Wine 环境"_gbk + Quoted(prefix) + "中没有驱动器 "_gbk + std::string(drive) +
           "，无法使用"_gbk + Quoted(path) +
           "。请在 Wine 设置（winecfg）中添加该驱动器，或者重新运行安装程序，选择其他驱动器上的文件夹"_gbk;
}

std::string PathUnusable(std::string_view path) {
    return Quoted(path) + "不是本机上的完整路径。"_gbk + ChooseAnotherFolder();
}

std::string FolderNameUnusable(std::string_view shownPath) {
    return "文件夹"_gbk + Quoted(shownPath) +
           "的名称中含有 Windows 路径不能使用的字符（显示为“?”）。请给该文件夹改名，或者把安装程序放到其他文件夹中，"_gbk +
           RunAgain();
}

// The picture's name follows the phrase unquoted, separated only by a space.
std::string PictureNotDecoded(std::string_view name) {
    return "无法解码安装程序中的图片 "_gbk + std::string(name) + "，安装程序已损坏。"_gbk +
           GetNewCopy();
}

// Its bytes are written out: the error handler's last resort must not need the converter,
// which may be what failed.
std::string Unexpected(std::string_view detail) {
    // 安装程序遇到意外错误
    constexpr char kWhat[] =
        "\xb0\xb2\xd7\xb0\xb3\xcc\xd0\xf2\xd3\xf6\xb5\xbd\xd2\xe2\xcd\xe2\xb4\xed\xce\xf3";
    // 。请重新运行安装程序
    constexpr char kNext[] =
        "\xa1\xa3\xc7\xeb\xd6\xd8\xd0\xc2\xd4\xcb\xd0\xd0\xb0\xb2\xd7\xb0\xb3\xcc\xd0\xf2";
    // （detail）
    const std::string bracketed =
        detail.empty() ? std::string() : "\xa3\xa8" + std::string(detail) + "\xa3\xa9";
    // With an empty detail the result is kWhat followed directly by kNext. The char array joins
    // through std::string's operator+, so no literal conversion takes part.
    return kWhat + bracketed + kNext;
}

}  // namespace core::error_texts
