#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace sql {

// What one committed transaction changed, table by table (names in lower case).
class DatabaseChanges {
public:
    struct Table {
        bool rowsInsertedOrDeleted = false;
        bool unknownColumnsUpdated = false; // an update whose columns are not known: any of them
        QSet<QString> updatedColumns;
        // The rows inserted, updated or deleted, for the tables whose rows the connection tracks
        // (Connection::trackRows); empty for the others.
        QSet<qint64> rowids;
    };

    void insertOrDelete(const QString& table);
    void update(const QString& table, const QSet<QString>* columns); // nullptr: columns unknown
    void touchRow(const QString& table, qint64 rowid);
    void merge(const DatabaseChanges& other);
    bool isEmpty() const { return tables_.isEmpty(); }
    const QHash<QString, Table>& tables() const { return tables_; }

private:
    QHash<QString, Table> tables_;
};

// What a read touched: per table the columns it read, or only that it referenced the table's
// rows (as "SELECT count(*)" does). Names in lower case.
class DatabaseRegion {
public:
    void addColumn(const QString& table, const QString& column);
    void addTable(const QString& table);
    void formUnion(const DatabaseRegion& other);
    bool isEmpty() const { return tables_.isEmpty(); }
    bool contains(const QString& table) const { return tables_.contains(table.toLower()); }

    // Whether a transaction with `changes` may have changed what a read of this region returns.
    // Changes of a full-text table's shadow tables ("<name>_data", ...) count as changes of it.
    bool isModifiedBy(const DatabaseChanges& changes) const;

private:
    struct Table {
        QSet<QString> columns;
    };
    QHash<QString, Table> tables_;
};

} // namespace sql
