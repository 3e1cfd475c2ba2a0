#pragma once

#include <QCoreApplication>
#include <QString>
#include <array>
#include <optional>
#include <type_traits>

namespace intelligence {

// How detailed a summary is; the text is stored with the meeting and in the setting "summaryDetail".
enum class SummaryDetail { management, compact, detailed };

// The three levels in the order the pickers show them.
inline constexpr std::array<SummaryDetail, 3> allSummaryDetails{
    SummaryDetail::management, SummaryDetail::compact, SummaryDetail::detailed};

inline QString toString(SummaryDetail detail) {
    switch (detail) {
    case SummaryDetail::management:
        return QStringLiteral("management");
    case SummaryDetail::compact:
        return QStringLiteral("compact");
    case SummaryDetail::detailed:
        break;
    }
    return QStringLiteral("detailed");
}

inline std::optional<SummaryDetail> fromString(const QString& text, std::type_identity<SummaryDetail>) {
    if (text == QLatin1String("management")) return SummaryDetail::management;
    if (text == QLatin1String("compact")) return SummaryDetail::compact;
    if (text == QLatin1String("detailed")) return SummaryDetail::detailed;
    return std::nullopt;
}

// The level's name for pickers; the German text is the translation key.
inline QString title(SummaryDetail detail) {
    switch (detail) {
    case SummaryDetail::management:
        return QCoreApplication::translate("intelligence::SummaryDetail", "Management Summary");
    case SummaryDetail::compact:
        return QCoreApplication::translate("intelligence::SummaryDetail", "Kompakt");
    case SummaryDetail::detailed:
        break;
    }
    return QCoreApplication::translate("intelligence::SummaryDetail", "Ausführlich");
}

} // namespace intelligence
