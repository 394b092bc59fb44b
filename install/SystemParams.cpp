/*
 * Formats local dates and times and writes the installation's own rows into an open system
 * database: company details, install date and folder into SYSPARAMS, each value passed through
 * EncodeFieldText, and one row into the MMRecord log. Both writers take a query already bound to a
 * connection. AppendInstallLog also closes that connection, so it is the last write made through
 * it.
 */
#include "install/SystemParams.h"

#include <cstdio>

#include "platform/core/CodePage.h"
#include "platform/database/Database.h"
#include "utils/mUtils.h"

using namespace cp936::literals;

namespace {

// Pads to at least two digits without cutting longer values: 7 gives "07", 123 stays "123".
// Sixteen bytes hold any int.
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Pads to four digits: 99 gives "0099".
std::string FourDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", value);
    return text;
}

// "hh:nn:ss", the colon being the user's time separator.
std::string FormatTime(const win::SYSTEMTIME& time) {
    // The separator comes from the user's settings, so it need not be a colon.
    const std::string separator = win::TimeSeparator();
    return TwoDigits(time.wHour) + separator + TwoDigits(time.wMinute) + separator +
           TwoDigits(time.wSecond);
}

// An address that is only spaces or control bytes becomes the text "NULL", which is then encoded
// like any other value.
std::string AddressValue(const std::string& address) {
    std::string trimmed = cp936::TrimControl(address);
    return trimmed.empty() ? "NULL" : trimmed;
}

void SetEncoded(database::DbQuery& query, std::string_view column, std::string_view value) {
    query.FieldByName(column).SetAsString(EncodeFieldText(value));
}

}  // namespace

std::string FormatDate(const win::SYSTEMTIME& time) {
    return FourDigits(time.wYear) + "-" + TwoDigits(time.wMonth) + "-" + TwoDigits(time.wDay);
}

std::string FormatCompactDate(const win::SYSTEMTIME& time) {
    return FourDigits(time.wYear) + TwoDigits(time.wMonth) + TwoDigits(time.wDay);
}

void WriteSystemParams(database::DbQuery& query, const CompanyDetails& details,
                       const std::string& installDir, const win::SYSTEMTIME& now) {
    query.SetSQL("SELECT * FROM SYSPARAMS");
    query.Open();
    // With rows present, the current (first) row is edited; otherwise one is appended. Either way
    // exactly one row is written.
    if (query.RecordCount() != 0) {
        query.Edit();
    } else {
        query.Append();
    }
    const std::string today = FormatDate(now);
    SetEncoded(query, "CN", cp936::TrimControl(details.name));
    SetEncoded(query, "CA", AddressValue(details.address));
    SetEncoded(query, "PN", cp936::TrimControl(details.postcode));
    SetEncoded(query, "DP", cp936::TrimControl(details.department));
    SetEncoded(query, "InsD", today);
    SetEncoded(query, "BkD", today);
    SetEncoded(query, "BkP", installDir);
    query.Post();
    query.Close();
}

void AppendInstallLog(database::DbQuery& query, database::DbConnection& connection,
                      const win::SYSTEMTIME& now) {
    // The log's word for an installation.
    const std::string installRemark = "系统安装"_gbk;
    query.SetSQL("SELECT * FROM MMRecord");
    query.Open();
    query.Append();
    // MEMID is derived from the reported row count, not from the largest existing id: with 41 rows
    // reported it is 42.
    query.FieldByName("MEMID").SetAsInteger(query.RecordCount() + 1);
    query.FieldByName("MDate").SetAsString(FormatDate(now));
    query.FieldByName("MTime").SetAsString(FormatTime(now));
    query.FieldByName("BeiZhu").SetAsString(installRemark);
    // Not a placeholder: every installation's log row carries this fixed user id, the one the
    // application's operation log shows for what the setup did rather than a person.
    query.FieldByName("Uid").SetAsString("8888");
    query.Post();
    query.Close();
    // Closing the connection here means the caller cannot use it after this returns.
    connection.Close();
}
