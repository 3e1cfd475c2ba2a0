#pragma once

#include <chrono>

namespace storage {

class AppDatabase;

// The orderly end of a library that AppDatabase::open opened: once its reads and its write under
// way have ended (the reads waited for at most `limit`), its connections close, the last of them
// copying the log into the file, and the file's state is marked beside it, so that the next open
// need not read every page to check it. Every read or write after it fails. Nothing is marked when
// SQLite reported the library damaged, a connection stayed open or a log is left. Does nothing for
// any other database.
void closeInOrder(AppDatabase& database, std::chrono::milliseconds limit);

} // namespace storage
