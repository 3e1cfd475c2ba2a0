#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/TranscriptRecords.h"

#include <QCoreApplication>

namespace storage {

QString RetentionError::description() const {
    return QCoreApplication::translate(
        "storage", "Die Aufbewahrungsdauer muss -1 (nie löschen) oder eine positive Zahl von Tagen sein.");
}

namespace {

void requireValid(std::optional<int> days) {
    if (days && !ScopeRetention::isValidDays(*days)) throw RetentionError(*days);
}

// Keep forever is nothing; -1 and (defensively) any stored value that is no valid period.
std::optional<int> periodFrom(std::optional<int> days) {
    if (!days || *days == ScopeRetention::never || !ScopeRetention::isValidDays(*days)) return std::nullopt;
    return days;
}

std::optional<int> storedDays(sql::Connection& db, const QUuid& scopeId) {
    return db.fetchValue<int>(QStringLiteral("SELECT days FROM scopeRetention WHERE scopeId = ?"),
                              sql::args(scopeId));
}

// Whether any scope has a rule that ends a period (its days, not "never").
bool anyPeriodStored(sql::Connection& db) {
    bool found = false;
    db.query(QStringLiteral("SELECT days FROM scopeRetention"), {},
             [&](const sql::Row& row) { found = found || periodFrom(row.get<int>(0)).has_value(); });
    return found;
}

// Effective days along `chain` (project before area), falling back to `general`.
std::optional<int> effectiveDays(sql::Connection& db, const QList<QUuid>& chain, std::optional<int> general) {
    for (const QUuid& scopeId : chain)
        if (const std::optional<int> days = storedDays(db, scopeId)) return periodFrom(days);
    return periodFrom(general);
}

struct Candidate {
    QUuid id;
    QDateTime reference; // endedAt, or startedAt without an end
    bool hasSummary = false;
    QList<QUuid> chain;
    std::optional<int> days; // effective days under the current rules
};

const QString candidateColumns = QStringLiteral("id, startedAt, endedAt, summaryMarkdown IS NOT NULL");
const QString candidateFilter = QStringLiteral("status <> 'recording' AND deletedAt IS NULL");

Candidate candidateFrom(const sql::Row& row) {
    return {.id = row.get<QUuid>(0),
            .reference = row.get<std::optional<QDateTime>>(2).value_or(row.get<QDateTime>(1)),
            .hasSummary = row.get<bool>(3),
            .chain = {},
            .days = std::nullopt};
}

void completeRules(sql::Connection& db, Candidate& c, std::optional<int> general) {
    c.chain = AppDatabase::chain(c.id, db);
    c.days = effectiveDays(db, c.chain, general);
}

// Finished and interrupted meetings outside the trash, in table order, each with its chain and
// its effective days, all from one snapshot.
QList<Candidate> candidates(sql::Connection& db, std::optional<int> general) {
    QList<Candidate> result;
    db.query(QStringLiteral("SELECT %1 FROM meeting WHERE %2 ORDER BY rowid")
                 .arg(candidateColumns, candidateFilter),
             {}, [&](const sql::Row& row) { result.append(candidateFrom(row)); });
    for (Candidate& c : result)
        completeRules(db, c, general);
    return result;
}

// The meeting as a candidate now, inside the caller's transaction: nothing once it has gone to
// the trash or is recording again.
std::optional<Candidate> candidate(sql::Connection& db, const QUuid& meetingId, std::optional<int> general) {
    std::optional<Candidate> found;
    db.query(
        QStringLiteral("SELECT %1 FROM meeting WHERE id = ? AND %2").arg(candidateColumns, candidateFilter),
        sql::args(meetingId), [&](const sql::Row& row) { found = candidateFrom(row); });
    if (found) completeRules(db, *found, general);
    return found;
}

bool expires(const Candidate& candidate, int days, const QDateTime& now) {
    return candidate.reference.addSecs(qint64(days) * 86400) <= now;
}

const QString speechFilter = QStringLiteral("(provider IS NULL OR provider <> 'retention')");

bool hasTranscript(sql::Connection& db, const QUuid& meetingId) {
    return db.exists(QStringLiteral("SELECT 1 FROM segment WHERE meetingId = ? AND %1").arg(speechFilter),
                     sql::args(meetingId));
}

QString noteText(int days) {
    return QCoreApplication::translate(
               "storage", "Transkript und Zusammenfassung wurden nach %1 Tagen gelöscht (Löschfrist).")
        .arg(days);
}

bool purge(sql::Connection& db, const QUuid& meetingId, int days) {
    std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
        db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(meetingId));
    if (!meeting) return false;
    // Re-read inside the write: a meeting purged since the candidate read stays as it is.
    if (!meeting->summaryMarkdown && !hasTranscript(db, meetingId)) return false;

