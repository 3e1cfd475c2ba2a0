#pragma once

#include "Storage/Sync/SyncScalar.h"

#include <QSet>
#include <QUuid>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace storage {

// One field of a row with the stamp of the write that set it (empty when none is known).
struct SyncField {
    SyncScalar value;
    QString stamp;
    bool operator==(const SyncField&) const = default;
};

// One row as the table stores see it: fields by column name ("segments" for a transcript), and
// the stamp of its deletion when one is known.
struct SyncEntry {
    std::map<QString, SyncField> fields;
    std::optional<QString> deleted;
    bool operator==(const SyncEntry&) const = default;
};

// One synchronised table.
struct SyncTable {
    enum class Kind {
        rows,       // its own "id" column holds the row's UUID
        links,      // no id column: `linkKey` identifies a row, `linkUUID` gives its id text
        transcript, // the segments of one meeting travel as the field "segments" of the meeting's id
    };

    QString collection;
    QString table;
    Kind kind = Kind::rows;
    QStringList linkKey;
    std::function<QString(const SyncValues&)> linkUUID; // callable from any thread
    QSet<QString> localOnly;                            // never hashed, sent or overwritten
    std::map<QString, QString> parents;                 // column -> table it refers to
    std::optional<QString> filter;                      // only rows matching it are synchronised
};

// The ids of a link table's rows with their two key values, read once and then kept, so that
// finding the row of one id does not read the whole table each time.
struct SyncLinkIndex {
    std::map<QString, std::pair<sql::Value, sql::Value>> keys;
    bool read = false;
};

// A fresh stamp greater than `recorded` (the stamp the shadow holds for the field, empty when
// none): an edit must win over the write it replaces, even one stamped by a clock that runs
// ahead of this device's. Called inside the write transaction, on the writer's thread; it must
// not use the database.
using SyncTick = std::function<QString(const QString& recorded)>;

// A row id as upper-case UUID text: from a canonical UUID text (either case) or a 16-byte blob;
// nothing for anything else.
std::optional<QString> syncIdText(const sql::Value& stored);
std::optional<QString> syncIdText(const SyncScalar& scalar);
// A canonical UUID text (either case, with hyphens, no braces), else nothing.
std::optional<QUuid> canonicalUuid(const QString& text);

} // namespace storage
