/*
 * Defines the diagnostics record of a meeting, its column list and the text conversions of its two
 * enums. A record starts with the key and neutral defaults, and later updates fill in single
 * fields, so an empty optional means that nothing was noted for it yet.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>
#include <type_traits>

namespace storage {

// How one meeting's recording and its last speaker separation ran: times, counts and flags,
// never content. Table "meetingDiagnostics"; key `meetingId`; deleted with its meeting. The row
// is made by the first update.
struct MeetingDiagnostics {
    static constexpr const char* databaseTableName = "meetingDiagnostics";

    // Stored as their texts; reading any other text fails.
    enum class StartSource { automatic, hint, switched, manual, resumed };
    enum class EndSource { detected, switched, manual };

    MeetingDiagnostics() = default;
    // Gives the starting record for a meeting without a row; explicit, so that a bare id does not
    // turn into a record unnoticed.
    explicit MeetingDiagnostics(const QUuid& meetingId) : meetingId(meetingId) {}

    QUuid meetingId{};
    std::optional<StartSource> startSource{};
    std::optional<EndSource> endSource{};
    std::optional<QDateTime> detectedAt{};
    qint64 liveGapCount = 0;
    // Milliseconds, unlike the whole seconds of the quality figures.
    qint64 liveGapMs = 0;
    bool liveDropped = false;
    std::optional<QString> separationProvider{};
    std::optional<QString> separationHint{};
    std::optional<QDateTime> separationStartedAt{};
    std::optional<QDateTime> separationEndedAt{};
    bool separationFailed = false;

    // Pairs each column name with its field. `self` is deduced, so the same list works on a const
    // record and on a changeable one. A field missing here would still take part in `==` but would
    // not pass through this list.
    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("startSource", self.startSource);
        column("endSource", self.endSource);
        column("detectedAt", self.detectedAt);
        column("liveGapCount", self.liveGapCount);
        column("liveGapMs", self.liveGapMs);
        column("liveDropped", self.liveDropped);
        column("separationProvider", self.separationProvider);
        column("separationHint", self.separationHint);
        column("separationStartedAt", self.separationStartedAt);
        column("separationEndedAt", self.separationEndedAt);
        column("separationFailed", self.separationFailed);
    }
    bool operator==(const MeetingDiagnostics&) const = default;
};

QString toString(MeetingDiagnostics::StartSource source);
// The unnamed tag argument picks the overload, since C++ cannot choose by return type. It is
// needed because "switched" and "manual" are texts of both enums.
std::optional<MeetingDiagnostics::StartSource>
fromString(const QString& text, std::type_identity<MeetingDiagnostics::StartSource>);
QString toString(MeetingDiagnostics::EndSource source);
std::optional<MeetingDiagnostics::EndSource> fromString(const QString& text,
                                                        std::type_identity<MeetingDiagnostics::EndSource>);

} // namespace storage
