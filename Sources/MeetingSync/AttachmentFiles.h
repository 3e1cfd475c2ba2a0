#pragma once

#include "Storage/Meetings/MeetingRecords.h"
#include "Sync/Client/SyncClient.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace storage {
class AppDatabase;
}

namespace meetingsync {

// Keeps the attachments of meetings in step with the sync service's encrypted blob store:
// uploads what this device attached, fetches the file of one attached elsewhere when it is
// opened, deletes the blobs of removed attachments and of meetings deleted for good, removes the
// local folders of meetings that no longer exist, and holds the problem the attachment list
// shows. The attachments folder holds one 0700 folder per meeting (its id in upper case); a
// fetched file is "<attachment id>-<safe name>", 0600, written in one step.
//
// Main thread only; the client's requests and the file work run on one worker of its own and
// report back through the event loop. Without a library (the in-memory fallback) nothing here
// touches the disk or the service.
class AttachmentFiles : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(QStringList loading READ loadingIds NOTIFY loadingChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
public:
    using Client = std::function<std::shared_ptr<syncing::SyncClient>()>;
    using Problem = syncing::SyncBlobProblem;
    // The file's path, or the problem that kept it.
    using LocalUrl = std::function<void(const std::optional<QString>& path, const std::optional<Problem>& problem)>;

    AttachmentFiles(std::shared_ptr<storage::AppDatabase> database, QString root, Client client,
                    QObject* parent = nullptr);
    ~AttachmentFiles() override;

    const std::optional<Problem>& problem() const { return problem_; }
    QString problemText() const { return problem_ ? message(*problem_) : QString(); }
    QStringList loadingIds() const;
    bool isLoading(const QUuid& attachment) const { return loading_.contains(attachment); }
    bool uploading() const { return uploading_; }

    Q_INVOKABLE void uploadPending();
    void localUrl(const storage::Attachment& attachment, LocalUrl done);
    void deleted(const storage::Attachment& attachment);
    void meetingDeleted(const QUuid& meetingId);
    // Synchronous: lists the folder and asks the library for each meeting id.
    void removeOrphans();
    Q_INVOKABLE void clearProblem();

    static QString message(const Problem& problem);
    // The folder of a meeting's fetched files.
    static QString folder(const QString& root, const QUuid& meetingId);
    // "/" and ":" become "-", control characters go, and the name fits a file-system name
    // after the 37 characters of the id prefix; "Anhang" for an empty name or one that begins
    // with ".".
    static QString safeName(const QString& fileName);

signals:
    void problemChanged();
    void loadingChanged();
    void uploadingChanged();
    void uploadEnded();

private:
    void setProblem(const std::optional<Problem>& problem);
    void setUploading(bool uploading);
    void work(std::function<void()> job);

    std::shared_ptr<storage::AppDatabase> database_;
    QString root_;
    Client client_;
    std::optional<Problem> problem_;
    QSet<QUuid> loading_;
    bool uploading_ = false;
    QThreadPool worker_;
};

} // namespace meetingsync
