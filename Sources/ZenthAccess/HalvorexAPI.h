#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <optional>

class QSettings;

namespace zenthaccess {

// Where the maker's account, relay and sync service lives, and the Authorization value of session
// calls. The base is computed anew on every access from the application's settings; it can point
// only at the production or the test host over https. A debug setting additionally admits plain
// http to this machine (127.0.0.1, ::1, localhost) for a local stand-in of the service; it is off
// unless set. Pure reads, any thread.
namespace HalvorexAPI {

QUrl production();
QUrl test();
QSet<QString> hosts();

// However steadily its answer trickles, a call to the service ends after this long (a file
// upload excepted, which has its own).
inline constexpr std::chrono::seconds callDeadline{60};
inline constexpr std::chrono::seconds uploadDeadline{3600};

// Settings keys: the override of the base, and the debug switch for a loopback service.
inline constexpr QLatin1String baseKey{"HalvorexAPIBase"};
inline constexpr QLatin1String loopbackKey{"HalvorexAPIAllowLoopback"};

// The base in effect under the application's settings (QSettings()).
QUrl base();
QUrl base(const QSettings& settings);
// The base for an override value: production unless the value is a text that allowed() accepts.
QUrl baseFrom(const QVariant& override, bool allowLoopback);
// Whether the settings admit a loopback service.
bool allowsLoopback();
bool allowsLoopback(const QSettings& settings);

// The trimmed text as a URL when its scheme is "https" and its host one of hosts(), or, with
// `allowLoopback`, when its scheme is "http" or "https" and its host a loopback name. Else nothing.
std::optional<QUrl> allowed(const QString& text, bool allowLoopback = false);

// Whether `url` may carry data to the service: https, or http to a loopback host when admitted.
bool isSecureTransfer(const QUrl& url, bool allowLoopback);
bool isLoopback(const QUrl& url);

// Whether base() points at the test host.
bool isTest();
bool isTest(const QUrl& base);

// "Bearer " followed by the session credential unchanged.
QString sessionAuthorization(const QString& credential);

// `base` with `path` ("account/attachments") appended below its path as further components.
QUrl url(const QUrl& base, const QString& path);

} // namespace HalvorexAPI
} // namespace zenthaccess
