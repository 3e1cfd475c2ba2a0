/*
 * Normalizes contacts for storage and converts them to and from JSON. Both directions walk
 * Contact::columns and pick an encoded or decode overload by field type, so a field with a new
 * type needs one of each. Reading is all or nothing: one bad field discards the whole contact.
 */
#include "Storage/People/Contact.h"

#include "Storage/Database/RecordHash.h"
#include "Support/CanonicalJson.h"
#include "Support/TextBounds.h"

#include <QJsonArray>

namespace storage {

size_t qHash(const Contact& contact, size_t seed) {
    return hashRecord(contact, seed);
}

// Takes its argument by value, so the caller's contact keeps its original texts.
Contact withOneLineFields(Contact contact) {
    contact.name = support::oneLine(contact.name);
    for (QString& alias : contact.aliases)
        alias = support::oneLine(alias);
    // Pointers let the loop change the members themselves instead of copies. An absent field stays
    // absent, and a present one stays present even if its text is empty.
    for (std::optional<QString>* field : {&contact.email, &contact.company, &contact.role})
        if (*field) **field = support::oneLine(**field);
    return contact;
}

namespace {

// One JSON form per field type; the keys and their order come from Contact::columns.

QJsonValue encoded(const QUuid& id) {
    // QUuid writes lower-case digits, hence the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}
QJsonValue encoded(const QString& text) {
    return text;
}
QJsonValue encoded(const QStringList& texts) {
    return QJsonArray::fromStringList(texts);
}
QJsonValue encoded(bool flag) {
    return flag;
}
QJsonValue encoded(const QDateTime& date) {
    return support::CanonicalJson::fromDate(date);
}

bool decode(const QJsonValue& value, QUuid& out) {
    // Hyphenated text only, either case; QUuid alone would also take braces.
    const QString text = value.toString();
    // 36 is 32 digits plus 4 hyphens; the form with braces has 38 and fails here.
    if (!value.isString() || text.size() != 36) return false;
    out = QUuid::fromString(text);
    // QUuid::fromString reports malformed text as the null UUID. A null result is therefore
    // accepted only when the text really spells that UUID.
    return !out.isNull() || text == QStringLiteral("00000000-0000-0000-0000-000000000000");
}
bool decode(const QJsonValue& value, QString& out) {
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}
// On a wrong item `out` is left partly filled; fromJson then drops the whole contact, so the
// partial list never gets out.
bool decode(const QJsonValue& value, QStringList& out) {
    if (!value.isArray()) return false;
    out.clear();
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) return false;
        out.append(item.toString());
    }
    return true;
}
bool decode(const QJsonValue& value, bool& out) {
    if (!value.isBool()) return false;
    out = value.toBool();
    return true;
}
bool decode(const QJsonValue& value, QDateTime& out) {
    const std::optional<QDateTime> date = support::CanonicalJson::toDate(value);
    if (!date) return false;
    out = *date;
    return true;
}

} // namespace

QJsonObject Contact::toJson() const {
    QJsonObject object;
    columns(*this, [&object]<class T>(const char* key, const T& field) {
        // Chosen at compile time per field type: only std::optional has has_value, so the other
        // fields take the branch that always writes a key.
        if constexpr (requires { field.has_value(); }) {
            if (field) object.insert(QLatin1String(key), encoded(*field));
        } else {
            object.insert(QLatin1String(key), encoded(field));
        }
    });
    return object;
}

std::optional<Contact> Contact::fromJson(const QJsonObject& object) {
    Contact contact;
    bool ok = true;
    columns(contact, [&]<class T>(const char* key, T& field) {
        const QJsonValue value = object.value(QLatin1String(key));
        if constexpr (requires { field.has_value(); }) {
            field.reset();
            if (value.isUndefined() || value.isNull()) return;
            // decode stands left of && so that it runs even after an earlier failure, while `ok`
            // can never return to true. The emplace gives decode a value to fill; if it fails, the
            // contact is discarded anyway.
            ok = decode(value, field.emplace()) && ok;
        } else {
            // Here a missing key is a failure, unlike for the optional fields above.
            ok = !value.isUndefined() && decode(value, field) && ok;
        }
    });
    if (!ok) return std::nullopt;
    return contact;
}

} // namespace storage
