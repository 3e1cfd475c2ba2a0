#pragma once

#include "Storage/Meetings/MeetingListItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>
#include <qqmlintegration.h>

namespace app {

// The loaded meetings of the history page as rows under month sections. Meetings whose month
// title is the same form one section, placed where that title first occurs, so the rows are the
// sections' meetings one section after another. Main thread.
class HistoryItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        meetingIdRole = Qt::UserRole + 1,
        sectionRole,
        dayRole,
        titleRole,
        detailRole,
        hasSnippetRole,
        runsRole,
        tagsRole,
        lastRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The meetings read so far, newest first, with the search snippets by meeting id. With
    // `grown` (a further page after the rows shown) the rows already shown are kept when the
    // new ones only follow them; otherwise every row is made anew.
    void set(const QList<storage::MeetingListItem>& items, const QHash<QUuid, QString>& snippets,
             bool grown = false);
    // The section titles in order with their meetings' ids.
    QList<QPair<QString, QList<QUuid>>> groups() const;

private:
    struct Row {
        QUuid id;
        QString section;
        QString day;
        QString title;
        QString detail;
        bool hasSnippet = false;
        QVariantList runs;
        QVariantList tags;
    };
    Row rowOf(const storage::MeetingListItem& item, const QString& section,
              const QHash<QUuid, QString>& snippets) const;

    QList<Row> rows_;
    QUuid lastLoaded_;
};

} // namespace app
