#pragma once

#include "Storage/Meetings/MeetingDocument.h"

#include <QStringList>

namespace intelligence {

// The texts sent to the model when a meeting is summarised. For now only the participant names,
// which the meeting chat uses too. Pure; any thread.
namespace SummaryPrompt {

// The participants in the document's order, each as the name followed by " (<role>)" when the
// person has a role (an empty one still gives the parentheses); then every further speaker name of
// the transcript, in order of its first line, unless it is a participant's plain name or already
// listed.
QStringList participantNames(const storage::MeetingDocument& document);

} // namespace SummaryPrompt
} // namespace intelligence
