#pragma once

#include "App/Sources/Attachments/AttachmentFileSource.h"
#include "Support/Clock.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace attachments {

// The attachment sync's own schedule from launch: orphaned meeting folders go at once, the first
// upload of pending attachments runs 20 s later and every further one 600 s after the one before
// has returned. Stops when destroyed. Main thread.
class UploadSchedule : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds firstDelay{20};
    static constexpr std::chrono::seconds period{600};

    UploadSchedule(AttachmentFileSource& files, support::Clock& clock, QObject* parent = nullptr);
    ~UploadSchedule() override;

    void start();

private:
    void wait(std::chrono::milliseconds delay);

    AttachmentFileSource& files_;
    support::Clock& clock_;
    std::unique_ptr<support::TimerHandle> timer_;
};

} // namespace attachments
