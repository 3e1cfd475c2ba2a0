#pragma once

#include "App/Sources/Recorder/RecorderController.h"

#include <QMetaObject>
#include <vector>

namespace app {

// One live transcriber of the running part: how the capture threads reach it, which engine it
// runs on, and the reading of its events until its stream ends (or the stop gives up on it).
struct RecorderController::EventTask {
    std::shared_ptr<RoutedTranscriber> routed;
    LiveEngine engine = LiveEngine::streaming;
    TrackKind track = TrackKind::mic;
    bool ended = false;
    // For the live cost: whether the engine ever reported a connection, and how much of the audio
    // handed to it it reported as not transcribed.
    bool connected = false;
    qint64 gapMs = 0;
    std::vector<QMetaObject::Connection> connections;

    LiveTranscriber& transcriber() const { return *routed->transcriber; }
    // No event of this transcriber is read any more.
    void cancel() {
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        connections.clear();
    }
};

} // namespace app
