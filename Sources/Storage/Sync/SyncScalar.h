#pragma once

#include "Sql/Value.h"
#include "Support/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <map>
#include <optional>

namespace storage {

// A JSON text of a field value or of a transcript that does not read.
class SyncDecodingError : public support::Error {
public:
    explicit SyncDecodingError(QString detail) : detail_(std::move(detail)) {}
    QString description() const override;
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// One field value as it leaves and enters the library, shaped after SQLite's storage classes.
// Equal when the same kind with equal payloads (reals by floating-point equality).
struct SyncScalar {
    enum class Kind { null, integer, real, text, blob };

    Kind kind = Kind::null;
    qint64 integer = 0;
    double real = 0;
    QString text;
    QByteArray blob;

    static SyncScalar null() { return {}; }
    static SyncScalar fromInt(qint64 v);
    static SyncScalar fromReal(double v);
    static SyncScalar fromText(QString v);
    static SyncScalar fromBlob(QByteArray v);
    // The scalar of a stored value's storage class.
    static SyncScalar from(const sql::Value& stored);
    // The value bound as an SQL argument.
    sql::Value stored() const;

    bool operator==(const SyncScalar& other) const;

    // SHA-256 of the compact JSON form, 64 lower-case hex digits; a real that is not finite
    // hashes as empty input.
    QString hash() const;
    std::optional<QString> string() const;
    std::optional<QDateTime> date() const;

    // The JSON form ({"int":{"_0":42}}, {"null":{}}, ...), compact, reals in their shortest
    // round-trip digits. False (nothing appended) for a real that is not finite.
    bool appendJson(QByteArray& out) const;
    // Throws SyncDecodingError; with no case member or more than one: "Invalid number of keys
    // found, expected one.".
    static SyncScalar fromJson(const QJsonValue& json);
};

using SyncValues = std::map<QString, SyncScalar>;

size_t qHash(const SyncScalar& scalar, size_t seed = 0);

// A JSON string literal: quotes, backslash and control characters escaped, the rest raw UTF-8.
void appendJsonString(QByteArray& out, const QString& text);

} // namespace storage
