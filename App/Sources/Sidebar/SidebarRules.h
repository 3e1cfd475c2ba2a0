#pragma once

#include "Storage/Library/Library.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "Storage/People/PeopleList.h"
#include "Storage/People/TaskList.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace app::sidebarrules {

struct PinnedProject {
    storage::Project project;
    storage::Area area;
};

// An area or project found by the search: the title is "Area › Project" for a project.
struct ScopeHit {
    QUuid id;
    QString title;
    bool isArea = false;
    bool operator==(const ScopeHit&) const = default;
};

// The tags of one meeting: most used first (the larger count when the structure lists a tag twice,
// 0 when it does not list it), ties by the name's NFC code points, then the given order.
QList<storage::Tag> sortedTags(const QList<storage::Tag>& tags, const storage::LibraryStructure& structure);
// The same with the counts taken once from the structure (tagMeetingCounts), for many meetings.
QList<storage::Tag> sortedTagsByCounts(const QList<storage::Tag>& tags, const QHash<QUuid, qint64>& counts);
QHash<QUuid, qint64> tagMeetingCounts(const storage::LibraryStructure& structure);
// Pinned projects with their areas, pinned longest ago first; ties keep area and project order.
QList<PinnedProject> pinnedProjects(const storage::LibraryStructure& structure);
// Pinned meetings, pinned longest ago first; ties keep the list's order.
QList<storage::MeetingListItem> pinnedMeetings(const QList<storage::MeetingListItem>& items);
// Open tasks of `self` (unassigned ones when there is no own contact) due before `today`.
int overdueCount(const QList<storage::TaskListItem>& tasks, const std::optional<QUuid>& self, const QDate& today);
std::optional<QUuid> selfContactId(const QList<storage::PersonListItem>& people);
// A title trimmed of white space and line breaks; "Meeting" when nothing is left.
QString rowTitle(const QString& title);
// The search text trimmed of spaces and tabs only: a lone line break is a search.
QString query(const QString& searchText);
// Substring search ignoring case and diacritics.
bool matches(const QString& candidate, const QString& query);
// People whose name, an alias or the company match, in the list's order.
QList<storage::PersonListItem> matchingPeople(const QList<storage::PersonListItem>& people, const QString& query);
// matchingPeople with the folded texts kept between queries: a keystroke folds only the query, and
// the texts are folded again only when another list is given. With a `limit`, only the first that
// many.
class PeopleMatcher {
public:
    // The people's texts folded for searching; made on any thread.
    struct Folded {
        QList<storage::PersonListItem> people;
        QList<QStringList> texts; // per person its folded name, aliases and company, the empty ones left out
        // The same texts in one string, each followed by a NUL, and where each person's texts
        // begin: one search through it instead of one per text.
        QString haystack;
        QList<qsizetype> starts;
    };
    static Folded fold(const QList<storage::PersonListItem>& people);

    QList<storage::PersonListItem> matching(const QList<storage::PersonListItem>& people, const QString& query,
                                            qsizetype limit = -1);
    // Takes texts folded ahead; they serve as long as `people` is the list they were made of.
    void adopt(Folded folded) { folded_ = std::move(folded); }
    bool isFoldedFor(const QList<storage::PersonListItem>& people) const {
        return folded_.people.isSharedWith(people) && folded_.people.size() == people.size();
    }

private:
    Folded folded_;
};
QList<ScopeHit> matchingScopes(const storage::LibraryStructure& structure, const QString& query);

// "1 Meeting", else "<n> Meetings".
QString meetingsText(qint64 count);
QString deleteAreaMessage(qint64 meetings, qint64 projects);
QString deleteProjectMessage(qint64 meetings);
QString deleteTagMessage(qint64 meetings);
QString overdueTip(int count);

} // namespace app::sidebarrules
