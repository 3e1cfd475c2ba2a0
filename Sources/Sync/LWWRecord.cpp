/*
 * Merges two versions of a record field by field and converts records to and from JSON. Stamps are
 * ordered through HLC, both to choose the winner of a field and to decide whether a tombstone
 * still holds. In JSON, fields share the top level with the reserved members and the extras, and
 * the leading underscore tells them apart on reading. Merging therefore works on stamps alone and
 * never consults a clock.
 */
#include "Sync/LWWRecord.h"

#include "Sync/HLC.h"

#include <cmath>
#include <limits>

namespace syncing {

QString RecordDecodingError::description() const {
    // The message is the same for every cause; which check failed is found in detail().
    return QStringLiteral("Ein Synchronisierungseintrag ist nicht lesbar.");
}

namespace {

const QString deletedKey = QStringLiteral("_deleted");
const QString collectionKey = QStringLiteral("_c");
const QString uuidKey = QStringLiteral("_u");
const QString schemaKey = QStringLiteral("_s");

// An absent stamp loses to a present one, and a tie keeps the first. The result refers to one of
// the arguments, so it must be copied before they go away.
const std::optional<QString>& newerStamp(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a) return b;
    if (!b) return a;
    return HLC::less(*a, *b) ? b : a;
}

} // namespace

QJsonObject LWWRecord::Field::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("v"), v.toJson());
    o.insert(QStringLiteral("t"), t);
    return o;
}

// Strict, unlike the reading of a whole record, which skips a malformed field and carries on.
LWWRecord::Field LWWRecord::Field::fromJson(const QJsonValue& json) {
    if (!json.isObject()) throw RecordDecodingError(QStringLiteral("field is not an object"));
    const QJsonObject o = json.toObject();
    const auto v = o.constFind(QStringLiteral("v"));
    const auto t = o.constFind(QStringLiteral("t"));
    if (v == o.constEnd()) throw RecordDecodingError(QStringLiteral("field without \"v\""));
    if (t == o.constEnd() || !t->isString()) throw RecordDecodingError(QStringLiteral("field without a text \"t\""));
    return Field{JSONValue::fromJson(*v), t->toString()};
}

void LWWRecord::set(const QString& name, JSONValue value, const QString& at) {
    fields[name] = Field{std::move(value), at};
}

LWWRecord::Merge LWWRecord::mergedKeepingLosers(const LWWRecord& other) const {
    // Starts from a copy of the receiver, so whatever the other side lacks or loses is already in
    // place. If "title" is "A" at counter 0001 here and "B" at counter 0002 there, the merged
    // record holds "B" and losers holds "A".
    Merge result{*this, {}};
    Fields& fieldsOut = result.merged.fields;
    for (const auto& [name, theirs] : other.fields) {
        auto mine = fieldsOut.find(name);
        if (mine == fieldsOut.end()) {
            fieldsOut.emplace(name, theirs);
            continue;
        }
        // Identical stamps keep the receiver's value and record no loser, even when the values
        // differ.
        if (mine->second.t == theirs.t) continue;
        const int order = HLC::compare(mine->second.t, theirs.t);
        if (order < 0) {
            // Saved before the next line overwrites it; a loser with the same value is not
            // recorded, as nothing is lost.
            if (!(mine->second.v == theirs.v)) result.losers.emplace(name, mine->second);
            mine->second = theirs;
        } else if (order > 0) {
            if (!(mine->second.v == theirs.v)) result.losers.emplace(name, theirs);
        }
    }
    result.merged.deleted = newerStamp(deleted, other.deleted);
    if (!result.merged.collection) result.merged.collection = other.collection;
    if (!result.merged.uuid) result.merged.uuid = other.uuid;
    // The higher schema number wins, so 3 merged with 5 gives 5; with one side absent, the present
    // number is kept.
    if (schema && other.schema)
        result.merged.schema = std::max(*schema, *other.schema);
    else if (!schema)
        result.merged.schema = other.schema;
    result.merged.extra = other.extra;
    for (const auto& [key, value] : extra)
        result.merged.extra.emplace(key, value); // keeps the other side's value on a shared key
    return result;
}

LWWRecord LWWRecord::merged(const LWWRecord& other) const {
    return mergedKeepingLosers(other).merged;
}

bool LWWRecord::isDeleted() const {
    if (!deleted) return false;
    // One field stamped at or after the tombstone keeps the record alive: with a tombstone at
    // counter 0005, a field at 0004 does not, but one at 0005 does. A tombstone on a record
    // without fields always holds.
    for (const auto& [name, field] : fields)
        if (!HLC::less(field.t, *deleted)) return false;
    return true;
}

std::optional<std::map<QString, JSONValue>> LWWRecord::values() const {
    if (isDeleted()) return std::nullopt;
    std::map<QString, JSONValue> out;
    // A live record yields all its fields, including those older than a tombstone that a later
    // write has overruled. With no fields the map is empty, which differs from the nothing
    // returned for a deleted record.
    for (const auto& [name, field] : fields)
        out.emplace(name, field.v);
    return out;
}

QJsonObject LWWRecord::toJson() const {
    QJsonObject o;
    // The order matters because a later insert replaces an earlier one of the same key: fields
    // override extras, and the reserved members override both.
    for (const auto& [key, value] : extra)
        o.insert(key, value.toJson());
    for (const auto& [name, field] : fields)
        o.insert(name, field.toJson());
    if (deleted) o.insert(deletedKey, *deleted);
    if (collection) o.insert(collectionKey, *collection);
    if (uuid) o.insert(uuidKey, *uuid);
    if (schema) o.insert(schemaKey, double(*schema));
    return o;
}

LWWRecord LWWRecord::fromJson(const QJsonValue& json) {
    if (!json.isObject()) throw RecordDecodingError(QStringLiteral("record is not an object"));
    QJsonObject o = json.toObject();
    LWWRecord record;
    auto takeText = [&o](const QString& key) -> std::optional<QString> {
        // take() also removes the key, so a reserved member of the wrong kind is dropped here and
        // cannot turn up among the extras below.
        const QJsonValue v = o.take(key);
        if (v.isString()) return v.toString();
        return std::nullopt;
    };
    record.deleted = takeText(deletedKey);
    record.collection = takeText(collectionKey);
    record.uuid = takeText(uuidKey);
    const QJsonValue s = o.take(schemaKey);
    if (s.isDouble()) {
        // Fractions are cut towards zero, so 2.9 reads as 2. The upper bound is exclusive because
        // 2^63 is one more than a qint64 can hold, and casting it would be undefined.
        const double n = std::trunc(s.toDouble());
        // Beyond the 64-bit range (or not finite) there is no schema number: left absent.
        if (std::isfinite(n) && n >= -9223372036854775808.0 && n < 9223372036854775808.0)
            record.schema = qint64(n);
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString& key = it.key();
        // Anything with a leading underscore becomes an extra, even if shaped like a field, so a
        // field name must not begin with one if it is to survive a round trip.
        if (key.startsWith(QLatin1Char('_'))) {
            record.extra.emplace(key, JSONValue::fromJson(it.value()));
            continue;
        }
        if (!it.value().isObject()) continue;
        const QJsonObject f = it.value().toObject();
        const auto v = f.constFind(QStringLiteral("v"));
        const auto t = f.constFind(QStringLiteral("t"));
        if (v == f.constEnd() || t == f.constEnd() || !t->isString()) continue;
        record.fields.emplace(key, Field{JSONValue::fromJson(*v), t->toString()});
    }
    return record;
}

} // namespace syncing
