#pragma once
// Database files as an installation finds them: settled, asked for a table, and rid of the
// engine's side files. Paths are Windows paths in code page 936.

#include <string>
#include <string_view>

namespace database {

// Brings a database file to its last committed state through the engine when it has a
// journal beside it: a hot journal (a transaction cut short) is rolled back, a write-ahead
// log is written back into the file. The file alone then holds the data and can be copied.
// A file that is not an SQLite database, or has no journal, is left as it is.
void SettleDatabase(const std::string& path);

// True when path holds an SQLite database, or an empty file whose pages are all still in a
// write-ahead log beside it.
bool IsDatabaseFile(const std::string& path);

// True when the file is an SQLite database holding a table of that name (case ignored).
// The file is read as it stands, without locks or side files.
bool DatabaseHasTable(const std::string& path, std::string_view table);

// Removes the engine's side files of a database path ("-journal", "-wal", "-shm"), which a
// database that next takes the path would otherwise read as its own.
void RemoveDatabaseSideFiles(const std::string& path);

}  // namespace database
