#pragma once
// The sentences a person reads when an installation stops: what happened, the file or folder
// as the person knows it (its Windows path), and what to do next, in code page 936. The
// system's or the engine's own text may follow in brackets. Arguments are code page 936.

#include <string>

namespace core::error_texts {

// Another program (the application itself, most likely) holds the system database open.
std::string DatabaseInUse(const std::string& database);
// The system database cannot be locked for the installation for another reason.
std::string DatabaseNotLocked(const std::string& database, const std::string& reason);
// The installation's records cannot be written into the new system database (a full disk,
// most likely); the person's database is still in place.
std::string SystemDatabaseNotWritten(const std::string& database, const std::string& reason);
// The payload's header says its last changes may lie in a log beside it, which a reading of
// the file in place never sees.
std::string PayloadInLogMode(const std::string& payload);
// The payload changed, or went, while the installation read it.
std::string PayloadChanged(const std::string& payload);

}  // namespace core::error_texts
