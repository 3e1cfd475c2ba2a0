/*
 * Hashes the organisation records and converts a template's sections to and from the JSON text
 * held in a single column. Encoding and decoding mirror each other on the keys title and
 * description, so a key renamed in one must be renamed in the other, and rows already stored would
 * then fail to decode.
 */
#include "Storage/Library/OrganisationRecords.h"

#include "Storage/Database/RecordHash.h"
#include "Support/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace storage {

size_t qHash(const Area& area, size_t seed) {
    return hashRecord(area, seed);
}

size_t qHash(const Project& project, size_t seed) {
    return hashRecord(project, seed);
}

size_t qHash(const Tag& tag, size_t seed) {
    return hashRecord(tag, seed);
}

size_t qHash(const Template::Section& section, size_t seed) {
    return qHashMulti(seed, section.title, section.description);
}

size_t qHash(const Template& value, size_t seed) {
    // Each section's hash seeds the next, so the order of sections affects the result, in line
    // with equality.
    size_t hash = qHashMulti(seed, value.id, value.name, value.purpose, value.sections.size());
    for (const Template::Section& section : value.sections)
        hash = qHash(section, hash);
    return hash;
}

} // namespace storage

namespace sql {

using storage::Template;

Value Codec<QList<Template::Section>>::encode(const QList<Template::Section>& sections) {
    QJsonArray array;
    for (const Template::Section& section : sections)
        array.append(QJsonObject{{QStringLiteral("title"), section.title},
                                 {QStringLiteral("description"), section.description}});
    return QString::fromUtf8(support::CanonicalJson::write(array));
}

QList<Template::Section> Codec<QList<Template::Section>>::decode(const Value& v) {
    const auto unreadable = [] {
        return DatabaseError::decoding(
            QStringLiteral("template sections are no JSON list of titles and descriptions"));
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(Codec<QByteArray>::decode(v), &error);
    // Valid JSON may also be an object at the top level, so the array check is separate from the
    // parse error.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) throw unreadable();
    QList<Template::Section> sections;
    for (const QJsonValue& item : doc.array()) {
        // Indexing a value that is not an object, or a key that is missing, gives an undefined
        // value, so both reads can come before the checks.
        const QJsonValue title = item[QLatin1String("title")];
        const QJsonValue description = item[QLatin1String("description")];
        // One bad entry rejects the whole list; no partial list is returned.
        if (!item.isObject() || !title.isString() || !description.isString()) throw unreadable();
        sections.append({title.toString(), description.toString()});
    }
    return sections;
}

} // namespace sql
