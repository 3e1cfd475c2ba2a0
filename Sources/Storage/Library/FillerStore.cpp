#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Library/RowRewrite.h"

namespace storage {

void AppDatabase::refilterTranscripts() {
    writer_->write([&](sql::Connection& c) {
        RowRewrite changed(c, QStringLiteral("segment"), {QStringLiteral("text")});
        // One thread: the filter rejects most lines at a glance, so handing them to others costs
        // more than it saves.
        c.query(QStringLiteral(R"(SELECT "rowid", "text" FROM "segment")"), {}, [&](const sql::Row& row) {
            const QString text = row.get<QString>(1);
            const QString filtered = FillerFilter::apply(text);
            if (filtered != text) changed.add(row.get<qint64>(0), sql::args(filtered));
        });
        changed.write(QStringLiteral("segmentSearch"));
    });
}

QStringList AppDatabase::allSegmentTexts() {
    return writer_->read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(R"(SELECT text FROM segment)"));
    });
}

} // namespace storage
