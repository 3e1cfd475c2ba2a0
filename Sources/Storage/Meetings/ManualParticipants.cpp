#include "Storage/Database/AppDatabase.h"

namespace storage {

// Adding and removing a person by hand are addParticipant and removeParticipant
// (MeetingRecordStore.cpp).

void AppDatabase::setColorOfTag(const QUuid& tagId, qint64 colorIndex) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE tag SET colorIndex = ? WHERE id = ?"),
                   sql::args(colorIndex, tagId));
    });
}

void AppDatabase::setColorOfArea(const QUuid& areaId, std::optional<qint64> colorIndex) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE area SET colorIndex = ? WHERE id = ?"),
                   sql::args(colorIndex, areaId));
    });
}

} // namespace storage
