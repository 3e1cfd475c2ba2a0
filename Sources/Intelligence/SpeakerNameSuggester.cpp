/*
 * Proposes names for the speakers of a transcript. suggest() first scans the lines for
 * self-introductions and greetings and collects points per speaker and heard name in an
 * EvidenceTable. It then matches each heard name to contacts and calendar invitees, which can
 * replace it by the full name and raise its score. Last, if exactly one speaker and one invitee
 * remain open, that invitee is proposed as well. Each speaker's list is sorted best first, and
 * nothing is assigned here.
 */
#include "Intelligence/SpeakerNameSuggester.h"

#include "Support/Regex.h"
#include "Support/TextFolding.h"

#include <QCoreApplication>
#include <algorithm>

namespace intelligence {
namespace {

using Line = storage::MeetingDocument::Line;
using Suggestion = SpeakerNameSuggester::Suggestion;

// Text that is empty or holds only spaces comes back unchanged.
QString firstWord(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? text : words.first();
}

bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Plain code-point order, canonically equivalent texts equal.
bool nameBefore(const QString& a, const QString& b) {
    // Comparing the UTF-16 units would give another order: surrogates (D800 to DFFF) sort below
    // U+E000 to U+FFFF, although the characters they encode lie above.
    return a.normalized(QString::NormalizationForm_C).toUcs4() <
           b.normalized(QString::NormalizationForm_C).toUcs4();
}

// Highest score first, then by name; the stable sort leaves entries equal in both in the order
// they were heard.
void sortSuggestions(QList<Suggestion>& suggestions) {
    std::stable_sort(suggestions.begin(), suggestions.end(), [](const Suggestion& a, const Suggestion& b) {
        return a.score != b.score ? a.score > b.score : nameBefore(a.name, b.name);
    });
}

struct Evidence {
    int score = 0;
    QString reason;
};

// Per speaker, per heard name (case-sensitive) in the order first heard.
struct EvidenceTable {
    QHash<QUuid, QList<std::pair<QString, Evidence>>> bySpeaker;
    QList<QUuid> speakers;

    void add(const QUuid& speaker, const QString& name, int points, const QString& reason) {
        // Must be tested before the next line, where operator[] creates the missing entry.
        if (!bySpeaker.contains(speaker)) speakers.append(speaker);
        auto& names = bySpeaker[speaker];
        for (auto& [heard, evidence] : names)
            if (heard == name) {
                // Only the points add up; the reason stays that of the first hearing. A greeting
                // followed by an introduction gives 1 + 3 = 4 points with the greeting's reason.
                evidence.score += points;
                return;
            }
        names.append({name, Evidence{points, reason}});
    }
};

} // namespace

QString SpeakerNameSuggester::Suggestion::id() const {
    return contact ? contact->id.toString(QUuid::WithoutBraces).toUpper() : name;
}

// Words that can follow a greeting or introduction without being a name, as in "Hallo Zusammen".
// The entries are lower-case, so callers must lower-case a word before looking it up.
const QSet<QString>& SpeakerNameSuggester::notNames() {
    static const QSet<QString> words{
        QStringLiteral("zusammen"),  QStringLiteral("leute"),      QStringLiteral("team"),
        QStringLiteral("alle"),      QStringLiteral("allerseits"), QStringLiteral("everyone"),
        QStringLiteral("everybody"), QStringLiteral("guys"),       QStringLiteral("all"),
        QStringLiteral("dir"),       QStringLiteral("euch"),       QStringLiteral("ihnen"),
        QStringLiteral("you"),       QStringLiteral("so"),         QStringLiteral("auch"),
        QStringLiteral("nochmal"),   QStringLiteral("schön"),      QStringLiteral("sehr")};
    return words;
}

// The first contact in list order wins when several share a first name. A heard name is a single
// word, hence the comparison with the first word of the contact's name; aliases are compared
// whole. The user's own contact is never returned.
std::optional<storage::Contact> SpeakerNameSuggester::matchContact(const QString& name,
                                                                   const QList<storage::Contact>& contacts) {
    const QString key = support::fold(name);
    for (const storage::Contact& contact : contacts) {
        if (contact.isSelf) continue;
        if (support::fold(firstWord(contact.name)) == key) return contact;
        for (const QString& alias : contact.aliases)
            if (support::fold(alias) == key) return contact;
    }
    return std::nullopt;
}

QHash<QUuid, QList<Suggestion>> SpeakerNameSuggester::suggest(const QList<Line>& lines,
                                                              const QList<storage::Contact>& contacts,
                                                              const QList<storage::Invitee>& invitees,
                                                              const QHash<QUuid, QUuid>& assigned) {
    // Case is ignored only for the phrase; the captured name needs an upper-case letter followed
    // by lower-case ones. "ich bin Anna" therefore matches and "ich bin müde" does not, while
    // "Anna-Lena" yields "Anna".
    static const support::Regex introduction = *support::Regex::make(QStringLiteral(
        "\\b(?i:ich bin(?: die| der)?|hier ist(?: die| der)?|mein name ist|ich hei(?:ß|ss)e|this is|i am|i'm|"
        "my name is)\\s+(\\p{Lu}\\p{Ll}+)"));
    static const support::Regex greeting = *support::Regex::make(
        QStringLiteral("\\b(?i:hi|hallo|hey|danke|vielen dank|thanks|thank you|servus|moin|guten morgen|"
                       "good morning|morning)\\s*,?\\s+(\\p{Lu}\\p{Ll}+)"));

    EvidenceTable table;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines.at(i);
        const QString& text = line.segment.text;
        const std::optional<QUuid>& speaker = line.segment.speakerId;
        // The user's own introductions are skipped, but their greetings below still count, since
        // those name somebody else.
        if (!line.isSelf) {
            for (const support::Regex::Match& match : introduction.allMatches(text)) {
                const QString name = match.captured(1);
                if (!speaker || notNames().contains(name.toLower())) continue;
                // An introduction weighs as much as three greetings.
                table.add(*speaker, name, 3,
                          QCoreApplication::translate("Intelligence", "stellt sich vor: „%1“")
                              .arg(match.captured()));
            }
        }
        for (const support::Regex::Match& match : greeting.allMatches(text)) {
            const Line* addressed = nullptr;
            for (qsizetype j = i + 1; j <= i + 2 && j < lines.size(); ++j) {
                const Line& next = lines.at(j);
                if (next.segment.speakerId != speaker && !next.isSelf) {
                    addressed = &next;
                    break;
                }
            }
            const QString name = match.captured(1);
            // A line without a speaker id can end the search above; the greeting then counts for
            // nobody.
            if (!addressed || !addressed->segment.speakerId || notNames().contains(name.toLower())) continue;
            table.add(
                *addressed->segment.speakerId, name, 1,
                QCoreApplication::translate("Intelligence", "wird angesprochen: „%1“").arg(match.captured()));
        }
    }

