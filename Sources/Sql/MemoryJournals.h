#pragma once

#include <cstddef>

namespace sql {

// The bytes a statement journal keeps in memory before it moves into a file.
inline constexpr std::size_t memoryJournalLimit = std::size_t(16) << 20;

// The name of the file system our connections open with: the process's default one, except that
// statement journals live in memory up to memoryJournalLimit, then in a temporary file (in
// sqlite3_temp_directory, as SQLite's own). Registered by the first call.
const char* memoryJournalsVfs();

} // namespace sql
