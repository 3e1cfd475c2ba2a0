#include "Intelligence/SpeakerNameSuggester.h"

namespace intelligence {

QString SpeakerNameSuggester::Suggestion::id() const {
    return contact ? contact->id.toString(QUuid::WithoutBraces).toUpper() : name;
}

const QSet<QString>& SpeakerNameSuggester::notNames() {
    static const QSet<QString> words;
    return words;
}

QHash<QUuid, QList<SpeakerNameSuggester::Suggestion>>
SpeakerNameSuggester::suggest(const QList<storage::MeetingDocument::Line>&, const QList<storage::Contact>&,
                              const QList<storage::Invitee>&, const QHash<QUuid, QUuid>&) {
    return {};
}

std::optional<storage::Contact> SpeakerNameSuggester::matchContact(const QString&,
                                                                   const QList<storage::Contact>&) {
    return std::nullopt;
}

} // namespace intelligence
