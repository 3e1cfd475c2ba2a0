#include "SidebarModel.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QLocale>

namespace app {

SidebarModel::SidebarModel(LibraryModel& library, RecorderController& recorder, QObject* parent)
    : QAbstractListModel(parent), library_(library), recorder_(recorder) {
    for (auto signal :
         {&LibraryModel::itemsChanged, &LibraryModel::searchResultsChanged, &LibraryModel::filterChanged})
        connect(&library_, signal, this, &SidebarModel::rebuild);
    connect(&recorder_, &RecorderController::currentMeetingChanged, this, &SidebarModel::rebuild);
    rebuild();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case KindRole:
        return row.heading ? QStringLiteral("heading") : QStringLiteral("meeting");
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case MeetingIdRole:
        return row.meetingId;
    }
    return {};
}

QHash<int, QByteArray> SidebarModel::roleNames() const {
    return {{KindRole, "kind"}, {TitleRole, "title"}, {DetailRole, "detail"}, {MeetingIdRole, "meetingId"}};
}

void SidebarModel::rebuild() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Row> rows;
    const QLocale locale;
    for (const auto& section : library_.sections(recorder_.currentMeetingID(), now)) {
        rows << Row{true, section.title, {}, {}};
        for (const auto& item : section.items) {
            const QDateTime start = item.meeting.startedAt.toLocalTime();
            rows << Row{false,
                        item.meeting.title.trimmed().isEmpty() ? QStringLiteral("Meeting")
                                                               : item.meeting.title,
                        locale.toString(start, QStringLiteral("d. MMM, HH:mm")),
                        item.meeting.id.toString(QUuid::WithoutBraces)};
        }
    }
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    const int older = library_.olderCount(now);
    if (older != olderCount_) {
        olderCount_ = older;
        emit olderCountChanged();
    }
}

} // namespace app
