// A finished meeting named "Bench" for the benchmarks that file into one.
#pragma once

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <QDateTime>
#include <QUuid>

namespace bench {

inline QUuid addBenchMeeting(storage::AppDatabase& database) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = QStringLiteral("Bench");
    meeting.startedAt = QDateTime::currentDateTimeUtc();
    meeting.status = storage::Meeting::Status::finished;
    database.writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    return meeting.id;
}

} // namespace bench
