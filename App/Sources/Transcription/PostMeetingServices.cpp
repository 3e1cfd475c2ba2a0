#include "App/Sources/Transcription/PostMeetingServices.h"

#include "BatchTranscription/HTTPClient.h"
#include "Intelligence/ZenthLLMModels.h"
#include "LocalTranscription/LocalBatchTranscriber.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/ZenthDevice.h"

namespace app {

PostMeetingServices::PostMeetingServices(batchtranscription::SonioxBases bases, support::Clock& clock)
    : bases_(std::move(bases)), clock_(clock) {}

std::unique_ptr<batchtranscription::BatchTranscriber>
PostMeetingServices::sonioxBatch(const QString& apiKey, const batchtranscription::Poller& poller) {
    return std::make_unique<batchtranscription::SonioxBatch>(
        apiKey, std::make_shared<batchtranscription::URLSessionHTTPClient>(), poller, clock_, bases_);
}

std::unique_ptr<batchtranscription::BatchTranscriber>
PostMeetingServices::sonioxBatchZenth(const QUrl& base, const QString& license,
                                      const batchtranscription::Poller& poller) {
    return std::make_unique<batchtranscription::SonioxBatch>(batchtranscription::SonioxBatch::zenth(
        base, license, zenthaccess::ZenthDevice::shared(),
        std::make_shared<batchtranscription::URLSessionHTTPClient>(), poller, clock_));
}

std::unique_ptr<batchtranscription::BatchTranscriber> PostMeetingServices::localBatch() {
    return std::make_unique<localtranscription::LocalBatchTranscriber>(
        localtranscription::LocalSpeechEngine::shared(), clock_);
}

std::optional<intelligence::OpenRouterClient> PostMeetingServices::openRouter(const QString& apiKey) {
    return intelligence::OpenRouterClient(apiKey, zenthaccess::NetworkTransport::shared().sender());
}

std::optional<intelligence::OpenRouterClient> PostMeetingServices::openRouterZenth(const QUrl& endpoint,
                                                                                   const QString& license) {
    return intelligence::OpenRouterClient::zenth(endpoint, license, zenthaccess::ZenthDevice::shared(),
                                                 zenthaccess::NetworkTransport::shared().sender());
}

void PostMeetingServices::fetchZenthModels(const QUrl& base, const QString& license,
                                           std::function<void(std::optional<QByteArray>)> done) {
    intelligence::ZenthLLMModels::fetch(
        base, license, zenthaccess::ZenthDevice::shared(), zenthaccess::NetworkTransport::shared().sender(),
        [done = std::move(done)](intelligence::AIOutcome<intelligence::ZenthLLMModels> outcome) {
            done(outcome.ok() ? std::optional<QByteArray>(outcome.value().encode()) : std::nullopt);
        });
}

} // namespace app