    db.execute(QStringLiteral("DELETE FROM segment WHERE meetingId = ?"), sql::args(meetingId));
    sql::insert(db, Segment{.id = QUuid::createUuid(),
                            .meetingId = meetingId,
                            .trackKind = QStringLiteral("mic"),
                            .speakerId = std::nullopt,
                            .startMs = 0,
                            .endMs = 0,
                            .text = noteText(days),
                            .source = Segment::Source::live,
                            .provider = QString(Segment::retentionProvider),
                            .language = std::nullopt,
                            .isEcho = false});
    meeting->summaryMarkdown.reset();
    meeting->summaryEditedAt.reset();
    sql::update(db, *meeting);
    db.execute(QStringLiteral("DELETE FROM summaryVersion WHERE meetingId = ?"), sql::args(meetingId));
    // Former texts kept for a take-back of a correction go with the transcript and summary.
    db.execute(QStringLiteral(R"(DELETE FROM "textRevision" WHERE "meetingId" = ? AND ("tableName" = 'segment'
                                 OR "columnName" = 'summaryMarkdown'))"),
               sql::args(meetingId));
    return true;
}

} // namespace

std::optional<int> AppDatabase::scopeRetentionDays(const QUuid& scopeId) {
    return writer().read([&](sql::Connection& db) { return storedDays(db, scopeId); });
}

void AppDatabase::setScopeRetention(std::optional<int> days, const QUuid& scopeId) {
    requireValid(days);
    writer().write([&](sql::Connection& db) {
        if (days)
            sql::save(db, ScopeRetention{.scopeId = scopeId, .days = *days});
        else
            db.execute(QStringLiteral("DELETE FROM scopeRetention WHERE scopeId = ?"), sql::args(scopeId));
    });
}

std::optional<int> AppDatabase::retentionDays(const QUuid& meetingId, std::optional<int> general) {
    requireValid(general);
    return writer().read(
        [&](sql::Connection& db) { return effectiveDays(db, AppDatabase::chain(meetingId, db), general); });
}

int AppDatabase::expiredContentCount(std::optional<int> general, const std::optional<QUuid>& scopeId,
                                     std::optional<int> days, const QDateTime& now) {
    requireValid(general);
    requireValid(days);
    return writer().read([&](sql::Connection& db) {
        int count = 0;
        for (const Candidate& c : candidates(db, general)) {
            std::optional<int> tested = c.days;
            const qsizetype position = scopeId ? c.chain.indexOf(*scopeId) : -1;
            if (position >= 0) {
                // A rule earlier in the chain (the project's, for an area) still wins.
                bool shadowed = false;
                for (qsizetype i = 0; i < position && !shadowed; ++i)
                    shadowed = storedDays(db, c.chain[i]).has_value();
                // Removing a project's rule hands over to its area's rule, not straight to the
                // general setting: count what the purge will then do.
                if (!shadowed)
                    tested = days ? periodFrom(days) : effectiveDays(db, c.chain.mid(position + 1), general);
            }
            if (!tested || !expires(c, *tested, now)) continue;
            if (c.hasSummary || hasTranscript(db, c.id)) ++count;
        }
        return count;
    });
}

QList<QUuid> AppDatabase::purgeExpiredContent(std::optional<int> general, const QDateTime& now) {
    requireValid(general);
    const QList<Candidate> all = writer().read([&](sql::Connection& db) {
        // Without a period anywhere nothing expires: every start runs this purge, and reading
        // each meeting's rules then would only find that out the long way.
        if (!periodFrom(general) && !anyPeriodStored(db)) return QList<Candidate>();
        return candidates(db, general);
    });
    QList<QUuid> purged;
    for (const Candidate& c : all) {
        if (!c.days || !expires(c, *c.days, now)) continue;
        // The run takes a while and the library is in use: a meeting moved to the trash, resumed
        // or given a longer period since the read above keeps its content.
        const bool done = writer().write([&](sql::Connection& db) {
            const std::optional<Candidate> current = candidate(db, c.id, general);
            if (!current || !current->days || !expires(*current, *current->days, now)) return false;
            return purge(db, c.id, *current->days);
        });
        if (done) purged.append(c.id);
    }
    return purged;
}

bool AppDatabase::purgeContent(const QUuid& meetingId, int days, const QDateTime& /*now*/) {
    return writer().write([&](sql::Connection& db) { return purge(db, meetingId, days); });
}

} // namespace storage
