#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace keltoui {

// One offered download of an appcast feed (RSS 2.0 with the usual software-update extension
// attributes): its build ("sparkle:version" on the item or its enclosure), the version shown
// ("sparkle:shortVersionString", else the build as text), the package's address and length and
// its Ed25519 signature ("sparkle:edSignature", standard base64; empty when missing or not base64).
struct AppcastItem {
    qint64 build = 0;
    QString version;
    QUrl url;
    std::optional<qint64> length;
    QByteArray signature;
};

namespace Appcast {

// The XML namespace of the extension attributes and elements.
inline constexpr QLatin1String extensionNamespace{"http://www.andymatuschak.org/xml-namespaces/sparkle"};

// The items of a feed that carry an enclosure with an address and a whole build number, in feed
// order. Nothing when the bytes are not well-formed XML with an "rss" root.
std::optional<QList<AppcastItem>> parse(const QByteArray& xml);

// The item with the highest build above `installedBuild` (the first of equals); nothing when none.
std::optional<AppcastItem> newest(const QList<AppcastItem>& items, qint64 installedBuild);

} // namespace Appcast
} // namespace keltoui
