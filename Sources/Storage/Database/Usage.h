#pragma once

#include "Sql/ValueObservation.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>
#include <type_traits>

namespace storage {

// One billable use of a paid service: a row of table `usageRecord`. Records are only ever
// inserted; `meetingId` is no foreign key, so a record outlives its meeting.
struct UsageRecord {
    enum class Kind { live, batch, summary, comparison, chat };

    static constexpr const char* databaseTableName = "usageRecord";
    // Far more than one record of this application can cost; the services' clients hold each
    // answer to much less. A cost above it, below zero or not a number is no cost of anything
    // paid for: such a record is neither stored nor summed, so no absurd figure swamps a total.
    static constexpr double maxCostUSD = 1'000'000.0;
    static bool isPossibleCost(double cost) { return cost >= 0 && cost <= maxCostUSD; }

    QUuid id{};
    QDateTime date{};
    QString provider{}; // as the writer names it: "soniox", "openRouter", ...
    Kind kind = Kind::live;
    double quantity = 0; // in the unit the writer of the kind chooses (seconds of audio, ...)
    double costUSD = 0;
    std::optional<QUuid> meetingId{};
    bool estimated = false; // the cost is the application's estimate, not the service's figure

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("date", self.date);
        column("provider", self.provider);
        column("kind", self.kind);
        column("quantity", self.quantity);
        column("costUSD", self.costUSD);
        column("meetingId", self.meetingId);
        column("estimated", self.estimated);
    }

    bool operator==(const UsageRecord&) const = default;
};

// Stored texts "live", "batch", "summary", "comparison", "chat"; any other text fails the read.
QString toString(UsageRecord::Kind kind);
std::optional<UsageRecord::Kind> fromString(const QString& text, std::type_identity<UsageRecord::Kind>);

size_t qHash(const UsageRecord& record, size_t seed = 0);

// What one ended meeting used, for a cost estimate of meetings recorded before the ledger.
struct UsageFacts {
    QUuid meetingId{};
    QDateTime startedAt{};
    double seconds = 0; // endedAt - startedAt, 0 when negative
    std::optional<QString> liveProvider{};
    QMap<QString, QString> batchProviders{}; // track kind -> provider of the after-meeting transcript
    qint64 transcriptCharacters = 0;         // SQLite LENGTH over all segment texts
    qint64 summaryCharacters = 0;            // grapheme clusters of the summary
    qint64 summaryCount = 0;                 // with a summary: 1 + stored versions; else 0

    bool operator==(const UsageFacts&) const = default;
};

} // namespace storage
