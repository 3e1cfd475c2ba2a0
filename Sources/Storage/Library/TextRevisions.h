#pragma once

#include "Sql/Connection.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace storage {

// Keeps, inside the caller's write transaction, the texts a correction replaces (table
// textRevision), each under the correction's cause, so that it can be taken back later.
class TextRevisions {
public:
    TextRevisions(sql::Connection& db, QString cause, QDateTime now);
    void add(const QString& table, const QUuid& rowId, const QUuid& meetingId, const QString& column,
             const std::optional<QString>& before, const std::optional<QString>& after);
    qsizetype size() const { return rows_; }

private:
    sql::Connection& db_;
    QString cause_;
    QDateTime now_;
    qsizetype rows_ = 0;
};

} // namespace storage
