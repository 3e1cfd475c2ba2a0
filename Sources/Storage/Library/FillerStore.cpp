#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Library/ParallelTexts.h"
#include "Storage/Library/RowRewrite.h"

namespace storage {

void AppDatabase::refilterTranscripts() {
    writer_->write([&](sql::Connection& c) {
        RowRewrite changed(c, QStringLiteral("segment"), {QStringLiteral("text")});
        ParallelTexts texts([](const QString& text) { return FillerFilter::apply(text); },
                            [&changed](qint64 rowid, const QString& text) { changed.add(rowid, sql::args(text)); });
        c.query(QStringLiteral(R"(SELECT "rowid", "text" FROM "segment")"), {},
                [&](const sql::Row& row) { texts.add(row.get<qint64>(0), row.get<QString>(1)); });
        texts.finish();
        changed.write(QStringLiteral("segmentSearch"));
    });
}

QStringList AppDatabase::allSegmentTexts() {
    return writer_->read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(R"(SELECT text FROM segment)"));
    });
}

} // namespace storage
