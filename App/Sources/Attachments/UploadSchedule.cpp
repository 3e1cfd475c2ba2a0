/*
 * Chains single waits: an upload's end callback arms the next one, so this schedule starts no
 * upload while its previous one is running.
 */
#include "App/Sources/Attachments/UploadSchedule.h"

#include <QPointer>

namespace attachments {

UploadSchedule::UploadSchedule(AttachmentFileSource& files, support::Clock& clock, QObject* parent)
    : QObject(parent), files_(files), clock_(clock) {}

UploadSchedule::~UploadSchedule() = default;

void UploadSchedule::start() {
    files_.removeOrphans();
    wait(firstDelay);
}

void UploadSchedule::wait(std::chrono::milliseconds delay) {
    timer_ = clock_.schedule(delay, this, [this] {
        // The callback can come after this object is gone; then no further wait begins.
        QPointer<UploadSchedule> self(this);
        files_.uploadPending([self] {
            if (self) self->wait(period);
        });
    });
}

} // namespace attachments
