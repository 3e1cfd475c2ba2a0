#pragma once

#include "Storage/Sync/SyncTable.h"

#include <QSet>
#include <QString>

namespace sql {
class Connection;
}

namespace storage::synctracking {

// Which rows of a synchronised table may have changed since the last collection of its pending
// changes on one connection. Temporary triggers (they live and die with the connection and never
// change the library file) note, inside each write's own transaction, the ids of the rows it
// wrote, and the ids whose shadow hash or stamp changed. A new connection (a launch), a commit by
// any other connection (the data version moved) or a missing trigger leaves nothing known, and
// the whole table is read again.

// Whether the rows touched since the last collection of `table` on `db` are known.
bool known(const SyncTable& table, sql::Connection& db);
// The row ids touched since then, as upper-case UUID texts or link ids. Only when `known`.
QSet<QString> touched(const SyncTable& table, sql::Connection& db);
// After a collection, in its transaction: forgets the table's marks and notes the data version;
// `install` creates the temporary tables and triggers (idempotent).
void settle(const SyncTable& table, sql::Connection& db, bool install);

} // namespace storage::synctracking
