#pragma once

#include "AudioCapture/TrackKind.h"
#include "BatchTranscription/BatchTranscriber.h"
#include "BatchTranscription/Poller.h"
#include "Intelligence/OpenRouterClient.h"
#include "LiveTranscription/LiveTranscriber.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

// What the recorder and the transcription settings need of subsystems that are not part of this
// program yet: speaker separation, the consent announcement and
// the on-device speech toolkit, each shaped as the recorder uses it. The application hands an
// implementation over once the subsystem exists; until then the reference stays empty and the
// recorder takes the path it takes when such a service has nothing to offer (no after-meeting
// run, no copied announcement, the on-device model counts as not installed).
namespace app {

class TranscriptionSettings;
class CalendarLookup;

// What the recorder and the file import need of the after-meeting speaker separation
// (SpeakerSeparation is the real one).
class AfterMeetingSeparation {
public:
    virtual ~AfterMeetingSeparation() = default;
    // Starts the separation run of the meeting when separation after each meeting is on and the
    // batch provider is usable; returns at once; failures stay in the separation's own state.
    virtual void runAfterMeeting(const QUuid& meetingId) = 0;
    // The settings the separation works with.
    virtual TranscriptionSettings& settings() = 0;
};

// The summary runner (AfterMeeting/Summaries.h).
class Summaries;

// The consent announcement that can be copied when a recording starts.
class ConsentAnnouncement {
public:
    enum class Language { de, en };
    virtual ~ConsentAnnouncement() = default;
    virtual bool isEnabled() const = 0;  // "consentCardEnabled"
    virtual bool autoCopies() const = 0; // "consentAutoCopy"
    virtual Language preferredLanguage() const = 0;
    // Puts the announcement in that language on the clipboard.
    virtual void copy(Language language) = 0;
};

// The on-device models of the speech toolkit.
enum class LocalSpeechModel { live, final };

// The on-device speech toolkit ("local" engine).
class LocalSpeechToolkit {
public:
    virtual ~LocalSpeechToolkit() = default;
    // Whether the model is completely present on disk; no side effects.
    virtual bool isInstalled(LocalSpeechModel model) const = 0;
    // The on-device live engine of one track on the shared engine, cutting its text into segments
    // and listening for `locale` ("de-DE", "en-US").
    virtual std::unique_ptr<livetranscription::LiveTranscriber>
    makeLiveTranscriber(audiocapture::TrackKind track, const QString& locale) = 0;
};

} // namespace app

namespace app {

// The settings store the batch providers by their raw values, exactly as the transcribers name them.
using batchtranscription::BatchProvider;

// The clients of the post-meeting transcription and of the AI gateway, direct with the user's key
// or through the maker's relay. Every builder may answer none: such a client is not available.
class PostMeetingClients {
public:
    virtual ~PostMeetingClients() = default;
    virtual std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatch(const QString& apiKey, const batchtranscription::Poller& poller) = 0;
    // `base` is the relay's "v1/soniox"; requests are signed by the shared device.
    virtual std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatchZenth(const QUrl& base, const QString& license, const batchtranscription::Poller& poller) = 0;
    virtual std::unique_ptr<batchtranscription::BatchTranscriber> localBatch() = 0;
    virtual std::optional<intelligence::OpenRouterClient> openRouter(const QString& apiKey) = 0;
    // `endpoint` is the relay's "v1/llm/chat"; requests are signed by the shared device.
    virtual std::optional<intelligence::OpenRouterClient> openRouterZenth(const QUrl& endpoint,
                                                                          const QString& license) = 0;
    // Loads the relay's model list as JSON; `done` gets none on any failure.
    virtual void fetchZenthModels(const QUrl& base, const QString& license,
                                  std::function<void(std::optional<QByteArray>)> done) = 0;
};

} // namespace app
