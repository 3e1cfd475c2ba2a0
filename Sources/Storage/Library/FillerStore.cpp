#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"

namespace storage {

void AppDatabase::refilterTranscripts() {
    writer_->write([&](sql::Connection& c) {
        QList<std::pair<QByteArray, QString>> changed;
        c.query(QStringLiteral(R"(SELECT "id", "text" FROM "segment")"), {}, [&](const sql::Row& row) {
            const QString text = row.get<QString>(1);
            QString filtered = FillerFilter::apply(text);
            if (filtered != text) changed.append({row.get<QByteArray>(0), std::move(filtered)});
        });
        for (const auto& [id, text] : changed)
            c.execute(QStringLiteral(R"(UPDATE "segment" SET "text" = ? WHERE "id" = ?)"), sql::args(text, id));
    });
}

QStringList AppDatabase::allSegmentTexts() {
    return writer_->read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(R"(SELECT text FROM segment)"));
    });
}

} // namespace storage
