#pragma once

#include "HttpTransport.h"

#include <QString>
#include <array>
#include <optional>

namespace zenthaccess {

// The usage tags on every relay request (paths under "/v1/"): which application, which build and
// which feature. The feature a caller works for is passed explicitly (`bound`); without one, the
// path decides. Pure functions, any thread.
namespace ProxyUsage {

enum class Feature { live, dictation, file, smoothing, summary, title, chat, other };

inline constexpr std::array<Feature, 8> allFeatures{Feature::live,      Feature::dictation, Feature::file,
                                                    Feature::smoothing, Feature::summary,   Feature::title,
                                                    Feature::chat,      Feature::other};

QString toString(Feature feature);
// Exact, case-sensitive match of the eight raw values.
std::optional<Feature> fromString(const QString& text);

// "tarnello" when the lower-cased identifier contains it, else "veskara" when it contains that,
// else nothing.
std::optional<QString> app(const std::optional<QString>& bundleId);
// This application's identifier (storage::KeltoIDs::veskara) and its app id.
QString bundleIdentifier();
std::optional<QString> app();
// The application's version (QCoreApplication::applicationVersion()), nothing when unset.
std::optional<QString> appVersion();

// The bound feature when there is one; else from the path: "/stt/live" gives dictation for
// "tarnello" and live otherwise, "/soniox/" and "/assemblyai/" give file, anything else other.
Feature feature(const QString& path, const std::optional<QString>& app, std::optional<Feature> bound = {});

// Sets "x-app", "x-app-version" and "x-feature" on a request whose percent-encoded path begins
// with "/v1/"; a WebSocket URL (ws, wss) also carries app and feature as its last query items.
// Other requests stay untouched. Tagging twice gives the same request as tagging once.
void tag(HttpRequest& request, const std::optional<QString>& bundleId, const std::optional<QString>& version,
         std::optional<Feature> bound = {});

} // namespace ProxyUsage
} // namespace zenthaccess
