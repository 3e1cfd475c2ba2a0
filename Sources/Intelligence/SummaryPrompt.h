#pragma once

#include "Intelligence/SummaryDetail.h"
#include "Storage/Library/OrganisationRecords.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

namespace intelligence {

// The German texts sent to the model when a meeting is summarised, and the split of its answer.
// Pure functions of their arguments: no database, no network, no failure; any thread.
namespace SummaryPrompt {

// The most attachment text one user prompt carries, all attachments together, in UTF-16 units (as
// it is sent).
inline constexpr qsizetype maxAttachmentCharacters = 40000;

// A known misrecognition of a dictionary term: `wrong` is what the transcript tends to say.
struct Correction {
    QString wrong;
    QString right;
    bool operator==(const Correction&) const = default;
};

// The system prompt: the template's purpose and sections under the rules of the chosen level.
// For management and compact a meeting-details section of the template is left out.
QString system(const storage::Template& summaryTemplate, SummaryDetail detail);

// The user prompt of one meeting: context (title unless generated, time in `timeZone`, participants,
// invitees, dictionary terms and misrecognitions), notes, the user's corrected earlier summary
// (`userEdited`, else the stored summary when it carries a hand edit), attachment texts up to
// maxAttachmentCharacters and the transcript.
QString user(const storage::MeetingDocument& document, const QStringList& terms,
             const QList<Correction>& corrections, const std::optional<QString>& userEdited,
             const QTimeZone& timeZone);

// The participants in the document's order, each as the name followed by " (<role>)" when the
// person has a role (an empty one still gives the parentheses); then every further speaker name of
// the transcript, in order of its first line, unless it is a participant's plain name or already
// listed.
QStringList participantNames(const storage::MeetingDocument& document);

struct TitleSplit {
    std::optional<QString> title; // at most 80 characters; none when the answer has no title line
    QString markdown;
    bool operator==(const TitleSplit&) const = default;
};

// Splits a "Titel: …" first line off the model's answer.
TitleSplit splitTitle(const QString& answer);

} // namespace SummaryPrompt
} // namespace intelligence
