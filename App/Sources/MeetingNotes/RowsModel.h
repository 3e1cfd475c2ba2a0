#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace meetingnotes {

// A list a view shows: one map per row, each key a role. The owner sets the whole list; a list
// equal to the current one changes nothing, so views are not rebuilt needlessly. Main thread.
class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to an organiser or an editor")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RowsModel(QStringList roles, QObject* parent = nullptr);

    // True when the rows changed.
    bool setRows(const QList<QVariantMap>& rows);
    const QList<QVariantMap>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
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

} // namespace meetingnotes
