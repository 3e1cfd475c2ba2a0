/*
 * Works out what the sidebar shows from library data handed in as arguments: tag order, pinned
 * items, the overdue count, search hits and message texts. The free functions keep no state, so
 * the caller supplies the day, the counts and the own contact. PeopleMatcher does keep state: it
 * holds folded texts between queries and folds again when it gets another list. Searches compare
 * folded text on both sides, and an empty query finds nothing.
 */
#include "App/Sources/Sidebar/SidebarRules.h"

#include "Support/TextFolding.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

namespace app::sidebarrules {

namespace {

// Free functions have no tr() of their own, so the translation context is given by name; without a
// matching translation the source text comes back as it is.
QString rulesText(const char* text) {
    return QCoreApplication::translate("SidebarView", text);
}

} // namespace

QHash<QUuid, qint64> tagMeetingCounts(const storage::LibraryStructure& structure) {
    QHash<QUuid, qint64> counts;
    for (const auto& entry : structure.tags) {
        auto found = counts.find(entry.tag.id);
        if (found == counts.end())
            counts.insert(entry.tag.id, entry.meetingCount);
        else if (*found < entry.meetingCount)
            *found = entry.meetingCount;
    }
    return counts;
}

QList<storage::Tag> sortedTags(const QList<storage::Tag>& tags, const storage::LibraryStructure& structure) {
    return sortedTagsByCounts(tags, tagMeetingCounts(structure));
}

QList<storage::Tag> sortedTagsByCounts(const QList<storage::Tag>& tags, const QHash<QUuid, qint64>& counts) {
    if (tags.size() < 2) return tags;
    struct Keyed {
        qint64 count;
        QList<uint> name; // NFC as code points, taken once per tag
        storage::Tag tag;
    };
    QList<Keyed> keyed;
    keyed.reserve(tags.size());
    // The key is built once per tag because normalising inside the comparison would repeat it for
    // each pair. A tag missing from the counts gets 0.
    for (const auto& tag : tags)
        keyed.append({counts.value(tag.id, 0), tag.name.normalized(QString::NormalizationForm_C).toUcs4(), tag});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.count != b.count) return a.count > b.count;
        // Code point order: UTF-16 code units sort surrogates wrongly, so compare as UCS-4.
        return a.name < b.name;
    });
    QList<storage::Tag> result;
    result.reserve(keyed.size());
    for (const auto& entry : keyed)
        result.append(entry.tag);
    return result;
}

QList<PinnedProject> pinnedProjects(const storage::LibraryStructure& structure) {
    QList<PinnedProject> result;
    for (const auto& node : structure.areas)
        for (const auto& entry : node.projects)
            if (entry.project.pinnedAt) result.append({entry.project, node.area});
    // Only projects with a pin time were collected, so the comparison may dereference both;
    // pinnedMeetings relies on the same filter.
    std::stable_sort(result.begin(), result.end(), [](const PinnedProject& a, const PinnedProject& b) {
        return *a.project.pinnedAt < *b.project.pinnedAt;
    });
    return result;
}

QList<storage::MeetingListItem> pinnedMeetings(const QList<storage::MeetingListItem>& items) {
    QList<storage::MeetingListItem> result;
    for (const auto& item : items)
        if (item.meeting->pinnedAt) result.append(item);
    std::stable_sort(result.begin(), result.end(),
                     [](const storage::MeetingListItem& a, const storage::MeetingListItem& b) {
                         return *a.meeting->pinnedAt < *b.meeting->pinnedAt;
                     });
    return result;
}

// The limit is local midnight at the start of `today`: one hour ahead of UTC, 5 March begins on 4
// March at 23:00 UTC, so a task due at 22:59 UTC counts and one due at 23:00 does not.
int overdueCount(const QList<storage::TaskListItem>& tasks, const std::optional<QUuid>& self, const QDate& today) {
    // As UTC, like the stored due dates: comparing them with a local time looks up the time zone
    // for every task.
    const QDateTime start = today.startOfDay().toUTC();
    int count = 0;
    for (const auto& item : tasks) {
        const storage::ActionItem& task = *item.task;
        // Two empty optionals compare equal, which is how unassigned tasks match when `self` is
        // empty. Tasks without a due date must drop out before the dereference below.
        if (task.done || task.assigneeContactId != self || !task.dueDate) continue;
        if (*task.dueDate < start) ++count;
    }
    return count;
}

std::optional<QUuid> selfContactId(const QList<storage::PersonListItem>& people) {
    for (const auto& person : people)
        if (person.contact.isSelf) return person.contact.id;
    return std::nullopt;
}

QString rowTitle(const QString& title) {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? rulesText("Meeting") : trimmed;
}

// Blanks inside the text stay, and a line break stops the trimming: a space, a line break and
// another space leave just the line break.
QString query(const QString& searchText) {
    qsizetype start = 0;
    qsizetype end = searchText.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(searchText[start]))
        ++start;
    while (end > start && blank(searchText[end - 1]))
        --end;
    return searchText.mid(start, end - start);
}

bool matches(const QString& candidate, const QString& query) {
    if (query.isEmpty() || candidate.isEmpty()) return false;
    return support::fold(candidate).contains(support::fold(query));
}

