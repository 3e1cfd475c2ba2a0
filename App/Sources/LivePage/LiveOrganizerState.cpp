#include "LiveOrganizerState.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/AppDatabase.h"

namespace livepage {

LiveOrganizerState::LiveOrganizerState(QObject* parent) : RecorderFollower(parent) {
    sourcesChanged();
}

LiveOrganizerState::~LiveOrganizerState() = default;

void LiveOrganizerState::sourcesChanged() {
    const std::optional<QUuid> current = recorder() ? recorder()->currentMeetingID() : std::nullopt;
    if (current != observed_) {
        observation_.reset();
        observed_ = current;
        loaded_ = false;
        area_.clear();
        project_.clear();
        tags_.clear();
        auto database = LiveContext::shared().database;
        if (current && database) {
            observation_ = database->observeMeetingDocument(
                *current, this, [this](const std::optional<storage::MeetingDocument>& document) {
                    loaded_ = document.has_value();
                    area_ = document && document->area ? document->area->name : QString();
                    project_ = document && document->project ? document->project->name : QString();
                    tags_.clear();
                    if (document)
                        for (const auto& tag : document->tags)
                            tags_.append(tag.name);
                    emit changed();
                });
        }
    }
    emit changed();
}

} // namespace livepage