    QHash<QUuid, QList<Suggestion>> result;
    for (const QUuid& speaker : table.speakers) {
        QList<Suggestion>& suggestions = result[speaker];
        for (const auto& [heard, evidence] : table.bySpeaker.value(speaker)) {
            const std::optional<storage::Contact> contact = matchContact(heard, contacts);
            const QString key = support::fold(heard);
            const auto invitee =
                std::find_if(invitees.begin(), invitees.end(), [&](const storage::Invitee& i) {
                    return support::fold(firstWord(i.name)) == key;
                });
            const bool byInvitee = invitee != invitees.end();
            // The contact's name takes precedence over the invitee's, and that over the heard
            // word. One introduction that matches both a contact and an invitee scores 3 + 1 + 1 =
            // 5.
            suggestions.append(Suggestion{contact     ? contact->name
                                          : byInvitee ? invitee->name
                                                      : heard,
                                          contact, evidence.reason,
                                          evidence.score + (contact ? 1 : 0) + (byInvitee ? 1 : 0)});
        }
        sortSuggestions(suggestions);
    }

    // The calendar: one label and one invitee left open are likely the same person.
    QList<QUuid> openSpeakers;
    for (const Line& line : lines) {
        const std::optional<QUuid>& speaker = line.segment.speakerId;
        // A speaker counts as open until assigned, even if suggestions from the transcript exist
        // already.
        if (line.isSelf || !speaker || assigned.contains(*speaker) || openSpeakers.contains(*speaker))
            continue;
        openSpeakers.append(*speaker);
        if (openSpeakers.size() > 1) return result;
    }
    if (openSpeakers.size() != 1) return result;
    QSet<QString> assignedNames;
    // Iterating a QHash yields its values, here the contact ids; the speakers are the keys.
    for (const QUuid& contactId : assigned) {
        const auto contact = std::find_if(contacts.begin(), contacts.end(),
                                          [&](const storage::Contact& c) { return c.id == contactId; });
        if (contact != contacts.end()) assignedNames.insert(contact->name.toLower());
    }
    QList<const storage::Invitee*> openInvitees;
    for (const storage::Invitee& invitee : invitees) {
        // Invitees are ruled out by full name, ignoring case: those already assigned to a speaker,
        // and below, the user.
        if (assignedNames.contains(invitee.name.toLower())) continue;
        const bool isUser = std::any_of(contacts.begin(), contacts.end(), [&](const storage::Contact& c) {
            return c.isSelf && sameIgnoringCase(c.name, invitee.name);
        });
        if (!isUser) openInvitees.append(&invitee);
    }
    if (openInvitees.size() != 1) return result;
    const storage::Invitee& invitee = *openInvitees.first();
    const QUuid& speaker = openSpeakers.first();
    QList<Suggestion> suggestions = result.value(speaker);
    // A name the transcript already suggested keeps its own score and reason and is not listed
    // twice.
    if (std::any_of(suggestions.begin(), suggestions.end(),
                    [&](const Suggestion& s) { return sameIgnoringCase(s.name, invitee.name); }))
        return result;
    const auto contact = std::find_if(contacts.begin(), contacts.end(), [&](const storage::Contact& c) {
        return !c.isSelf && sameIgnoringCase(c.name, invitee.name);
    });
    const bool known = contact != contacts.end();
    // The 2 points rank this above a single greeting with an unmatched name (1) and below any
    // introduction (at least 3).
    suggestions.append(Suggestion{
        known ? contact->name : invitee.name,
        known ? std::optional<storage::Contact>(*contact) : std::nullopt,
        QCoreApplication::translate("Intelligence", "einzige noch offene Person aus dem Kalender"), 2});
    sortSuggestions(suggestions);
    // value() returned a copy, so the extended list has to be stored back; for a speaker without
    // any heard name this creates the entry.
    result.insert(speaker, suggestions);
    return result;
}

} // namespace intelligence
