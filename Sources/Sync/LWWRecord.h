#pragma once

#include "Support/Error.h"
#include "Sync/JSONValue.h"

#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>

namespace syncing {

// A JSON text that does not read as a record or a field.
class RecordDecodingError : public support::Error {
public:
    explicit RecordDecodingError(QString detail) : detail_(std::move(detail)) {}
    QString description() const override;
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// One synchronised row as a last-writer-wins record: every field with the stamp of the write
// that set it, an optional tombstone, and the routing members the sync pass fills in. Plain
// value; a merge returns a new record.
struct LWWRecord {
    struct Field {
        JSONValue v;
        QString t;
        bool operator==(const Field&) const = default;

        QJsonObject toJson() const;
        // Throws RecordDecodingError without "v", without "t" or with a "t" that is no string.
        static Field fromJson(const QJsonValue& json);
    };
    using Fields = std::map<QString, Field>;

    Fields fields;
    std::optional<QString> deleted;
    std::optional<QString> collection;
    std::optional<QString> uuid;
    std::optional<qint64> schema;
    // Top-level members beginning with "_" other than the reserved four, kept unchanged.
    std::map<QString, JSONValue> extra;

    bool operator==(const LWWRecord&) const = default;

    // Stores the field, replacing any earlier one of that name whatever its stamp.
    void set(const QString& name, JSONValue value, const QString& at);

    struct Merge;
    // Field by field, the newer stamp wins; on equal stamps this record (the receiver) wins.
    Merge mergedKeepingLosers(const LWWRecord& other) const;
    LWWRecord merged(const LWWRecord& other) const;

    // A tombstone newer than every field.
    bool isDeleted() const;
    std::optional<std::map<QString, JSONValue>> values() const;

    QJsonObject toJson() const;
    // Throws RecordDecodingError when `json` is no object; members of the wrong kind are dropped.
    static LWWRecord fromJson(const QJsonValue& json);
};

struct LWWRecord::Merge {
    LWWRecord merged;
    Fields losers; // the losing side of every field on which the two versions disagreed
};

} // namespace syncing
