#pragma once

#include "Intelligence/AIFailure.h"
#include "Intelligence/OpenRouterClient.h"
#include "Storage/Reports/MeetingBriefing.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QString>
#include <utility>

namespace intelligence {

// Three to five bullet points that prepare the user for an upcoming event, written by the AI model
// from the event's briefing data (people, earlier meetings, open tasks, agreements). Dates follow
// the current locale; prompt() is pure.
struct BriefingDigest {
    BriefingDigest() = delete;

    static std::pair<QString, QString> prompt(const storage::MeetingBriefing& briefing,
                                              const QString& eventTitle, const QDateTime& now);
    // Asks the model (usage feature "summary") with today from `clock` and replies once, from the
    // event loop, with its text unchanged or the AI call's error.
    static void write(const OpenRouterClient& client, const QString& model,
                      const storage::MeetingBriefing& briefing, const QString& eventTitle,
                      AIReply<QString> reply, const support::Clock& clock = support::Clock::system());
};

} // namespace intelligence
