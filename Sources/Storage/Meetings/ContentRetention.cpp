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

// Finished and interrupted meetings outside the trash, in table order, each with its chain and
// its effective days, all from one snapshot.
QList<Candidate> candidates(sql::Connection& db, std::optional<int> general) {
    QList<Candidate> result;
    db.query(QStringLiteral("SELECT id, startedAt, endedAt, summaryMarkdown IS NOT NULL FROM meeting "
                            "WHERE status <> 'recording' AND deletedAt IS NULL ORDER BY rowid"),
             {}, [&](const sql::Row& row) {
                 result.append(
                     {.id = row.get<QUuid>(0),
                      .reference = row.get<std::optional<QDateTime>>(2).value_or(row.get<QDateTime>(1)),
                      .hasSummary = row.get<bool>(3),
                      .chain = {},
                      .days = std::nullopt});
             });
    for (Candidate& c : result) {
        c.chain = AppDatabase::chain(c.id, db);
        c.days = effectiveDays(db, c.chain, general);
    }
    return result;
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
    const QList<Candidate> all = writer().read([&](sql::Connection& db) { return candidates(db, general); });
    QList<QUuid> purged;
    for (const Candidate& c : all) {
        if (!c.days || !expires(c, *c.days, now)) continue;
        if (writer().write([&](sql::Connection& db) { return purge(db, c.id, *c.days); }))
            purged.append(c.id);
    }
    return purged;
}

bool AppDatabase::purgeContent(const QUuid& meetingId, int days, const QDateTime& /*now*/) {
    return writer().write([&](sql::Connection& db) { return purge(db, meetingId, days); });
}

} // namespace storage
