/*
 * Works out which service address calls go to and builds the addresses below it. base() reads the
 * override and the loopback switch from the settings, baseFrom() passes a text override to
 * allowed(), and whatever that refuses ends as the production address. No result is kept between
 * calls, so a changed setting takes effect at the next one.
 */
#include "HalvorexAPI.h"

#include <QSettings>

namespace zenthaccess {

QUrl HalvorexAPI::production() {
    return QUrl(QStringLiteral("https://api.halvorex.app"));
}

QUrl HalvorexAPI::test() {
    return QUrl(QStringLiteral("https://api-test.halvorex.app"));
}

QSet<QString> HalvorexAPI::hosts() {
    return {production().host(), test().host()};
}

QUrl HalvorexAPI::base() {
    return base(QSettings());
}

QUrl HalvorexAPI::base(const QSettings& settings) {
    return baseFrom(settings.value(baseKey), allowsLoopback(settings));
}

QUrl HalvorexAPI::baseFrom(const QVariant& override, bool allowLoopback) {
    // An unset key yields an invalid QVariant, which is not a string either, and so leads to
    // production.
    if (override.typeId() != QMetaType::QString) return production();
    return allowed(override.toString(), allowLoopback).value_or(production());
}

bool HalvorexAPI::allowsLoopback() {
    return allowsLoopback(QSettings());
}

bool HalvorexAPI::allowsLoopback(const QSettings& settings) {
    // A stored boolean true also converts to "true"; "1" or "TRUE" leaves the switch off.
    return settings.value(loopbackKey).toString() == QLatin1String("true");
}

bool HalvorexAPI::isLoopback(const QUrl& url) {
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host == QLatin1String("localhost");
}

std::optional<QUrl> HalvorexAPI::allowed(const QString& text, bool allowLoopback) {
    // StrictMode makes malformed text invalid where the default mode would try to repair it. QUrl
    // lowercases scheme and host, so the comparisons below need no case handling.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() == QLatin1String("https") && hosts().contains(url.host(QUrl::FullyEncoded))) return url;
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (allowLoopback && web && isLoopback(url)) return url;
    return std::nullopt;
}

bool HalvorexAPI::isSecureTransfer(const QUrl& url, bool allowLoopback) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return allowLoopback && url.scheme() == QLatin1String("http") && isLoopback(url);
}

bool HalvorexAPI::isTest() {
    return isTest(base());
}

bool HalvorexAPI::isTest(const QUrl& base) {
    return base.host() == test().host();
}

QString HalvorexAPI::sessionAuthorization(const QString& credential) {
    return QStringLiteral("Bearer ") + credential;
}

QUrl HalvorexAPI::url(const QUrl& base, const QString& path) {
    QUrl result = base;
    // Path "/v1" with "account/login" gives "/v1/account/login", and an empty path gives
    // "/account/login". Reading decoded and writing in DecodedMode belong together: a percent sign
    // is then taken literally and encoded once.
    QString full = base.path(QUrl::FullyDecoded);
    if (!full.endsWith(QLatin1Char('/'))) full += QLatin1Char('/');
    full += path;
    result.setPath(full, QUrl::DecodedMode);
    return result;
}

} // namespace zenthaccess
