#pragma once

#include "App/Sources/Recorder/LaterServices.h"
#include "BatchTranscription/SonioxBatch.h"
#include "Support/Clock.h"

namespace app {

// The post-meeting clients as the application runs them: Soniox's file transcription direct or
// through the relay, the on-device batch transcriber on the shared engine, the AI gateway or its
// relay, and the relay's model list. Everything goes over the process's network transport; relay
// requests are signed by the shared device. Shared objects are first reached when a client is
// built, not when this is made. Application thread.
class PostMeetingServices : public PostMeetingClients {
public:
    // `bases`: the speech service's REST bases (tests point them at a stand-in).
    explicit PostMeetingServices(batchtranscription::SonioxBases bases = {},
                                 support::Clock& clock = support::Clock::system());

    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatch(const QString& apiKey, const batchtranscription::Poller& poller) override;
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatchZenth(const QUrl& base, const QString& license,
                     const batchtranscription::Poller& poller) override;
    std::unique_ptr<batchtranscription::BatchTranscriber> localBatch() override;
    std::optional<intelligence::OpenRouterClient> openRouter(const QString& apiKey) override;
    std::optional<intelligence::OpenRouterClient> openRouterZenth(const QUrl& endpoint,
                                                                  const QString& license) override;
    void fetchZenthModels(const QUrl& base, const QString& license,
                          std::function<void(std::optional<QByteArray>)> done) override;

private:
    batchtranscription::SonioxBases bases_;
    support::Clock& clock_;
};

} // namespace app
