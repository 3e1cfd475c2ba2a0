#include "Intelligence/SummaryService.h"

#include "Intelligence/DefaultTemplate.h"
#include "Intelligence/SummaryCleanup.h"
#include "Intelligence/SummaryExtractor.h"
#include "Intelligence/SummaryPrompt.h"
#include "Intelligence/TaskGrounding.h"
#include "Storage/Library/DictionaryCorrection.h"

#include <QTimeZone>

namespace intelligence {

namespace {

// The longest summary kept: far more than any meeting needs, and no answer within the transfer cap
// fills the library or every later delivery with megabytes. Cut after a whole line.
constexpr qsizetype maxSummaryLength = 2 * 1024 * 1024;

QString boundedSummary(const QString& markdown) {
    if (markdown.size() <= maxSummaryLength) return markdown;
    const qsizetype lineEnd = markdown.lastIndexOf(u'\n', maxSummaryLength - 1);
    return markdown.left(lineEnd > 0 ? lineEnd : maxSummaryLength);
}

// The template asked for, else the default one, else the first by name.
storage::Template pickTemplate(const QList<storage::Template>& templates,
                               const std::optional<QUuid>& wanted) {
    for (const QUuid& id : {wanted.value_or(QUuid()), DefaultTemplate::id()})
        if (!id.isNull())
            for (const storage::Template& candidate : templates)
                if (candidate.id == id) return candidate;
    return templates.value(0, DefaultTemplate::summaryTemplate());
}

// The summary the user corrected last: the current one while it carries a hand edit, else the
// newest version that had been edited.
std::optional<QString> lastCorrection(storage::AppDatabase& database, const storage::Meeting& meeting) {
    if (meeting.summaryEditedAt) return meeting.summaryMarkdown.value_or(QString());
    for (const storage::SummaryVersion& version : database.summaryVersions(meeting.id))
        if (version.wasEdited) return version.markdown;
    return std::nullopt;
}

} // namespace

SummaryService::SummaryService(std::shared_ptr<storage::AppDatabase> database, OpenRouterClient client,
                               const support::Clock& clock)
    : database(std::move(database)), client(std::move(client)), clock(&clock) {}

void SummaryService::draft(const QUuid& meetingId, const std::optional<QUuid>& templateId,
                           SummaryDetail detail, const QString& model, AIReply<Draft> reply) const {
    std::optional<storage::MeetingDocument> document;
    storage::Template chosen;
    QString system, user;
    try {
        document = database->meetingDocument(meetingId);
        // Notes alone are material enough; they count as stored, blanks included.
        if (!document || (document->lines.isEmpty() && document->meeting.notes.isEmpty())) {
            zenthaccess::post([reply] { reply(AIFailure(SummaryError::noTranscript())); });
            return;
        }
        database->ensureTemplate(DefaultTemplate::summaryTemplate());
        const QList<storage::Template> templates = database->templates();
        chosen = pickTemplate(templates, templateId ? templateId : database->templateId(meetingId));
        system = SummaryPrompt::system(chosen, detail);
        const QStringList terms = database->dictionaryTerms(meetingId);
        QList<SummaryPrompt::Correction> corrections;
        for (const auto& [wrong, right] : database->dictionaryCorrections(meetingId))
            corrections.append({wrong, right});
        user = SummaryPrompt::user(*document, terms, corrections,
                                   lastCorrection(*database, document->meeting), QTimeZone::systemTimeZone());
    } catch (...) {
        zenthaccess::post([reply, error = std::current_exception()] { reply(AIFailure(error)); });
        return;
    }
    client.complete(
        model, system, user, zenthaccess::ProxyUsage::Feature::summary,
        [database = database, document = *document, templateId = chosen.id, meetingId, detail,
         reply](AIOutcome<OpenRouterClient::Answer> outcome) {
            if (!outcome.ok()) return reply(outcome.problem());
            const OpenRouterClient::Answer& answer = outcome.value();
            try {
                // Corrections see the raw answer, grounding the corrected names, and dismissed tasks go
                // before the clean-up; the items come from the very text that is stored.
                const QList<storage::DictionaryTerm> dictionary = database->dictionary(meetingId);
                const SummaryPrompt::TitleSplit split = SummaryPrompt::splitTitle(answer.text);
                std::optional<QString> title;
                if (split.title)
                    title = storage::DictionaryCorrection::apply(dictionary, *split.title, false);
                QString markdown =
                    storage::DictionaryCorrection::apply(dictionary, boundedSummary(split.markdown), false);
                markdown = TaskGrounding::apply(markdown, document, database->allContacts()).markdown;
                markdown = database->withoutDismissedTasks(markdown, meetingId);
                markdown = SummaryCleanup::apply(markdown, detail == SummaryDetail::detailed);
                storage::SummaryItems items = SummaryExtractor::extract(markdown, document.meeting.startedAt,
                                                                        QTimeZone::systemTimeZone());
                reply(Draft{title, markdown, std::move(items), templateId, answer});
            } catch (...) {
                reply(AIFailure(std::current_exception()));
            }
        });
}

void SummaryService::summarize(const QUuid& meetingId, const std::optional<QUuid>& templateId,
                               SummaryDetail detail, const QString& model,
                               AIReply<OpenRouterClient::Answer> reply) const {
    draft(meetingId, templateId, detail, model,
          [database = database, clock = clock, meetingId, detail, reply](AIOutcome<Draft> outcome) {
              if (!outcome.ok()) return reply(outcome.problem());
              const Draft& draft = outcome.value();
              try {
                  // One write: the runner reports a first summary only after a success, so a failure
                  // must not leave a stored summary behind that nobody delivers.
                  database->saveGeneratedSummary(draft.markdown, draft.templateId, meetingId, draft.items,
                                                 toString(detail), draft.title, *clock);
              } catch (...) {
                  return reply(AIFailure(std::current_exception()));
              }
              reply(draft.answer);
          });
}

} // namespace intelligence
