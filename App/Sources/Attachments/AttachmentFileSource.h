#pragma once

#include "Storage/Meetings/MeetingRecords.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace attachments {

// What the attachments ask of the attachment sync: its current problem, the attachments being
// fetched from another device, the upload of pending attachments, fetching one file and
// forgetting a removed one. The application adapts its sync service to this; without one the
// attachments work on this computer only. Main thread.
class AttachmentFileSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The German text of the problem to show; empty when there is none.
    virtual QString problem() const = 0;
    // Attachment ids whose file is being downloaded now.
    virtual QSet<QUuid> loading() const = 0;
    // Uploads what is stored here and not uploaded yet; `done` runs once, on the main thread.
    virtual void uploadPending(std::function<void()> done) = 0;
    // The path of the attachment's file on this computer, fetched first when needed; or the
    // German text of why it cannot be had. `reply` runs once, on the main thread.
    struct LocalFile {
        std::optional<QString> path;
        QString problem;
    };
    virtual void localUrl(const storage::Attachment& attachment, std::function<void(LocalFile)> reply) = 0;
    // A removed attachment: its uploaded copy goes too.
    virtual void deleted(const storage::Attachment& attachment) = 0;
    // Meeting folders of meetings that are gone; at start-up, before the first upload.
    virtual void removeOrphans() {}

signals:
    void problemChanged();
    void loadingChanged();
};

} // namespace attachments
