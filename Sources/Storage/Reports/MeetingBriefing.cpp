/*
 * Prepares a briefing for a set of invitees: it matches them to stored contacts, then gathers past
 * meetings, open tasks and decisions from those contacts' histories. Matching goes by e-mail
 * address first and by name or alias second, and never yields the user's own contact. The user's
 * own tasks join in a later pass, limited to meetings the invitees' histories brought in. Sorting
 * and cutting come last, once everything is collected.
 */
#include "Storage/Reports/MeetingBriefing.h"

#include "Storage/Database/AppDatabase.h"
#include "Storage/Reports/MeetingExport.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace storage {

namespace {

// Line breaks are not included; a no-break space is, as its category is Separator_Space.
bool isHorizontalSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Lower-cased and composed, so canonically equivalent spellings compare equal.
QString key(const QString& text) {
    return text.toLower().normalized(QString::NormalizationForm_C);
}

// Trims before folding, so "\tANNA " becomes "anna".
QString nameKey(const QString& name) {
    qsizetype start = 0, end = name.size();
    while (start < end && isHorizontalSpace(name[start]))
        ++start;
    while (end > start && isHorizontalSpace(name[end - 1]))
        --end;
    return key(name.mid(start, end - start));
}

// Expects `address` already passed through key(). The result points into `contacts` and is valid
// only as long as that list is unchanged.
const Contact* byAddress(const QString& address, const QList<Contact>& contacts) {
    for (const Contact& contact : contacts)
        if (!contact.isSelf && contact.email && key(*contact.email) == address) return &contact;
    return nullptr;
}

// List order decides: an alias of an earlier contact wins over the proper name of a later one.
// `name` must come from nameKey().
const Contact* byName(const QString& name, const QList<Contact>& contacts) {
    for (const Contact& contact : contacts) {
        if (contact.isSelf) continue;
        if (key(contact.name) == name) return &contact;
        for (const QString& alias : contact.aliases)
            if (key(alias) == name) return &contact;
    }
    return nullptr;
}

bool containsTask(const QList<MeetingBriefing::OpenTask>& tasks, const QUuid& id) {
    return std::any_of(tasks.begin(), tasks.end(), [&](const auto& open) { return open.task.id == id; });
}

} // namespace

QList<Contact> MeetingBriefing::contacts(const QList<Invitee>& invitees, const QList<Contact>& contacts) {
    QList<Contact> result;
    for (const Invitee& invitee : invitees) {
        const Contact* found = invitee.email ? byAddress(key(*invitee.email), contacts) : nullptr;
        // Also reached when an address is given but no contact has it.
        if (!found) found = byName(nameKey(invitee.name), contacts);
        // Two invitees can resolve to the same contact, for example one by address and one by
        // alias; the contact is kept once, at its first position.
        if (found &&
            std::none_of(result.begin(), result.end(), [&](const Contact& c) { return c.id == found->id; }))
            result.append(*found);
    }
    return result;
}

// Joins the brief lines of the summary into one paragraph without bold markers: "**Budget**
// approved" and "Start in May" give "Budget approved Start in May".
std::optional<QString> MeetingBriefing::brief(const Meeting& meeting) {
    QStringList lines = MeetingExport::sections(meeting.summaryMarkdown.value_or(QString())).brief;
    for (QString& line : lines) {
        line.remove(QStringLiteral("**"));
        line.remove(QStringLiteral("__"));
    }
    const QString joined = lines.join(QLatin1Char(' '));
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

std::optional<MeetingBriefing> AppDatabase::briefing(const QList<MeetingBriefing::Invitee>& invitees,
                                                     int lastMeetings, const QDateTime& now) {
    MeetingBriefing result;
    result.people = MeetingBriefing::contacts(invitees, allContacts());
    if (result.people.isEmpty()) return std::nullopt;
    const std::optional<Contact> self = selfContact();

    QList<Meeting> meetings; // admitted meetings, each once, in the order they were met
    QSet<QUuid> admitted;
    QSet<QUuid> decisionIds;
    for (const Contact& person : std::as_const(result.people)) {
        const std::optional<PersonHistory> history = personHistory(person.id);
        if (!history) continue; // deleted between the reads
        for (const PersonHistory::Entry& entry : history->entries) {
            // Skipping the entry also drops its tasks and decisions. A meeting that starts exactly
            // at `now` still counts.
            if (entry.meeting.startedAt > now || entry.meeting.deletedAt) continue;
            if (!admitted.contains(entry.meeting.id)) {
                admitted.insert(entry.meeting.id);
                meetings.append(entry.meeting);
            }
            // A task already collected keeps the name of the person it was first found under.
            for (const ActionItem& task : entry.tasks)
                if (!task.done && !containsTask(result.openTasks, task.id))
                    result.openTasks.append({task, person.name, entry.meeting});
            for (const Decision& decision : entry.decisions)
                if (!decisionIds.contains(decision.id)) {
                    decisionIds.insert(decision.id);
                    result.agreements.append({decision, entry.meeting});
                }
        }
    }
    // Has to follow the loop above, since `admitted` must be complete. This pass adds tasks only,
    // so a meeting the user had without any of the invitees stays out.
    if (self) {
        if (const std::optional<PersonHistory> history = personHistory(self->id)) {
            for (const PersonHistory::Entry& entry : history->entries) {
                if (!admitted.contains(entry.meeting.id)) continue;
                for (const ActionItem& task : entry.tasks)
                    if (!task.done && !containsTask(result.openTasks, task.id))
                        result.openTasks.append({task, self->name, entry.meeting});
            }
        }
    }

    const auto later = [](const Meeting& a, const Meeting& b) { return a.startedAt > b.startedAt; };
    std::stable_sort(meetings.begin(), meetings.end(), later);
    // A negative count is treated as none rather than as a failure.
    const qsizetype wanted = std::min<qsizetype>(std::max(lastMeetings, 0), meetings.size());
    // Asking for 5 with 3 admitted gives 3, so the index stays in range. The limit applies to this
    // list only; tasks and agreements come from all admitted meetings.
    for (qsizetype i = 0; i < wanted; ++i)
        result.lastMeetings.append({meetings[i], MeetingBriefing::brief(meetings[i])});

    std::stable_sort(result.openTasks.begin(), result.openTasks.end(),
                     [](const MeetingBriefing::OpenTask& a, const MeetingBriefing::OpenTask& b) {
                         // Dated tasks come first, earliest due date on top, then undated ones.
                         // With equal dates, or none on both sides, the task from the older
                         // meeting leads.
                         if (a.task.dueDate != b.task.dueDate) {
                             if (!a.task.dueDate || !b.task.dueDate) return a.task.dueDate.has_value();
                             return *a.task.dueDate < *b.task.dueDate;
                         }
                         return a.meeting.startedAt < b.meeting.startedAt;
                     });
    std::stable_sort(result.agreements.begin(), result.agreements.end(),
                     [&](const MeetingBriefing::Agreement& a, const MeetingBriefing::Agreement& b) {
                         return later(a.meeting, b.meeting);
                     });
    // Cut after sorting, so the six from the most recent meetings remain.
    if (result.agreements.size() > 6) result.agreements.resize(6);
    return result;
}

} // namespace storage
