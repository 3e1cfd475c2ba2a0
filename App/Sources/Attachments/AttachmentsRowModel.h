#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Sql/ValueObservation.h"
#include "Storage/Meetings/MeetingRecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace attachments {

class MeetingAttachments;

// The attachments strip of a stored meeting: its attachments in the order they were added, each
// with its symbol, its help text and whether it is here or being fetched; the model's reading
// flag for this meeting, its last error and the sync problem (shown only while there is no error).
// Follows the meeting in the library. Every action goes to the application's MeetingAttachments.
class AttachmentsRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingId WRITE setMeetingId NOTIFY meetingIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool reading READ reading NOTIFY readingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
public:
    enum Role { AttachmentIdRole = Qt::UserRole + 1, FileNameRole, SymbolRole, HelpRole, LocalRole, LoadingRole };

    explicit AttachmentsRowModel(QObject* parent = nullptr);
    // For tests and other owners: a model and library of their own.
    AttachmentsRowModel(MeetingAttachments* attachments, QObject* parent = nullptr);
    ~AttachmentsRowModel() override;

    QString meetingId() const { return meetingId_; }
    void setMeetingId(const QString& id);
    int count() const { return int(items_.size()); }
    bool reading() const;
    QString error() const;
    QString problem() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void choose();
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE QString fileName(int row) const;

    // The symbol of an attachment: the cloud for one that is not here, else by its extension.
    static QString symbol(const QString& fileName, bool local);
    // The help text by where the file is and whether its text could be read (whole or, `partial`,
    // only in part).
    static QString help(bool local, bool hasText, std::optional<qint64> size, bool partial = false);

signals:
    void meetingIdChanged();
    void countChanged();
    void readingChanged();
    void errorChanged();
    void problemChanged();

private:
    struct Item {
        storage::Attachment attachment;
        bool local = false;
    };
    void connectModel();
    void show(const QList<storage::Attachment>& attachments);

    MeetingAttachments* attachments_ = nullptr;
    QString meetingId_;
    QList<Item> items_;
    std::unique_ptr<sql::Observation> observation_;
};

} // namespace attachments
