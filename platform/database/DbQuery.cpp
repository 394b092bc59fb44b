// The query: the "SELECT * FROM" reader, its cursor, and rows edited, appended and posted.

#include <algorithm>
#include <cctype>

#include "platform/core/AsciiText.h"
#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/database/QueryState.h"

namespace database {

using engine::Mode;
using engine::Statement;
using engine::Value;

namespace {

std::string QuoteName(std::string_view utf8Name) {
    std::string quoted = "\"";
    for (const char c : utf8Name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The queries the installer runs are "SELECT * FROM <table>" with an optional tail such as
// "ORDER BY UID". The table must be known to read long binary values by rowid and to post
// rows back.
struct SelectAll {
    std::string table;  // UTF-8, unquoted
    std::string tail;   // UTF-8, from the first character after the table name
};

SelectAll ParseSelectAll(const std::string& utf8Sql) {
    constexpr std::string_view kHead = "SELECT * FROM ";
    std::string_view sql(utf8Sql);
    while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front()))) {
        sql.remove_prefix(1);
    }
    if (!core::EqualsIgnoringAsciiCase(sql.substr(0, kHead.size()), kHead)) {
        throw core::SetupError("Only queries of the form SELECT * FROM table are supported: " +
                               cp936::FromUtf8(utf8Sql));
    }
    sql.remove_prefix(kHead.size());
    // The tail is run inside other statements: a closing ";" would end them early.
    while (!sql.empty() &&
           (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';')) {
        sql.remove_suffix(1);
    }
    const auto end = std::find_if(sql.begin(), sql.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == ';';
    });
    const auto length = static_cast<std::size_t>(end - sql.begin());
    return {std::string(sql.substr(0, length)), std::string(sql.substr(length))};
}

std::vector<std::string> ColumnsOf(sqlite3* db, const std::string& table, std::string_view what) {
    Statement probe(db, "SELECT * FROM " + QuoteName(table), what);
    std::vector<std::string> columns;
    for (int i = 0; i < sqlite3_column_count(probe.get()); ++i) {
        columns.emplace_back(sqlite3_column_name(probe.get(), i));
    }
    return columns;
}

// Only the rowids go through the query's ordering, so a sort holds no value of any column
// but the ones it orders by.
std::string RowidsQuery(const SelectAll& select) {
    return "SELECT rowid FROM " + QuoteName(select.table) + select.tail;
}

int CountRows(sqlite3* db, const SelectAll& select, std::string_view what) {
    Statement count(db, "SELECT count(*) FROM (" + RowidsQuery(select) + ")", what);
    if (!count.Step()) engine::ThrowEngineError(db, what);
    return static_cast<int>(count.Integer(0));
}

// One column of one row. typeof() does not read a value's bytes, so a long binary value (and,
// with leaveText, a text) is never loaded here; it is read by rowid when it is used.
Value FetchValue(sqlite3* db, const engine::StoredAt& at, bool leaveText) {
    const std::string name = QuoteName(at.column);
    Statement stmt(db,
                   "SELECT typeof(" + name + "), CASE WHEN typeof(" + name +
                       ") = 'blob' OR (?2 AND typeof(" + name + ") = 'text') THEN NULL ELSE " +
                       name + " END FROM " + QuoteName(at.table) + " WHERE rowid = ?1",
                   "Cannot read field " + cp936::FromUtf8(at.column));
    stmt.Bind(1, at.rowid);
    stmt.Bind(2, std::int64_t{leaveText ? 1 : 0});
    if (!stmt.Step()) return std::monostate{};  // the row is gone
    const std::string type = stmt.Text(0);
    if (type == "integer") return std::int64_t{stmt.Integer(1)};
    if (type == "real") return sqlite3_column_double(stmt.get(), 1);
    if (type == "text" && leaveText) return engine::LongText{};
    if (type == "text") return stmt.Text(1);
    if (type == "blob") return engine::LongBinary{};
    return std::monostate{};
}

}  // namespace

void DbQuery::State::Step() {
    if (cursor->Step()) {
        rowid = cursor->Integer(0);
        onRow = true;
        eof = false;
    } else {
        eof = true;
    }
}

Value DbQuery::State::CurrentValue(sqlite3* db, int column, bool leaveText) const {
    const auto index = static_cast<std::size_t>(column);
    if (mode != Mode::Browse && pending[index]) return *pending[index];
    if (mode == Mode::Insert || !onRow) return std::monostate{};
    return FetchValue(db, At(column), leaveText);
}

DbQuery::DbQuery(DbConnection& connection)
    : connection_(connection), state_(std::make_unique<State>()) {
    connection_.queries_.push_back(this);
}

DbQuery::~DbQuery() { std::erase(connection_.queries_, this); }

void DbQuery::SetSQL(std::string sql) {
    if (state_->active)
        throw core::SetupError("The SQL text cannot change while the query is open");
    state_->sql = std::move(sql);
}

