#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

namespace app {

class LibraryModel;
class RecorderController;

// The sidebar's recent meetings: a flat list of day headings and meetings (the library model's
// sections, without the meeting being recorded), kept current with the library and the recorder.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the start-up.")
    Q_PROPERTY(int olderCount READ olderCount NOTIFY olderCountChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, DetailRole, MeetingIdRole };

    SidebarModel(LibraryModel& library, RecorderController& recorder, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int olderCount() const { return olderCount_; }

    // Builds the rows again from the library's current lists.
    void rebuild();

signals:
    void olderCountChanged();

private:
    struct Row {
        bool heading = false;
        QString title;
        QString detail;
        QString meetingId;
        bool operator==(const Row&) const = default;
    };
    LibraryModel& library_;
    RecorderController& recorder_;
    QList<Row> rows_;
    int olderCount_ = 0;
};

} // namespace app
