#pragma once

#include "Sql/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

namespace storage {

// Keeps, inside the caller's write transaction, the texts a correction replaces (table
// textRevision), each under the correction's cause, so that it can be taken back later.
// finish() then drops, for the lines this correction rewrote, the former texts that can no longer
// be taken back: the same cause's earlier copy with the same corrected text (a take-back goes
// newest first, and after the newer copy the line never reads as that text again), and any
// cause's copy whose corrected text the line no longer reads and that no other kept copy of the
// line could bring back. So a term pulled back and forth keeps one copy of each line per cause
// rather than one per pull. Edits by hand are not kept: a copy they made unreachable goes too.
class TextRevisions {
public:
    TextRevisions(sql::Connection& db, QString cause, QDateTime now);
    void add(const QString& table, const QUuid& rowId, const QUuid& meetingId, const QString& column,
             const std::optional<QString>& before, const std::optional<QString>& after);
    // Drops what the added copies made useless (above). Call once, after the last add, inside the
    // same transaction. Throws sql::DatabaseError.
    void finish();
    qsizetype size() const { return rows_; }
    qsizetype dropped() const { return dropped_; }

private:
    sql::Connection& db_;
    QString cause_;
    QDateTime now_;
    qsizetype rows_ = 0;
    qsizetype dropped_ = 0;
    // The last id before this correction's rows; the meetings they belong to.
    qint64 lastEarlierId_ = 0;
    QSet<QUuid> meetings_;
};

} // namespace storage
