#pragma once

#include "Intelligence/AIFailure.h"
#include "Intelligence/OpenRouterClient.h"
#include "Intelligence/SummaryDetail.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SummaryItems.h"
#include "Support/Clock.h"

#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace intelligence {

// Turns one stored meeting into a stored summary: gathers the meeting, its template, the
// dictionary and the user's last corrected summary, asks the AI model once (usage feature
// "summary") and post-processes the answer (title split, dictionary corrections, task grounding,
// dismissed tasks, clean-up, tasks and decisions).
//
// Both calls return at once and reply once from the application thread's event loop; call them
// there. The database reads and writes are short transactions on the calling thread; the only
// wait is the AI call. A database error is replied as AIFailure holding the thrown error.
class SummaryService {
public:
    struct Draft {
        std::optional<QString> title; // dictionary-corrected, at most 80 characters
        QString markdown;             // after all post-processing
        storage::SummaryItems items;  // extracted from `markdown`
        QUuid templateId;             // the template the prompt was built from
        OpenRouterClient::Answer answer;
        bool operator==(const Draft&) const = default;
    };

    // `clock` dates the version an earlier summary becomes.
    SummaryService(std::shared_ptr<storage::AppDatabase> database, OpenRouterClient client,
                   const support::Clock& clock = support::Clock::system());

    // Writes nothing but the default template when the library has no template. A meeting that
    // does not exist, or has neither transcript lines nor notes, fails with noTranscript.
    void draft(const QUuid& meetingId, const std::optional<QUuid>& templateId, SummaryDetail detail,
               const QString& model, AIReply<Draft> reply) const;

    // The draft, stored in one write: summary with template and items (the replaced summary becomes
    // a version), the detail level and, when the answer had a title and the meeting's title is
    // generated or blank, the new title. A failure stores none of it. Replies with the model's
    // answer.
    void summarize(const QUuid& meetingId, const std::optional<QUuid>& templateId, SummaryDetail detail,
                   const QString& model, AIReply<OpenRouterClient::Answer> reply) const;

    std::shared_ptr<storage::AppDatabase> database;
    OpenRouterClient client;
    const support::Clock* clock;
};

} // namespace intelligence
