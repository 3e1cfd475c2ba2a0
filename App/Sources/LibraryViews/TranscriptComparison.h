#pragma once

#include "AudioCapture/RecordingStore.h"
#include "Storage/Database/AppDatabase.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <qqmlintegration.h>

namespace app {

class TranscriptionSettings;

// The state of transcript comparisons per meeting, for the stored meeting page's toolbar. Nothing
// in the application writes a state yet; a writer sets `states` on the main thread.
class TranscriptComparison : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-up builds the comparison state")

public:
    struct State {
        enum class Kind { running, done, failed };
        Kind kind = Kind::running;
        QString text; // running: the progress text; failed: the error text
        QUrl result;  // done: where the result lies
        bool operator==(const State&) const = default;
    };

    TranscriptComparison(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
                         TranscriptionSettings* settings, QObject* parent = nullptr);

    const QHash<QUuid, State>& states() const { return states_; }
    // Replaces the map; observers hear of it only when it differs.
    void setStates(const QHash<QUuid, State>& states);

    // For the views: "", "running", "done" or "failed"; the text; the result.
    Q_INVOKABLE QString kind(const QUuid& meetingId) const;
    Q_INVOKABLE QString text(const QUuid& meetingId) const;
    Q_INVOKABLE QUrl result(const QUuid& meetingId) const;

signals:
    void statesChanged();

private:
    QHash<QUuid, State> states_;
    std::shared_ptr<storage::AppDatabase> database_;
    audiocapture::RecordingStore store_;
    TranscriptionSettings* settings_;
};

} // namespace app
