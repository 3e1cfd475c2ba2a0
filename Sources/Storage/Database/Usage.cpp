#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/RecordHash.h"
#include "Support/Graphemes.h"

#include <QHash>
#include <algorithm>

namespace storage {

QString toString(UsageRecord::Kind kind) {
    switch (kind) {
    case UsageRecord::Kind::live:
        return QStringLiteral("live");
    case UsageRecord::Kind::batch:
        return QStringLiteral("batch");
    case UsageRecord::Kind::summary:
        return QStringLiteral("summary");
    case UsageRecord::Kind::comparison:
        return QStringLiteral("comparison");
    case UsageRecord::Kind::chat:
        return QStringLiteral("chat");
    }
    return {};
}

std::optional<UsageRecord::Kind> fromString(const QString& text, std::type_identity<UsageRecord::Kind>) {
    for (UsageRecord::Kind kind :
         {UsageRecord::Kind::live, UsageRecord::Kind::batch, UsageRecord::Kind::summary,
          UsageRecord::Kind::comparison, UsageRecord::Kind::chat})
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

size_t qHash(const UsageRecord& record, size_t seed) {
    return hashRecord(record, seed);
}

namespace {

QList<UsageRecord> fetchUsageRecords(sql::Connection& c) {
    return sql::fetchAll<UsageRecord>(c, QStringLiteral("SELECT * FROM usageRecord ORDER BY date, rowid"));
}

} // namespace

void AppDatabase::recordUsage(const UsageRecord& record) {
    if (!UsageRecord::isPossibleCost(record.costUSD)) return;
    writer().write([&](sql::Connection& c) { sql::insert(c, record); });
}

void AppDatabase::recordUsage(const QList<UsageRecord>& records) {
    writer().write([&](sql::Connection& c) {
        for (const UsageRecord& record : records)
            if (UsageRecord::isPossibleCost(record.costUSD)) sql::insert(c, record);
    });
}

QList<UsageRecord> AppDatabase::usageRecords() {
    return writer().read(fetchUsageRecords);
}

bool AppDatabase::hasUsageRecords() {
    return writer().read([](sql::Connection& c) {
        return c.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM usageRecord")).value_or(0) > 0;
    });
}

QList<UsageFacts> AppDatabase::usageFacts(const std::function<bool()>& stop) {
    return writer().read([&stop](sql::Connection& c) {
        const sql::InterruptWhen interrupt(c, stop);
        // Grouped and ordered by the newest segment, so that when a track has several providers
        // the one written last wins on every run.
        QHash<QUuid, QMap<QString, QString>> batchProviders;
        c.query(QStringLiteral("SELECT meetingId, trackKind, provider FROM segment "
                               "WHERE source = 'batch' AND provider IS NOT NULL "
                               "GROUP BY meetingId, trackKind, provider ORDER BY MAX(rowid)"),
                {}, [&](const sql::Row& row) {
                    batchProviders[row.get<QUuid>(0)].insert(row.get<QString>(1), row.get<QString>(2));
                });
        // Summed per decoded id: one meeting's id may be stored both as bytes and as text.
        QHash<QUuid, qint64> transcriptCharacters;
        c.query(QStringLiteral("SELECT meetingId, SUM(LENGTH(text)) FROM segment GROUP BY meetingId"), {},
                [&](const sql::Row& row) {
                    transcriptCharacters[row.get<QUuid>(0)] += row.get<std::optional<qint64>>(1).value_or(0);
                });
        QHash<QUuid, qint64> versionCounts;
        c.query(QStringLiteral("SELECT meetingId, COUNT(*) FROM summaryVersion GROUP BY meetingId"), {},
                [&](const sql::Row& row) { versionCounts[row.get<QUuid>(0)] += row.get<qint64>(1); });

        QList<UsageFacts> facts;
        c.query(QStringLiteral("SELECT id, startedAt, endedAt, liveProvider, summaryMarkdown FROM meeting "
                               "WHERE endedAt IS NOT NULL ORDER BY rowid"),
                {}, [&](const sql::Row& row) {
                    UsageFacts f;
                    f.meetingId = row.get<QUuid>(0);
                    f.startedAt = row.get<QDateTime>(1);
                    const QDateTime endedAt = row.get<QDateTime>(2);
                    f.seconds = std::max(0.0, static_cast<double>(f.startedAt.msecsTo(endedAt)) / 1000.0);
                    f.liveProvider = row.get<std::optional<QString>>(3);
                    f.batchProviders = batchProviders.value(f.meetingId);
                    f.transcriptCharacters = transcriptCharacters.value(f.meetingId);
                    if (const auto summary = row.get<std::optional<QString>>(4)) {
                        f.summaryCharacters = support::graphemeCount(*summary);
                        f.summaryCount = 1 + versionCounts.value(f.meetingId);
                    }
                    facts.append(f);
                });
        return facts;
    });
}

std::unique_ptr<sql::Observation>
AppDatabase::observeUsage(std::function<void(const QList<UsageRecord>&)> onValue, sql::Scheduler scheduler,
                          std::function<void(std::exception_ptr)> onError) {
    return sql::observe<QList<UsageRecord>>(sharedWriter(), fetchUsageRecords, std::move(scheduler),
                                            std::move(onValue), std::move(onError));
}

} // namespace storage
