/*
 * Passes each stored segment text through the filler filter within one writer call and hands only
 * the changed texts on for rewriting. When a cause is given, the old and new text of each change
 * also go to the kept revisions, which are finished after the rewrite.
 */
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Library/RowRewrite.h"
#include "Storage/Library/TextRevisions.h"

namespace storage {

QString AppDatabase::fillerCause(const QStringList& words) {
    // Sorting a copy makes the cause independent of word order: {"um", "eh"} and {"eh", "um"} both
    // give "filler:eh\num". Duplicates stay and change it.
    QStringList sorted = words;
    sorted.sort();
    return QStringLiteral("filler:") + sorted.join(u'\n');
}

void AppDatabase::refilterTranscripts(const std::optional<QString>& keptUnder, const support::Clock& clock) {
    writer_->write([&](sql::Connection& c) {
        RowRewrite changed(c, QStringLiteral("segment"), {QStringLiteral("text")});
        std::optional<TextRevisions> kept;
        if (keptUnder) kept.emplace(c, *keptUnder, clock.now());
        // Columns 2 and 3 exist only in the first form, so the callback may read them only when
        // kept is set.
        const QString select = kept ? QStringLiteral(R"(SELECT "rowid", "text", "id", "meetingId" FROM "segment")")
                                    : QStringLiteral(R"(SELECT "rowid", "text" FROM "segment")");
        // One thread: the filter rejects most lines at a glance, so handing them to others costs
        // more than it saves.
        c.query(select, {}, [&](const sql::Row& row) {
            const QString text = row.get<QString>(1);
            const QString filtered = FillerFilter::apply(text);
            if (filtered == text) return;
            changed.add(row.get<qint64>(0), sql::args(filtered));
            if (kept)
                kept->add(QStringLiteral("segment"), row.get<QUuid>(2), row.get<QUuid>(3), QStringLiteral("text"), text,
                          filtered);
        });
        changed.write(QStringLiteral("segmentSearch"));
        if (kept) kept->finish();
    });
}

// Without a WHERE or ORDER BY, echoes, duplicates and segments of trashed meetings are included,
// in no guaranteed order.
QStringList AppDatabase::allSegmentTexts() {
    return writer_->read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(R"(SELECT text FROM segment)"));
    });
}

} // namespace storage
