#pragma once

#include "Support/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace keltoui {

// The update service's addresses, its status document and the texts of the update banner. Pure
// values and functions, any thread.
namespace AppUpdates {

// One published release. Only `build` decides whether a release is newer.
struct Release {
    QString version;
    qint64 build = 0;
    QDateTime date; // UTC; kept, never compared

    bool operator==(const Release&) const = default;
};

// A status document that cannot be read: `key` names the member at fault ("build", "date", …),
// `detail` says what was wrong ("date 01.03.2025").
class DecodingError : public support::Error {
public:
    DecodingError(QString key, QString detail) : key_(std::move(key)), detail_(std::move(detail)) {}
    QString description() const override { return detail_; }
    const QString& key() const { return key_; }

private:
    QString key_;
    QString detail_;
};

// The status document: the newest published release, when there is one.
struct Status {
    std::optional<Release> latest;

    // One JSON object; members other than "latest" and a release's "version", "build" and "date"
    // are ignored. Throws DecodingError on anything else, never returns a partly filled status.
    static Status decode(const QByteArray& bytes);
};

// What the banner offers: nothing, or a release.
struct Hint {
    std::optional<Release> release;

    static Hint none() { return {}; }
    static Hint available(Release release) { return {std::move(release)}; }
    bool isAvailable() const { return release.has_value(); }
    bool operator==(const Hint&) const = default;
};

// "updates/<app>/<platform>/status.json" and ".../appcast.xml" below `base`.
QUrl statusURL(const QString& app, const QString& platform, const QUrl& base);
QUrl appcastURL(const QString& app, const QString& platform, const QUrl& base);

// A decimal integer with an optional leading "+" or "-" and nothing else; nothing otherwise (also
// when it does not fit 64 bits).
std::optional<qint64> parseBuild(const QString& text);

// The banner's texts (German source, looked up in the module's translation).
QString availableTitle();
// "<display name> <version> ist da."
QString availableText(const QString& displayName, const QString& version);
QString updateNow();
QString later();

} // namespace AppUpdates
} // namespace keltoui