void DbQuery::Open() {
    State& s = *state_;
    if (s.active) return;
    sqlite3* db = connection_.Handle();
    if (!db) throw core::SetupError("The query cannot open: the connection is closed");
    const std::string utf8Sql = cp936::ToUtf8(s.sql);
    const SelectAll select = ParseSelectAll(utf8Sql);
    const auto& shown = connection_.ShownFile();
    std::vector<std::string> columns = engine::Guarded(
        shown, engine::Access::Read, [&] { return ColumnsOf(db, select.table, s.sql); });
    const int count =
        engine::Guarded(shown, engine::Access::Read, [&] { return CountRows(db, select, s.sql); });
    auto cursor = engine::Guarded(shown, engine::Access::Read, [&] {
        return std::make_unique<Statement>(db, RowidsQuery(select), s.sql);
    });

    s.table = select.table;
    s.columns = std::move(columns);
    s.recordCount = count;
    s.cursor = std::move(cursor);
    s.onRow = false;
    s.eof = true;
    s.mode = Mode::Browse;
    s.active = true;
    try {
        engine::Guarded(shown, engine::Access::Read, [&] { s.Step(); });
    } catch (...) {
        Close();
        throw;
    }
}

void DbQuery::Close() {
    State& s = *state_;
    s.active = false;
    s.cursor.reset();
    s.columns.clear();
    s.pending.clear();
    s.mode = Mode::Browse;
    s.onRow = false;
    s.eof = true;
    s.recordCount = 0;
}

bool DbQuery::Active() const { return state_->active; }

int DbQuery::RecordCount() const { return state_->recordCount; }

void DbQuery::Next() {
    State& s = *state_;
    if (!s.active) throw core::SetupError("Next: the query is not open");
    // Stepping a finished statement would start it again from the first row.
    if (!s.eof) engine::Guarded(connection_.ShownFile(), engine::Access::Read, [&] { s.Step(); });
}

bool DbQuery::Eof() const { return state_->eof; }

std::optional<DbField> DbQuery::FindField(std::string_view name) {
    const State& s = *state_;
    const std::string utf8Name = cp936::ToUtf8(name);
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        if (core::EqualsIgnoringAsciiCase(s.columns[i], utf8Name)) {
            return DbField(*this, static_cast<int>(i));
        }
    }
    return std::nullopt;
}

DbField DbQuery::FieldByName(std::string_view name) {
    if (auto field = FindField(name)) return *field;
    // The person's database lacks what the installer writes: no column name for them.
    const auto& shown = connection_.ShownFile();
    if (!shown.empty()) throw core::SetupError(core::error_texts::DatabaseOfOtherKind(shown));
    throw core::SetupError(core::FormatMessage("Field '%s' not found", name));
}

void DbQuery::Edit() {
    State& s = *state_;
    if (!s.active || !s.onRow) throw core::SetupError("Edit: there is no current record");
    s.pending.assign(s.columns.size(), std::nullopt);
    s.mode = Mode::Edit;
}

void DbQuery::Append() {
    State& s = *state_;
    if (!s.active) throw core::SetupError("Append: the query is not open");
    s.pending.assign(s.columns.size(), std::nullopt);
    s.mode = Mode::Insert;
}

namespace {

void Bind(sqlite3* db, sqlite3_stmt* stmt, int index, const Value& value) {
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&value)) {
        rc = sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()),
                               SQLITE_TRANSIENT);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt, index, *real);
    } else {
        rc = sqlite3_bind_null(stmt, index);
    }
    if (rc != SQLITE_OK) engine::ThrowEngineError(db, "Cannot store a value");
}

// "UPDATE table SET a = ?, b = ? WHERE rowid = ?": the changed columns, then the row.
std::string UpdateSql(const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<std::size_t>& changed) {
    std::string assignments;
    for (const auto i : changed) {
        assignments += (assignments.empty() ? "" : ", ") + QuoteName(columns[i]) + " = ?";
    }
    return "UPDATE " + QuoteName(table) + " SET " + assignments + " WHERE rowid = ?";
}

// "INSERT INTO table (a, b) VALUES (?, ?)", or a row of defaults when nothing was set.
std::string InsertSql(const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<std::size_t>& changed) {
    if (changed.empty()) return "INSERT INTO " + QuoteName(table) + " DEFAULT VALUES";
    std::string names;
    std::string marks;
    for (const auto i : changed) {
        names += (names.empty() ? "" : ", ") + QuoteName(columns[i]);
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + QuoteName(table) + " (" + names + ") VALUES (" + marks + ")";
}

}  // namespace

void DbQuery::Post() {
    State& s = *state_;
    sqlite3* db = connection_.Handle();
    if (!db) throw core::SetupError("Post: the connection is closed");
    if (s.mode == Mode::Browse) throw core::SetupError("Post: the record is not being edited");

    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < s.pending.size(); ++i) {
        if (s.pending[i]) changed.push_back(i);
    }
    if (s.mode == Mode::Edit && changed.empty()) {
        s.mode = Mode::Browse;
        return;
    }
    const bool update = s.mode == Mode::Edit;
    engine::Guarded(connection_.ShownFile(), engine::Access::Write, [&] {
        Statement stmt(db,
                       update ? UpdateSql(s.table, s.columns, changed)
                              : InsertSql(s.table, s.columns, changed),
                       "Cannot post the record");
        int index = 1;
        for (const auto i : changed) Bind(db, stmt.get(), index++, *s.pending[i]);
        if (update) stmt.Bind(index, std::int64_t{s.rowid});
        if (stmt.Step()) engine::ThrowEngineError(db, "Cannot post the record");
    });

    if (!update) {
        // The posted row becomes the current one, as the engine's dataset shows it.
        s.rowid = sqlite3_last_insert_rowid(db);
        s.onRow = true;
        s.eof = false;
        ++s.recordCount;
    }
    s.pending.clear();
    s.mode = Mode::Browse;
}

}  // namespace database
