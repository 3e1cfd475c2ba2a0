#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace speakerassignment {

// A list a view shows: one map per row, each key a role. The owner sets the whole list; a list
// equal to the current one changes nothing. Main thread only.
class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a speaker view")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    RowsModel(QStringList roles, QObject* parent = nullptr);

    void setRows(const QList<QVariantMap>& rows);
    const QList<QVariantMap>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    // The row's value of `role`, or nothing outside the list.
    Q_INVOKABLE QVariant get(int row, const QString& role) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QStringList roles_;
    QList<QVariantMap> rows_;
};

} // namespace speakerassignment
