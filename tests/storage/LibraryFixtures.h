#pragma once

#include "Sql/Connection.h"
#include "Sql/DatabasePool.h"
#include "Storage/Database/AppDatabase.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <memory>

namespace fixtures {

inline const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

// The fixture numbers (see id()) of listed meetings, in list order.
inline QList<int> numbers(const QList<storage::MeetingListItem>& items) {
    QList<int> result;
    for (const storage::MeetingListItem& item : items)
        result << static_cast<int>(item.meeting->id.data1);
    return result;
}

// An ISO 8601 date and time (milliseconds allowed) as UTC.
inline QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// The id of fixture row `n`: fixed, so a failure names the same rows on every run.
inline QUuid id(int n) {
    return QUuid(static_cast<uint>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The fixture number of an id made by id().
inline int number(const QUuid& uuid) {
    return static_cast<int>(uuid.data1);
}

// Contact `n` (its id is id(n)).
inline storage::Contact contact(int n, const QString& name, const QStringList& aliases = {},
                                const std::optional<QString>& email = std::nullopt, bool isSelf = false) {
    storage::Contact c;
    c.id = id(n);
    c.name = name;
    c.aliases = aliases;
    c.email = email;
    c.isSelf = isSelf;
    return c;
}

// Fixture SQL in which "#n" stands for id(n) in its stored form (a 16-byte BLOB literal, written
// as SQLite's quote() writes it).
inline QString expand(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("#(\\d+)"));
    QString result;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        result += QStringLiteral("X'%1'").arg(
            QString::fromLatin1(id(m.captured(1).toInt()).toRfc4122().toHex().toUpper()));
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

inline void script(sql::Connection& c, const QString& text) {
    c.executeScript(expand(text));
}

// The number of rows `query` (with "#n" ids) counts.
inline qint64 count(sql::Connection& c, const QString& query) {
    return c.fetchValue<qint64>(expand(query)).value_or(-1);
}

// A library file at `path` brought only up to the migration `last`, as an older release left it.
inline std::shared_ptr<sql::DatabasePool> libraryUpTo(const QString& path, const QString& last) {
    auto pool = sql::DatabasePool::open(path, storage::AppDatabase::configuration());
    storage::AppDatabase::migrator().migrate(*pool, last);
    return pool;
}

} // namespace fixtures
