#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <optional>

// Readers of single iCalendar property values. Lenient and pure (apart from reading the system's
// time zone): what they cannot read gives no result.
namespace calendarsources::ICSCalendar {

// One content line: name upper-cased, parameters by upper-cased name with their quotes removed,
// the value exactly as written.
struct Property {
    QString name;
    QHash<QString, QString> parameters;
    QString value;
};

// A zone that a feed defines itself in a VTIMEZONE block: its changes of offset, worked out once.
struct FeedZone {
    QByteArray id;
    int initialOffset = 0;
    // From this UTC second on, this offset in seconds; ascending.
    QList<std::pair<qint64, int>> changes;
};
// The feed's own zones by TZID.
using FeedZones = QHash<QString, std::shared_ptr<const FeedZone>>;

// A zone of the zone database, or one of the feed's own.
class Zone {
public:
    Zone() : zone_(QTimeZone::systemTimeZone()) {}
    Zone(const QTimeZone& zone) : zone_(zone) {} // NOLINT: a database zone is a zone
    explicit Zone(std::shared_ptr<const FeedZone> feed) : feed_(std::move(feed)) {}

    QByteArray id() const { return feed_ ? feed_->id : zone_.id(); }
    bool isValid() const { return feed_ || zone_.isValid(); }
    bool isFeedZone() const { return bool(feed_); }
    int offsetAt(qint64 utcSeconds) const;
    // The first change of offset after the instant, when there is one.
    std::optional<qint64> nextChangeAfter(qint64 utcSeconds) const;
    // The instant as it reads on this zone's wall clock.
    QDateTime wallClock(const QDateTime& instant) const;

private:
    QTimeZone zone_;
    std::shared_ptr<const FeedZone> feed_;
};

struct DateValue {
    QDateTime instant;
    bool isDateOnly = false;
    Zone timeZone;
};

QString unescape(const QString& text);
// `zones`: the feed's own, read for a TZID that names no zone of the database.
std::optional<DateValue> date(const Property& property, const FeedZones* zones = nullptr);
// The zone a TZID names: the database's (Windows names included), else the feed's own.
std::optional<Zone> zoneOf(const QString& tzid, const FeedZones* zones);
// A VTIMEZONE block's lines (BEGIN:VTIMEZONE to END:VTIMEZONE) as a zone; nothing without TZID or
// a readable observance. `changesLeft`: how many changes of offset the feed's zones may still work
// out between them, lowered by those of this one.
std::shared_ptr<const FeedZone> feedZone(const QList<Property>& block, qint64& changesLeft);
// A zone of the database: an IANA identifier (links and zones without a country too), also quoted
// or behind a slash, or a Windows zone name (our table, then CLDR's through ICU).
std::optional<QTimeZone> timeZone(const QString& text);
std::optional<QDateTime> components(const QString& text, bool time, const Zone& zone);
std::optional<double> duration(const QString& text);

// The instant of a wall-clock time in a zone. A time skipped by a daylight-saving change becomes
// the first instant after the gap; a time that occurs twice takes its first occurrence.
std::optional<QDateTime> instantOf(QDate day, QTime timeOfDay, const Zone& zone);

} // namespace calendarsources::ICSCalendar
