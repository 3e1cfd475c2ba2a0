#include "AIGateway.h"

#include "ZenthAccess/HalvorexAPI.h"

#include <QSettings>

namespace intelligence::AIGateway {

QUrl production() {
    return QUrl(QStringLiteral("https://openrouter.ai"));
}

std::optional<QUrl> allowedOverride(const QString& text, bool allowLoopback) {
    if (!allowLoopback) return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return std::nullopt;
    if (!zenthaccess::HalvorexAPI::isLoopback(url)) return std::nullopt;
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

QUrl base(const QSettings& settings) {
    const QVariant value = settings.value(baseKey);
    if (value.typeId() == QMetaType::QString)
        if (auto url = allowedOverride(value.toString(), zenthaccess::HalvorexAPI::allowsLoopback(settings)))
            return *url;
    return production();
}

QUrl base() {
    return base(QSettings());
}

namespace {
QUrl below(const QString& path) {
    QUrl url = base();
    url.setPath(path);
    return url;
}
} // namespace

QUrl chatEndpoint() {
    return below(QStringLiteral("/api/v1/chat/completions"));
}

QUrl modelsURL() {
    return below(QStringLiteral("/api/v1/models"));
}

} // namespace intelligence::AIGateway
