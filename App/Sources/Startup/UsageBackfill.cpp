#include "App/Sources/Startup/UsageBackfill.h"

#include <QSet>
#include <map>
#include <optional>

namespace app {

namespace {

std::optional<double> liveRate(const QString& provider) {
    if (provider == QLatin1String("soniox")) return 0.12;
    if (provider == QLatin1String("deepgram")) return 0.552;
    return std::nullopt;
}

// Per hour of one track, by the after-meeting provider's raw value.
std::optional<double> batchRate(const QString& provider) {
    static const std::map<QString, double> rates = {
        {QStringLiteral("soniox"), 0.1},
        {QStringLiteral("deepgram"), 0.312},
        {QStringLiteral("assemblyai"), 0.23},
        {QStringLiteral("openrouter-deepgram"), 0.2592},
        {QStringLiteral("openrouter-assemblyai"), 0.2988},
        {QStringLiteral("local"), 0.0},
    };
    const auto found = rates.find(provider);
    if (found == rates.end()) return std::nullopt;
    return found->second;
}

constexpr double summaryInputPerMillion = 0.1;
constexpr double summaryOutputPerMillion = 0.5;

QString pairKey(const QUuid& meeting, storage::UsageRecord::Kind kind) {
    return meeting.toString() + QLatin1Char('/') + QString::number(int(kind));
}

} // namespace

QList<storage::UsageRecord> UsageBackfill::estimates(const QList<storage::UsageFacts>& facts,
                                                     const QList<storage::UsageRecord>& existing) {
    using Kind = storage::UsageRecord::Kind;
    QSet<QString> booked;
    for (const storage::UsageRecord& record : existing)
        if (record.meetingId) booked.insert(pairKey(*record.meetingId, record.kind));

    QList<storage::UsageRecord> records;
    auto add = [&](const storage::UsageFacts& fact, const QString& provider, Kind kind, double quantity,
                   double cost) {
        storage::UsageRecord record;
        record.id = QUuid::createUuid();
        record.date = fact.startedAt.addMSecs(qint64(fact.seconds * 1000));
        record.provider = provider;
        record.kind = kind;
        record.quantity = quantity;
        record.costUSD = cost;
        record.meetingId = fact.meetingId;
        record.estimated = true;
        records << record;
    };
    for (const storage::UsageFacts& fact : facts) {
        const double hours = fact.seconds / 3600.0;
        if (fact.liveProvider && !booked.contains(pairKey(fact.meetingId, Kind::live))) {
            if (const auto rate = liveRate(*fact.liveProvider))
                add(fact, *fact.liveProvider, Kind::live, 2 * fact.seconds, 2 * hours * *rate);
        }
        if (!booked.contains(pairKey(fact.meetingId, Kind::batch))) {
            std::map<QString, int> tracks;
            for (const QString& provider : fact.batchProviders)
                ++tracks[provider];
            for (const auto& [provider, count] : tracks)
                if (const auto rate = batchRate(provider))
                    add(fact, provider, Kind::batch, fact.seconds * count, *rate * hours * count);
        }
        if (fact.summaryCount >= 1 && !booked.contains(pairKey(fact.meetingId, Kind::summary))) {
            const double input = double(fact.transcriptCharacters) * 0.25 + 2000;
            const double output = double(fact.summaryCharacters) * 0.25;
            const double count = double(fact.summaryCount);
            add(fact, QStringLiteral("openRouter"), Kind::summary, (input + output) * count,
                (input * summaryInputPerMillion + output * summaryOutputPerMillion) / 1'000'000 * count);
        }
    }
    return records;
}

bool UsageBackfill::fill(storage::AppDatabase& database, const std::function<bool()>& stop) {
    QList<storage::UsageRecord> records;
    try {
        records = estimates(database.usageFacts(stop), database.usageRecords());
        if (stop && stop()) return false;
        if (!records.isEmpty()) database.recordUsage(records);
    } catch (const support::Error&) {
        // A stop is no failure: the next start fills. Otherwise not tried again: the flag ends the
        // back-fill either way.
        if (stop && stop()) return false;
    }
    return true;
}

void UsageBackfill::runOnce(storage::AppDatabase& database, QSettings& defaults) {
    if (!needed(defaults)) return;
    fill(database);
    markDone(defaults);
}

} // namespace app
