#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

// The rows of the picker "Gilt für": "Alle Meetings" (no id), then for each area of the library's
// structure a divider, the area, and its projects as "Area › Project". Holds no choice of its
// own; follows the structure, so new and renamed areas and projects show at once.
class DictionaryScopePicker : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, ScopeIdRole, DividerAboveRole };
    struct Row {
        QString label;
        QString scopeId; // empty: all meetings
        bool dividerAbove = false;
        bool operator==(const Row&) const = default;
    };

    explicit DictionaryScopePicker(QObject* parent = nullptr);

    static QList<Row> rowsOf(const storage::LibraryStructure& structure);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    int count() const { return int(rows_.size()); }
    const QList<Row>& rows() const { return rows_; }

    // The row of a scope id (empty: "Alle Meetings"); -1 when no row has it.
    Q_INVOKABLE int indexOf(const QString& scopeId) const;
    Q_INVOKABLE QString scopeIdAt(int index) const;
    Q_INVOKABLE QString labelAt(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void libraryChanged();
    void countChanged();

private:
    void rebuild();

    QPointer<LibraryModel> library_;
    QMetaObject::Connection structureConnection_;
    QList<Row> rows_;
};

} // namespace app
