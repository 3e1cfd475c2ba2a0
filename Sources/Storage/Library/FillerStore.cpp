#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"

namespace storage {

void AppDatabase::refilterTranscripts() {
    writer_->write([&](sql::Connection& c) {
        QList<std::pair<qint64, QString>> changed;
        c.query(QStringLiteral(R"(SELECT "rowid", "text" FROM "segment")"), {}, [&](const sql::Row& row) {
            const QString text = row.get<QString>(1);
            QString filtered = FillerFilter::apply(text);
            if (filtered != text) changed.append({row.get<qint64>(0), std::move(filtered)});
        });
        for (const auto& [rowid, text] : changed)
            c.execute(QStringLiteral(R"(UPDATE "segment" SET "text" = ? WHERE "rowid" = ?)"),
                      sql::args(text, rowid));
    });
}

QStringList AppDatabase::allSegmentTexts() {
    return writer_->read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(R"(SELECT text FROM segment)"));
    });
}

} // namespace storage
