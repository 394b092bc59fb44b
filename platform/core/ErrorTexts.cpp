#include "platform/core/ErrorTexts.h"

#include "platform/core/CodePage.h"

// Written in UTF-8 and turned into code page 936 where used; every character has a GBK form.

using namespace cp936::literals;

namespace core::error_texts {

namespace {

std::string WithReason(std::string sentence, const std::string& reason) {
    return reason.empty() ? sentence : sentence + "（"_gbk + reason + "）"_gbk;
}

}  // namespace

std::string DatabaseInUse(const std::string& database) {
    return "系统数据库 "_gbk + database +
           " 正在被其他程序使用，Korvane通用机器设备管理系统可能正在运行。安装没有做任何改动："
           "请先关闭该程序，然后重新安装"_gbk;
}

std::string DatabaseNotLocked(const std::string& database, const std::string& reason) {
    return WithReason("无法锁定系统数据库 "_gbk + database +
                          "，安装没有做任何改动：请确认该文件可以写入，然后重新安装"_gbk,
                      reason);
}

std::string SystemDatabaseNotWritten(const std::string& database, const std::string& reason) {
    return WithReason("无法写入新的系统数据库 "_gbk + database +
                          "，原有的数据库没有改动：请确认磁盘有足够的空间，然后重新安装"_gbk,
                      reason);
}

std::string PayloadInLogMode(const std::string& payload) {
    return "安装数据文件 "_gbk + payload +
           " 使用了预写日志方式，它的一部分内容可能不在文件中，无法安装。安装没有做任何改动："
           "请使用原始的安装程序重新安装"_gbk;
}

std::string PayloadChanged(const std::string& payload) {
    return "安装数据文件 "_gbk + payload +
           " 在读取过程中被改动或移走，安装已停止，原有的数据库没有改动：请确认安装盘"
           "或安装文件夹完好，然后重新安装"_gbk;
}

}  // namespace core::error_texts
