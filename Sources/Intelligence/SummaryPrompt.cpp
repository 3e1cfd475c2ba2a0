#include "SummaryPrompt.h"

#include <QSet>

namespace intelligence::SummaryPrompt {

QStringList participantNames(const storage::MeetingDocument& document) {
    QStringList names;
    QSet<QString> plainNames;
    for (const storage::Contact& contact : document.participants) {
        names.append(contact.role ? contact.name + QStringLiteral(" (") + *contact.role + QLatin1Char(')')
                                  : contact.name);
        plainNames.insert(contact.name);
    }
    QSet<QString> listed(names.begin(), names.end());
    for (const storage::MeetingDocument::Line& line : document.lines) {
        if (plainNames.contains(line.speakerName) || listed.contains(line.speakerName)) continue;
        names.append(line.speakerName);
        listed.insert(line.speakerName);
    }
    return names;
}

} // namespace intelligence::SummaryPrompt

namespace intelligence::SummaryPrompt {

QString system(const storage::Template&, SummaryDetail) {
    return {};
}

QString user(const storage::MeetingDocument&, const QStringList&, const QList<Correction>&,
             const std::optional<QString>&, const QTimeZone&) {
    return {};
}

TitleSplit splitTitle(const QString& answer) {
    return {std::nullopt, answer};
}

} // namespace intelligence::SummaryPrompt
