#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// A list of plain rows for a view: each row a map whose keys are the delegate's role names. The
// roles are fixed at construction; setting equal rows again changes nothing. Main thread.
class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // How a new list reaches the view. In place: changed rows are changed where they stand and the
    // list grows or shrinks at its end, so the view keeps its delegates (a field being typed in, an
    // open menu). While the length stays: in place as long as the length is the same, else the
    // view builds its rows anew. Reset: the view always builds its rows anew.
    enum class Changes { inPlace, inPlaceWhileTheLengthStays, reset };

    RowsModel(QStringList roles, Changes changes, QObject* parent = nullptr);

    // True when the rows changed.
    bool setRows(const QList<QVariantMap>& rows);
    const QList<QVariantMap>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    // One row's value of `role`, or nothing outside the list.
    Q_INVOKABLE QVariant get(int row, const QString& role) const;
    // One row for QML: an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void changeInPlace(const QList<QVariantMap>& rows);

    QStringList roles_;
    Changes changes_;
    QList<QVariantMap> rows_;
};

} // namespace keltoui
