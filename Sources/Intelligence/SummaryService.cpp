#include "Intelligence/SummaryService.h"

namespace intelligence {

SummaryService::SummaryService(std::shared_ptr<storage::AppDatabase> database, OpenRouterClient client)
    : database(std::move(database)), client(std::move(client)) {}

void SummaryService::draft(const QUuid&, const std::optional<QUuid>&, SummaryDetail, const QString&,
                           AIReply<Draft> reply) const {
    zenthaccess::post([reply] { reply(AIFailure(SummaryError::noTranscript())); });
}

void SummaryService::summarize(const QUuid&, const std::optional<QUuid>&, SummaryDetail, const QString&,
                               AIReply<OpenRouterClient::Answer> reply) const {
    zenthaccess::post([reply] { reply(AIFailure(SummaryError::noTranscript())); });
}

} // namespace intelligence
