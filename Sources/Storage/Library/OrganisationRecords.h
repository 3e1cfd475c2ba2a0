#pragma once

#include "Sql/Value.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The records that organise the library (areas, projects, tags) and shape summaries
// (templates). Plain values: read by column name, written whole (an absent optional is stored
// as NULL, so writing a record clears what it leaves absent). Constraint failures (duplicate id,
// tag name taken under the tag collation, project in no area) come from the database as
// sql::DatabaseError; the records add no handling of their own.

namespace storage {

// A top-level filing place of meetings. Table `area`; deleting it deletes its projects.
struct Area {
    static constexpr const char* databaseTableName = "area";

    QUuid id;
    QString name;
    qint64 sortIndex = 0;             // smaller first; ties by name
    std::optional<qint64> colorIndex; // tag palette index; absent: drawn without a colour

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("name", self.name);
        column("sortIndex", self.sortIndex);
        column("colorIndex", self.colorIndex);
    }
    bool operator==(const Area&) const = default;
};

// A filing place inside exactly one area. Table `project`.
struct Project {
    static constexpr const char* databaseTableName = "project";

    QUuid id;
    QUuid areaId;
    QString name;
    qint64 sortIndex = 0;              // among the projects of its area
    std::optional<QDateTime> pinnedAt; // last pinned; absent: not pinned

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("areaId", self.areaId);
        column("name", self.name);
        column("sortIndex", self.sortIndex);
        column("pinnedAt", self.pinnedAt);
    }
    bool operator==(const Project&) const = default;
};

// A coloured label of meetings (linked through `meetingTag`, whose rows go with the tag).
// Table `tag`. The name is unique under the library's case-insensitive tag collation.
struct Tag {
    static constexpr const char* databaseTableName = "tag";

    QUuid id;
    QString name;
    qint64 colorIndex = 0; // any integer: the palette uses only its lowest three bits

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("name", self.name);
        column("colorIndex", self.colorIndex);
    }
    bool operator==(const Tag&) const = default;
};

// A summary template: a purpose and the ordered headings of the summaries written with it.
// Table `template`; the sections are stored as one JSON array in `sections`.
struct Template {
    static constexpr const char* databaseTableName = "template";

    // One heading and what belongs under it. No table of its own.
    struct Section {
        QString title;
        QString description;
        bool operator==(const Section&) const = default;
    };

    QUuid id;
    QString name;
    QString purpose;
    QList<Section> sections; // in order: templates differing only in order are not equal

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("name", self.name);
        column("purpose", self.purpose);
        column("sections", self.sections);
    }
    bool operator==(const Template&) const = default;
};

size_t qHash(const Area& area, size_t seed = 0);
size_t qHash(const Project& project, size_t seed = 0);
size_t qHash(const Tag& tag, size_t seed = 0);
size_t qHash(const Template::Section& section, size_t seed = 0);
// Over the number of sections, then each section's title and description in order.
size_t qHash(const Template& value, size_t seed = 0);

} // namespace storage

namespace sql {

// Template sections as canonical JSON: [{"description":"…","title":"…"}, …], "[]" when empty.
// Reading needs a JSON array of objects whose "title" and "description" are strings (other keys
// are ignored) and throws DatabaseError (decoding) for anything else.
template <> struct Codec<QList<storage::Template::Section>> {
    static Value encode(const QList<storage::Template::Section>& sections);
    static QList<storage::Template::Section> decode(const Value& v);
};

} // namespace sql
