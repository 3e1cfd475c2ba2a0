/*
 * Records what a transcription engine reports, so that tests can wait for it and compare it.
 * Connections made in the constructor fill one list of events and count the ends. The waits run
 * the event loop until that record fits, and the other methods filter or describe it without
 * changing it.
 */
#pragma once

#include "SpeechFramework/AppleSpeechTranscriber.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace speechtest {

using namespace speechframework;
using namespace livetranscription;

// Everything an engine reported, in order.
struct EventLog {
    // Has to be built before start(), because events sent earlier are not recorded.
    explicit EventLog(LiveTranscriber& engine) {
        QObject::connect(&engine, &LiveTranscriber::event,
                         [this](const LiveTranscriptionEvent& e) { events.push_back(e); });
        QObject::connect(&engine, &LiveTranscriber::ended, [this] { ++endedCount; });
    }

    bool waitForEnd(int timeoutMs = 60000) {
        return testsupport::processEventsUntil([this] { return endedCount > 0; }, timeoutMs);
    }
    // Searches the whole log, so an event that arrived before the call counts too.
    bool waitFor(const std::function<bool(const LiveTranscriptionEvent&)>& match, int timeoutMs = 60000) {
        return testsupport::processEventsUntil(
            [&] { return std::any_of(events.begin(), events.end(), match); }, timeoutMs);
    }

    std::vector<LiveConnectionStatus> statuses() const {
        std::vector<LiveConnectionStatus> result;
        for (const auto& e : events)
            if (const auto* s = std::get_if<StatusChange>(&e)) result.push_back(s->status);
        return result;
    }
    std::vector<TranscriptSegment> finals() const {
        std::vector<TranscriptSegment> result;
        for (const auto& e : events)
            if (const auto* f = std::get_if<FinalSegment>(&e)) result.push_back(f->segment);
        return result;
    }
    QStringList described() const {
        QStringList result;
        for (const auto& e : events)
            result.append(describe(e));
        return result;
    }

    std::vector<LiveTranscriptionEvent> events;
    // A count rather than a flag, so that a repeated end shows.
    int endedCount = 0;
};

// Events of another type give a null pointer and count as no match.
inline bool isStatus(const LiveTranscriptionEvent& e, LiveConnectionStatus::Kind kind) {
    const auto* s = std::get_if<StatusChange>(&e);
    return s && s->status.kind == kind;
}

} // namespace speechtest
