#pragma once

#include "Storage/Reports/MeetingQuality.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace app {

// The texts of the quality sheet, made from a measured MeetingQuality only: times, counts and
// flags, never a title, a name or transcript text. Labels and value words go through the string
// table with the German text as key; figures are plain decimal digits. Pure; any thread.
namespace QualityTexts {

struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};
struct Section {
    QString title;
    QList<Row> rows;
    bool operator==(const Section&) const = default;
};

QString startText(const storage::MeetingQuality& quality);
QString endText(const storage::MeetingQuality& quality);
// Seconds from the detection to the start (never below 0); nothing without both times.
std::optional<qint64> detectToStart(const storage::MeetingQuality& quality,
                                    const std::optional<QDateTime>& startedAt);
QString liveGaps(const storage::MeetingQuality& quality);
// Provider, hint, run length and failure joined by " · "; nothing without a provider.
std::optional<QString> separation(const storage::MeetingQuality& quality);
// The change rate in whole percent, halves away from zero.
qint64 percent(double rate);
// The sections "Ablauf", one per track, "Sprecher" and "Ergebnis" with their shown rows.
QList<Section> sections(const storage::MeetingQuality& quality, const std::optional<QDateTime>& startedAt);
// The figures as plain lines for the clipboard.
QString report(const storage::MeetingQuality& quality);

} // namespace QualityTexts
} // namespace app
