#pragma once
// A query's state, which its fields read and set: the engine adapter's own, shared by the
// query (DbQuery.cpp) and its fields (DbField.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/database/Database.h"
#include "platform/database/Engine.h"

namespace database::engine {

// Stored bytes left on disk, read by rowid when they are used.
struct LongBinary {};  // a blob
struct LongText {};    // a text, when its bytes go to a file as stored
using Value = std::variant<std::monostate, std::int64_t, double, std::string, LongBinary, LongText>;

enum class Mode { Browse, Edit, Insert };

// What the adapter was doing with the file when the engine failed.
enum class Access { Open, Read, Write };

// The engine's failure as the person reads it: what happened to the file, shown as they know
// it (the Data Source's Windows path), and what to do next, from the engine's result code. A
// connection on a host file (shownFile empty) serves the tools: their engineers read the
// engine's own message, which is raised unchanged.
[[noreturn]] void ThrowAdapterError(const std::string& shownFile, Access access,
                                    const EngineError& error);

// Runs action; an engine failure in it raises the adapter's message.
template <typename Action>
auto Guarded(const std::string& shownFile, Access access, Action&& action) {
    try {
        return action();
    } catch (const EngineError& error) {
        ThrowAdapterError(shownFile, access, error);
    }
}

}  // namespace database::engine

struct database::DbQuery::State {
    std::string sql;  // code page 936, as set
    bool active = false;
    std::string table;                 // UTF-8
    std::vector<std::string> columns;  // UTF-8
    // "SELECT rowid FROM table tail": the rows in the query's order, one step at a time.
    std::unique_ptr<engine::Statement> cursor;
    bool onRow = false;  // false only for an empty result
    sqlite3_int64 rowid = 0;
    bool eof = true;
    int recordCount = 0;
    engine::Mode mode = engine::Mode::Browse;
    // The values set on the row being edited or appended; the others stay in the file.
    std::vector<std::optional<engine::Value>> pending;

    // Moves the cursor one row on; at the end it marks the end and keeps the last row current.
    void Step();
    // The value a field of the current row shows: one set on the row being edited or
    // appended, else the stored one (an appended row has none stored).
    engine::Value CurrentValue(sqlite3* db, int column, bool leaveText) const;
    // Where a column of the current row is stored.
    engine::StoredAt At(int column) const {
        return {table, columns[static_cast<std::size_t>(column)], rowid};
    }
};
