/*
 * Works out which app, build and feature a relay request belongs to and writes that onto the
 * request. Everything meets in tag(): it derives the app id with app(), picks the feature with
 * feature(), sets the headers and, for a WebSocket URL, rebuilds the query as well. No state is
 * kept between calls. Since tag() may change the URL, anything that signs the URL has to run after
 * it.
 */
#include "ProxyUsage.h"

#include "Storage/Database/KeltoIDs.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace zenthaccess {

QString ProxyUsage::toString(Feature feature) {
    switch (feature) {
    case Feature::live:
        return QStringLiteral("live");
    case Feature::dictation:
        return QStringLiteral("dictation");
    case Feature::file:
        return QStringLiteral("file");
    case Feature::smoothing:
        return QStringLiteral("smoothing");
    case Feature::summary:
        return QStringLiteral("summary");
    case Feature::title:
        return QStringLiteral("title");
    case Feature::chat:
        return QStringLiteral("chat");
    case Feature::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

std::optional<ProxyUsage::Feature> ProxyUsage::fromString(const QString& text) {
    for (Feature feature : allFeatures) {
        // Going through toString() gives both directions one spelling. A feature added to the enum
        // also needs its place in allFeatures, or its text finds no match here.
        if (toString(feature) == text) return feature;
    }
    return std::nullopt;
}

std::optional<QString> ProxyUsage::app(const std::optional<QString>& bundleId) {
    if (!bundleId) return std::nullopt;
    const QString lower = bundleId->toLower();
    if (lower.contains(QLatin1String("tarnello"))) return QStringLiteral("tarnello");
    if (lower.contains(QLatin1String("veskara"))) return QStringLiteral("veskara");
    return std::nullopt;
}

QString ProxyUsage::bundleIdentifier() {
    return QString(storage::KeltoIDs::veskara);
}

std::optional<QString> ProxyUsage::app() {
    return app(bundleIdentifier());
}

std::optional<QString> ProxyUsage::appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) return std::nullopt;
    return version;
}

ProxyUsage::Feature ProxyUsage::feature(const QString& path, const std::optional<QString>& app,
                                        std::optional<Feature> bound) {
    if (bound) return *bound;
    // An absent app id compares unequal to the text, so an unknown app counts as live.
    if (path.contains(QLatin1String("/stt/live")))
        return app == QStringLiteral("tarnello") ? Feature::dictation : Feature::live;
    if (path.contains(QLatin1String("/soniox/")) || path.contains(QLatin1String("/assemblyai/")))
        return Feature::file;
    return Feature::other;
}

void ProxyUsage::tag(HttpRequest& request, const std::optional<QString>& bundleId,
                     const std::optional<QString>& version, std::optional<Feature> bound) {
    if (request.url.isEmpty()) return;
    const QString path = request.url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1String("/v1/"))) return;
    const auto appId = app(bundleId);
    const Feature chosen = feature(path, appId, bound);
    if (appId) request.setHeader("x-app", appId->toUtf8());
    if (version && !version->isEmpty()) request.setHeader("x-app-version", version->toUtf8());
    request.setHeader("x-feature", toString(chosen).toUtf8());

    const QString scheme = request.url.scheme();
    if (scheme != QLatin1String("wss") && scheme != QLatin1String("ws")) return;
    QUrl url = request.url;
    QUrlQuery query(url.query(QUrl::FullyEncoded));
    auto items = query.queryItems(QUrl::FullyEncoded);
    // Old values go first, so tagging again adds no second pair: with app id veskara,
    // "/v1/stt/live?feature=chat&lang=de" ends up with the query
    // "lang=de&app=veskara&feature=live".
    items.removeIf([](const auto& item) {
        return item.first == QLatin1String("app") || item.first == QLatin1String("feature");
    });
    if (appId) items.append({QStringLiteral("app"), *appId});
    items.append({QStringLiteral("feature"), toString(chosen)});
    QUrlQuery rebuilt;
    rebuilt.setQueryItems(items);
    // The items were read percent-encoded and go back the same way, so an escape such as %26
    // inside a value does not split it. If the result is not valid, the request keeps its old URL,
    // with the headers already set.
    url.setQuery(rebuilt.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.isValid()) request.url = url;
}

} // namespace zenthaccess
