#pragma once

#include <QString>

#include <optional>
#include <type_traits>

namespace intelligence {

// How detailed a summary is; the text is stored with the meeting.
enum class SummaryDetail { management, compact, detailed };

inline QString toString(SummaryDetail detail) {
    switch (detail) {
    case SummaryDetail::management: return QStringLiteral("management");
    case SummaryDetail::compact: return QStringLiteral("compact");
    case SummaryDetail::detailed: break;
    }
    return QStringLiteral("detailed");
}

inline std::optional<SummaryDetail> fromString(const QString& text, std::type_identity<SummaryDetail>) {
    if (text == QLatin1String("management")) return SummaryDetail::management;
    if (text == QLatin1String("compact")) return SummaryDetail::compact;
    if (text == QLatin1String("detailed")) return SummaryDetail::detailed;
    return std::nullopt;
}

} // namespace intelligence