// Folds the people's texts anew on each call. The search stops at a person's first hit, so someone
// found by name and company is still listed once.
QList<storage::PersonListItem> matchingPeople(const QList<storage::PersonListItem>& people, const QString& query) {
    QList<storage::PersonListItem> result;
    if (query.isEmpty()) return result;
    const QString folded = support::fold(query);
    const auto hit = [&](const QString& text) { return !text.isEmpty() && support::fold(text).contains(folded); };
    for (const auto& person : people) {
        const storage::Contact& contact = person.contact;
        bool found = hit(contact.name);
        for (qsizetype i = 0; !found && i < contact.aliases.size(); ++i)
            found = hit(contact.aliases[i]);
        if (!found && contact.company) found = hit(*contact.company);
        if (found) result.append(person);
    }
    return result;
}

// If Ann has only a name and Bo has the company X, lower-case folding gives the haystack ann, NUL,
// bo, NUL, x, NUL and the starts 0 and 4.
PeopleMatcher::Folded PeopleMatcher::fold(const QList<storage::PersonListItem>& people) {
    Folded result;
    result.people = people;
    result.texts.reserve(people.size());
    result.starts.reserve(people.size());
    for (const auto& person : people) {
        const storage::Contact& contact = person.contact;
        QStringList texts;
        const auto add = [&](const QString& text) {
            if (!text.isEmpty()) texts.append(support::fold(text));
        };
        add(contact.name);
        for (const QString& alias : contact.aliases)
            add(alias);
        if (contact.company) add(*contact.company);
        // Taken before this person's texts are appended. A person without texts shares the start
        // of the next one, and matching then picks the last of them, the one who owns the text.
        result.starts.append(result.haystack.size());
        for (const QString& text : texts)
            result.haystack.append(text).append(QChar(0));
        result.texts.append(texts);
    }
    return result;
}

QList<storage::PersonListItem> PeopleMatcher::matching(const QList<storage::PersonListItem>& people,
                                                      const QString& query, qsizetype limit) {
    QList<storage::PersonListItem> result;
    if (query.isEmpty()) return result;
    // folded_ holds a copy of the list, so a change to `people` detaches it from that copy and
    // leads to a new fold here.
    if (!isFoldedFor(people)) folded_ = fold(people);
    const QList<storage::PersonListItem>& known = folded_.people;
    const QString folded = support::fold(query);
    if (!folded.isEmpty() && !folded.contains(QChar(0))) {
        // A hit cannot span two texts: the NUL after each is in no folded query.
        const QList<qsizetype>& starts = folded_.starts;
        qsizetype from = 0;
        while (limit < 0 || result.size() < limit) {
            const qsizetype hit = folded_.haystack.indexOf(folded, from);
            if (hit < 0) break;
            // The owner is the last person whose start is not past the hit: with starts 0 and 4, a
            // hit at 5 gives upper_bound 2 and so person 1. Going on at the next person's start
            // lists each one once, however often the text occurs.
            const qsizetype person = std::upper_bound(starts.cbegin(), starts.cend(), hit) - starts.cbegin() - 1;
            result.append(known.at(person)); // at(): a detached copy would not be shared any more
            from = person + 1 < starts.size() ? starts[person + 1] : folded_.haystack.size();
        }
        return result;
    }
    // An empty folded query would hit everywhere in the joined string, and one with a NUL could
    // run across a boundary, so each text is asked by itself.
    for (qsizetype i = 0; i < known.size() && (limit < 0 || result.size() < limit); ++i)
        for (const QString& text : folded_.texts[i])
            if (text.contains(folded)) {
                result.append(known.at(i)); // at(): a detached copy would not be shared any more
                break;
            }
    return result;
}

// An area comes before its projects. A project is compared by its own name alone, so a hit in the
// area's name does not bring its projects along.
QList<ScopeHit> matchingScopes(const storage::LibraryStructure& structure, const QString& query) {
    QList<ScopeHit> result;
    if (query.isEmpty()) return result;
    const QString folded = support::fold(query);
    for (const auto& node : structure.areas) {
        if (support::fold(node.area.name).contains(folded)) result.append({node.area.id, node.area.name, true});
        for (const auto& entry : node.projects)
            if (support::fold(entry.project.name).contains(folded))
                result.append({entry.project.id, node.area.name + QStringLiteral(" \u203A ") + entry.project.name,
                               false});
    }
    return result;
}

QString meetingsText(qint64 count) {
    if (count == 1) return rulesText("1 Meeting");
    return rulesText("%1 Meetings").arg(count);
}

// For 3 meetings and 1 project the source texts give "1 Projekt wird mitgelöscht. 3 Meetings
// bleiben erhalten, nur ohne Bereich und Projekt."
QString deleteAreaMessage(qint64 meetings, qint64 projects) {
    const QString first = projects == 1 ? rulesText("1 Projekt wird mitgelöscht.")
                                        : rulesText("%1 Projekte werden mitgelöscht.").arg(projects);
    return first + QLatin1Char(' ') + meetingsText(meetings) +
           rulesText(" bleiben erhalten, nur ohne Bereich und Projekt.");
}

QString deleteProjectMessage(qint64 meetings) {
    return meetingsText(meetings) + rulesText(" bleiben erhalten und liegen danach direkt im Bereich.");
}

QString deleteTagMessage(qint64 meetings) {
    return meetingsText(meetings) + rulesText(" bleiben erhalten, sie verlieren nur diesen Tag.");
}

QString overdueTip(int count) {
    if (count == 0) return rulesText("Aufgaben");
    return rulesText("%1 deiner Aufgaben überfällig").arg(count);
}

} // namespace app::sidebarrules
