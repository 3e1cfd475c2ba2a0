#pragma once

#include <QString>
#include <array>
#include <optional>
#include <type_traits>

namespace audiocapture {

// The two recorded tracks. Their texts name the track files and the database rows.
enum class TrackKind { mic, system };

// Every track, microphone first.
inline constexpr std::array<TrackKind, 2> allTrackKinds{TrackKind::mic, TrackKind::system};

inline QString toString(TrackKind kind) {
    return kind == TrackKind::mic ? QStringLiteral("mic") : QStringLiteral("system");
}

inline std::optional<TrackKind> fromString(const QString& text, std::type_identity<TrackKind>) {
    if (text == QLatin1String("mic")) return TrackKind::mic;
    if (text == QLatin1String("system")) return TrackKind::system;
    return std::nullopt;
}

} // namespace audiocapture
