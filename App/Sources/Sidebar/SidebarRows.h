#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QVariantList>

namespace app {

// One row of a sidebar list, as the QML row shows it.
struct SidebarRowData {
    QString kind; // day, meeting, area, project, addProject, tag, person, task, moreTasks, scope, older;
                  // in the sidebar's list also areasHeading, tags, meetingsHeading
    QString id;   // the item's id as text; the heading text for a day
    QString title;
    QString symbol;
    int tint = -1; // tag palette index of the symbol; -1: graphite
    QString trailing;
    QString trailingName; // what a screen reader reads for `trailing` ("2 Meetings" for a bare "2"); empty: `trailing`
    QVariantList tags; // {id, name, colorIndex} in display order
    QString warning;
    bool muted = false;
    int badge = 0;
    bool selected = false;
    int disclosure = -1; // -1 none, 0 collapsed, 1 expanded
    QString help;
    bool pinned = false;
    bool operator==(const SidebarRowData&) const = default;
};

// A list of sidebar rows. Replacing the rows changes only the rows that differ and removes and
// inserts the rest, never a reset, so views keep their delegates (hover, open popovers).
class SidebarRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the sidebar.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        RowIdRole,
        TitleRole,
        SymbolRole,
        TintRole,
        TrailingRole,
        TagsRole,
        WarningRole,
        MutedRole,
        BadgeRole,
        SelectedRole,
        DisclosureRole,
        HelpRole,
        PinnedRole,
        TrailingNameRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }
    const QList<SidebarRowData>& rows() const { return rows_; }
    void setRows(QList<SidebarRowData> rows);
    // For tests: the titles, or one role of every row.
    Q_INVOKABLE QStringList titles() const;
    Q_INVOKABLE QVariantMap row(int index) const;

signals:
    void countChanged();

private:
    QList<SidebarRowData> rows_;
};

} // namespace app
