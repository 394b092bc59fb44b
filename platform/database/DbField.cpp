// A field of the current row: its value as text, values set for posting, and long binary
// values streamed to files in chunks.

#include <charconv>

#include "platform/core/CodePage.h"
#include "platform/core/ErrorTexts.h"
#include "platform/core/SetupError.h"
#include "platform/database/QueryState.h"

namespace database {

using engine::Mode;
using engine::Value;

namespace {

std::string NumberText(const Value& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value)) {
        // to_chars, not printf: Qt sets the user's locale, whose decimal mark may be ",".
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *real).ptr;
        return std::string(buffer, end);
    }
    return {};
}

// A stored text in code page 936. One that it cannot write was never stored by the system: in
// the person's database (the Data Source's shownFile) that is damage.
std::string TextOf(const std::string& utf8, const std::string& shownFile) {
    try {
        return cp936::FromUtf8(utf8);
    } catch (const core::SetupError&) {
        if (shownFile.empty()) throw;
        throw core::SetupError(core::error_texts::DatabaseDamaged(shownFile, {}));
    }
}

}  // namespace

std::string DbField::AsString() const {
    const DbQuery::State& s = *query_->state_;
    sqlite3* db = query_->connection_.Handle();
    const auto& shown = query_->connection_.ShownFile();
    const Value value = engine::Guarded(shown, engine::Access::Read,
                                        [&] { return s.CurrentValue(db, column_, false); });
    if (const auto* text = std::get_if<std::string>(&value)) return TextOf(*text, shown);
    if (std::holds_alternative<engine::LongBinary>(value)) {
        return engine::Guarded(shown, engine::Access::Read, [&] {
            engine::Blob blob(db, s.At(column_), false);
            std::string bytes(static_cast<std::size_t>(blob.Size()), '\0');
            blob.Read(bytes.data(), blob.Size(), 0);
            return bytes;
        });
    }
    return NumberText(value);
}

void DbField::SetAsString(std::string_view value) {
    DbQuery::State& s = *query_->state_;
    if (s.mode == Mode::Browse) throw core::SetupError("The record is not being edited");
    s.pending[static_cast<std::size_t>(column_)] = cp936::ToUtf8(value);
}

void DbField::SetAsInteger(std::int64_t value) {
    DbQuery::State& s = *query_->state_;
    if (s.mode == Mode::Browse) throw core::SetupError("The record is not being edited");
    s.pending[static_cast<std::size_t>(column_)] = value;
}

// A blob or text goes by rowid in chunks, a number as its text, a text set and not yet posted
// as its bytes unconverted, a null as nothing.
void DbField::Stream(const core::ChunkHook& hook,
                     const std::function<void(const char*, std::size_t)>& consume) const {
    const DbQuery::State& s = *query_->state_;
    sqlite3* db = query_->connection_.Handle();
    const auto& shown = query_->connection_.ShownFile();
    const Value value = engine::Guarded(shown, engine::Access::Read,
                                        [&] { return s.CurrentValue(db, column_, true); });
    if (std::holds_alternative<engine::LongBinary>(value) ||
        std::holds_alternative<engine::LongText>(value)) {
        // consume's own failures (a file that cannot be written) are no engine's and keep
        // their messages.
        engine::Guarded(shown, engine::Access::Read,
                        [&] { engine::StreamStored(db, s.At(column_), hook, consume); });
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        consume(text->data(), text->size());
    } else {
        const std::string number = NumberText(value);
        consume(number.data(), number.size());
    }
}

void DbField::SaveToFile(const std::string& path, const core::ChunkHook& hook) const {
    files::PendingFile file(path);
    Stream(hook, [&](const char* data, std::size_t length) { file.Write(data, length); });
    file.Complete();
    file.Place(hook);
}

}  // namespace database
