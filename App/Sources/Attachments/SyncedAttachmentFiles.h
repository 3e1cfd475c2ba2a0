/*
 * Declares the adapter between the attachments' file interface and the sync service, which is
 * named by a forward declaration so that users of this header do not include the service's own.
 */
#pragma once

#include "App/Sources/Attachments/AttachmentFileSource.h"

namespace meetingsync {
class AttachmentFiles;
}

namespace attachments {

// The application's attachment sync service as the attachments see it. Main thread.
class SyncedAttachmentFiles : public AttachmentFileSource {
    Q_OBJECT
public:
    explicit SyncedAttachmentFiles(meetingsync::AttachmentFiles& files, QObject* parent = nullptr);

    QString problem() const override;
    QSet<QUuid> loading() const override;
    void uploadPending(std::function<void()> done) override;
    void localUrl(const storage::Attachment& attachment, std::function<void(LocalFile)> reply) override;
    void deleted(const storage::Attachment& attachment) override;
    void removeOrphans() override;

private:
    // Held by reference and not owned: the service has to outlive this object.
    meetingsync::AttachmentFiles& files_;
};

} // namespace attachments
