/*
 * Runs the database's read calls one after another and writes each result under its own heading.
 * The record writers share describe(), which prints a record as name=value columns, and
 * valueText(), which prints one stored value. Lists are written in the order the read returned
 * them, so a changed sort shows up as a difference, while results without an order of their own
 * are sorted first. vary() edits the database itself, so it has to run before dump() for its cases
 * to appear.
 */
#pragma once

// Writes every read model the views use (meeting list, people, tasks, history, search, documents)
// as plain text, so a run before and after a change to those reads can be compared with diff.
// Used by library_bench --dump=FILE [--vary].

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/History.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "Storage/People/PeopleList.h"
#include "Storage/People/TaskList.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>

namespace readmodeldump {

// The form shows the stored type: a missing value is NULL without quotes, while the text NULL is
// written as "NULL", and the integer 5 differs from the text "5". Doubles get 17 significant
// digits, enough to tell any two apart, so 0.1 is written as 0.10000000000000001. Line breaks in
// text become \n to keep a record on one line, and bytes are written as hex.
inline QString valueText(const sql::Value& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("NULL");
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(v, 'g', 17);
            else if constexpr (std::is_same_v<T, QString>)
                return QLatin1Char('"') + QString(v).replace(QLatin1Char('\n'), QLatin1String("\\n")) +
                       QLatin1Char('"');
            else
                return QString::fromLatin1(v.toHex());
        },
        value);
}

// R::columns hands the lambda the name and field of a column, and the codec encodes the field as
// it would be stored, so the text shows database values and not C++ ones. A title of Bench becomes
// title="Bench". A column added to R::columns appears here without a change to this function.
template <class R> QString describe(const R& record) {
    QStringList parts;
    R::columns(record, [&parts]<class T>(const char* name, const T& field) {
        parts << QLatin1String(name) + QLatin1Char('=') + valueText(sql::Codec<T>::encode(field));
    });
    return parts.join(QLatin1Char('|'));
}

// The quotes keep a project that is really called none apart from a missing one.
inline QString optionalText(const std::optional<QString>& text) {
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("none");
}

inline void writeItems(QTextStream& out, const QList<storage::MeetingListItem>& items) {
    // The count comes first, so a lost or extra item is visible before the items are compared.
    out << "  items " << items.size() << '\n';
    for (const storage::MeetingListItem& item : items) {
        out << "  " << describe(item.meeting.get()) << "\n    project " << optionalText(item.projectName)
            << " area " << optionalText(item.areaName) << "\n    tags";
        for (const storage::Tag& tag : item.tags)
            out << ' ' << describe(tag);
        QStringList participants;
        for (const QUuid& id : item.participantIDs)
            participants << id.toString(QUuid::WithoutBraces);
        // Sorted as text because only the set of participants matters here; the tags above keep
        // the order the read gave them.
        participants.sort();
        out << "\n    participants " << participants.join(QLatin1Char(',')) << '\n';
    }
}

inline void writeDocument(QTextStream& out, const std::optional<storage::MeetingDocument>& document) {
    // The dump asks for one id that belongs to no meeting, and this is the branch it is meant to
    // reach.
    if (!document) {
        out << "  none\n";
        return;
    }
    out << "  " << describe(document->meeting) << '\n';
    out << "  area " << (document->area ? describe(*document->area) : QStringLiteral("none")) << '\n';
    out << "  project " << (document->project ? describe(*document->project) : QStringLiteral("none"))
        << '\n';
    for (const storage::Tag& tag : document->tags)
        out << "  tag " << describe(tag) << '\n';
    for (const storage::Contact& contact : document->participants)
        out << "  participant " << describe(contact) << '\n';
    for (const storage::AudioTrackRecord& track : document->tracks)
        out << "  track " << describe(track) << '\n';
    for (const storage::Attachment& attachment : document->attachments)
        out << "  attachment " << describe(attachment) << '\n';
    for (const storage::Invitee& invitee : document->invitees)
        out << "  invitee " << describe(invitee) << '\n';
    // Each line holds the stored segment and then the speaker fields that the read worked out for
    // it, so a change in how speakers are resolved shows even when the segments are equal.
    out << "  lines " << document->lines.size() << '\n';
    for (const storage::MeetingDocument::Line& line : document->lines)
        out << "  " << describe(line.segment) << " | " << line.speakerName << " | " << line.isSelf << " | "
            << line.displayName << '\n';
}

// Edge cases the generated library lacks: trash, equal starts, done and due tasks, mentions,
// tags and names that differ under folding, unknown and unassigned speakers, markers.
inline void vary(storage::AppDatabase& db, const QUuid& longMeeting) {
    // Rows are chosen by remainders of their rowid, so the same library has the same rows changed
    // each time.
    db.writer().write([&](sql::Connection& c) {
        // Meetings 3, 23 and 43 go to the trash, and meeting 97 takes the start of meeting 96,
        // which leaves their order to the tie-break. Due months are 1 + rowid % 9, a single digit
        // as the text '2026-0' needs: task 12 is due on 2026-04-01. Speaker 13 becomes both
        // unknown and unassigned, since 13 % 13 is 0 and 13 % 4 is 1. OR IGNORE passes over a
        // participant that would break a uniqueness rule. The gap update comes after the new
        // starts, which decide the latest three meetings.
        c.executeScript(QStringLiteral(
            "UPDATE meeting SET deletedAt = '2026-01-01 00:00:00.000' WHERE rowid % 20 = 3;"
            "UPDATE meeting SET startedAt = (SELECT startedAt FROM meeting m2 WHERE m2.rowid = meeting.rowid "
            "- 1)"
            "  WHERE rowid % 97 = 0;"
            "UPDATE actionItem SET done = 1 WHERE rowid % 5 = 0;"
            "UPDATE actionItem SET dueDate = '2026-0' || (1 + rowid % 9) || '-01 00:00:00.000' WHERE rowid % "
            "3 = 0;"
            "UPDATE actionItem SET assigneeContactId = (SELECT id FROM contact WHERE contact.rowid = 1 + "
            "  actionItem.rowid % 61) WHERE rowid % 4 = 0;"
            "INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength) "
            "  SELECT randomblob(16), m.id, (SELECT id FROM contact WHERE contact.rowid = 1 + m.rowid % 60), "
            "  'notes', 0, 3 FROM meeting m WHERE m.rowid % 7 = 0;"
            "INSERT OR IGNORE INTO participant (meetingId, contactId, source) "
            "  SELECT m.id, (SELECT id FROM contact WHERE contact.rowid = 1 + (m.rowid * 7) % 60), 'manual' "
            "  FROM meeting m WHERE m.rowid % 11 = 0;"
            "UPDATE speaker SET isUnknown = 1 WHERE rowid % 13 = 0;"
            "UPDATE speaker SET contactId = NULL WHERE rowid % 4 = 1;"
            "UPDATE segment SET provider = 'gap' WHERE rowid % 101 = 0 AND meetingId IN "
            "  (SELECT id FROM meeting ORDER BY startedAt DESC LIMIT 3);"));
        // The names differ in case, accent and encoding: one begins with e and a combining accent,
        // another with the single character é. Compared by code unit, the first sorts before Zebra
        // and the second after it, so the dump shows which comparison the reads use. The emoji
        // takes two UTF-16 units, and U+FF21 is a full-width A.
        const QStringList tagNames = {QStringLiteral("Ärger"),
                                      QStringLiteral("beta"),
                                      QStringLiteral("Alpha"),
                                      QStringLiteral("e\u0301cole"),
                                      QStringLiteral("\u00e9tude"),
                                      QStringLiteral("Zebra"),
                                      QStringLiteral("\U0001F600 Lachen"),
                                      QStringLiteral("\uFF21voll")};
        // Anna occurs twice and anna differs from it only in case, so the order among equal names
        // becomes visible.
        const QStringList names = {QStringLiteral("Ärger Anna"),   QStringLiteral("anna"),
                                   QStringLiteral("Anna"),         QStringLiteral("e\u0301mile"),
                                   QStringLiteral("\u00e9mile b"), QStringLiteral("\U0001F600 Smiley"),
                                   QStringLiteral("\uFF21 Voll"),  QStringLiteral("Anna")};
        // SQLite numbers rowids from 1 by default, so index 0 names tag 1 and the eight names go
        // to tags 1 to 8. An update whose rowid does not exist changes nothing.
        for (qsizetype i = 0; i < tagNames.size(); ++i)
            c.execute(QStringLiteral("UPDATE tag SET name = ? WHERE rowid = ?"),
                      sql::args(tagNames[i], i + 1));
        // The eight names go to contacts 10 to 17; the two equal ones land on 12 and 17.
        for (qsizetype i = 0; i < names.size(); ++i)
            c.execute(QStringLiteral("UPDATE contact SET name = ? WHERE rowid = ?"),
                      sql::args(names[i], i + 10));
        // People without any meeting, with equal names.
        for (int i = 0; i < 3; ++i)
            c.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (randomblob(16), ?, "
                                     "'2020-01-01 00:00:00.000')"),
                      sql::args(i == 2 ? QStringLiteral("Zora") : QStringLiteral("anna")));
        // B is inserted before A, so sorting by name and keeping the insertion order give
        // different results.
        c.execute(QStringLiteral("INSERT INTO invitee (meetingId, name) VALUES (?, 'B'), (?, 'A')"),
                  sql::args(longMeeting, longMeeting));
    });
}

inline void dump(storage::AppDatabase& db, const QString& path, const QUuid& longMeeting,
                 const QUuid& areaId) {
    QFile file(path);
    // Truncate drops an earlier dump of the same name, so no old lines remain behind a shorter new
    // one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write dump");
    // Declared after the file and therefore destroyed before it, so the buffered text is flushed
    // while the file is still open.
    QTextStream out(&file);

    out << "meetingList\n";
    // Kept beyond this section because the documents at the end are picked from it.
    const QList<storage::MeetingListItem> list = db.meetingList();
    writeItems(out, list);

    out << "peopleList\n";
    for (const storage::PersonListItem& item : db.peopleList())
        out << "  " << describe(item.contact) << " meetings " << item.meetingCount << " open "
            << item.openTaskCount << " last "
            << (item.lastMeetingAt ? item.lastMeetingAt->toString(Qt::ISODateWithMs) : QStringLiteral("none"))
            << '\n';

    out << "allTasks\n";
    for (const storage::TaskListItem& item : db.allTasks())
        out << "  " << describe(*item.task) << "\n    " << describe(*item.meeting) << "\n    "
            << (item.assignee ? describe(*item.assignee) : QStringLiteral("none")) << '\n';

    // Besides whole words there are beginnings of words, several words at once, blank text, an
    // umlaut and a quote that is never closed, so the dump also shows how unusual input is turned
    // into a search.
    const QStringList searches = {QStringLiteral("Kaltenbrunner"), QStringLiteral("Lieferung Rabat"),
                                  QStringLiteral("Bud"),           QStringLiteral("und"),
                                  QStringLiteral("kund zeit"),     QStringLiteral("Zusammenfassung"),
                                  QStringLiteral("xyzzy"),         QStringLiteral("  "),
                                  QStringLiteral("Ärger"),         QStringLiteral("\"Budget")};
    for (const QString& text : searches) {
        out << "searchMeetings " << text << '\n';
        // Written unsorted, since the order of the hits is part of the result.
        for (const QUuid& id : db.searchMeetings(text))
            out << "  " << id.toString(QUuid::WithoutBraces) << '\n';
        out << "searchSnippets " << text << '\n';
        const QHash<QUuid, QString> snippets = db.searchSnippets(text);
        QStringList lines;
        for (auto it = snippets.cbegin(); it != snippets.cend(); ++it)
            lines << it.key().toString(QUuid::WithoutBraces) + QLatin1Char(' ') + it.value();
        // A QHash has no fixed order and may be walked differently in the next run, so without
        // sorting two equal results could differ in the dump.
        lines.sort();
        for (const QString& line : lines)
            out << "  " << line << '\n';
        // The history page's way: the snippets of each page of 100 as it is loaded, together.
        out << "pageSnippets " << text << '\n';
        storage::HistoryQuery query;
        query.search = text;
        QHash<QUuid, QString> paged;
        // The step has to equal the page size passed to history(), or pages would overlap or leave
        // gaps. With 250 hits the pages hold 100, 100 and 50 items, and the empty page at offset
        // 300 ends the loop.
        for (qint64 offset = 0;; offset += 100) {
            QList<QUuid> ids;
            for (const storage::MeetingListItem& item : db.history(query, 100, offset))
                ids.append(item.meeting->id);
            if (ids.isEmpty()) break;
            // Snippets are requested for this page's meetings only and merged by id, so a meeting
            // seen on two pages is written once. The block can be compared with the searchSnippets
            // block of the same text above.
            paged.insert(db.searchSnippets(text, ids));
        }
        lines.clear();
        for (auto it = paged.cbegin(); it != paged.cend(); ++it)
            lines << it.key().toString(QUuid::WithoutBraces) + QLatin1Char(' ') + it.value();
        lines.sort();
        for (const QString& line : lines)
            out << "  " << line << '\n';
    }
    out << "searchMeetings anyOf\n";
    for (const QUuid& id :
         db.searchMeetings(QStringList{QStringLiteral("Budget"), QStringLiteral("Kalten")}, 30))
        out << "  " << id.toString(QUuid::WithoutBraces) << '\n';

    std::optional<QUuid> projectId, tagId;
    // Ordering by rowid picks the same project and tag each time the same database is dumped.
    db.writer().read([&](sql::Connection& c) {
        projectId = c.fetchValue<QUuid>(QStringLiteral("SELECT id FROM project ORDER BY rowid LIMIT 1"));
        tagId = c.fetchValue<QUuid>(QStringLiteral("SELECT id FROM tag ORDER BY rowid LIMIT 1"));
    });
    struct Case {
        const char* name;
        storage::HistoryQuery query;
        qint64 limit, offset;
    };
    // The bounds are given in UTC, so the machine's own time zone does not move them.
    const QDateTime from(QDate(2022, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2022, 9, 1), QTime(0, 0), Qt::UTC);
    // The last two numbers are limit and offset: page 3 of the area search skips 100 items, two
    // pages of 50. A limit of 20'000 returns everything only while no more meetings than that
    // match; a larger library needs a higher one. Some searches carry spaces, a tab or a line
    // break around the word, to show how these are treated.
    const QList<Case> cases = {
        {"first page", {}, 50, 0},
        {"deep page", {}, 50, 9'000},
        {"all", {}, 20'000, 0},
        {"area search", {.areaId = areaId, .search = QStringLiteral("Budget")}, 50, 0},
        {"area search all", {.areaId = areaId, .search = QStringLiteral("Budget")}, 20'000, 0},
        {"area search page 3", {.areaId = areaId, .search = QStringLiteral(" \tBud ")}, 50, 100},
        {"project", {.projectId = projectId}, 100, 0},
        {"tag period", {.from = from, .to = to, .tagId = tagId}, 1000, 0},
        {"assigned", {.speakersAssigned = true}, 100, 30},
        {"not assigned", {.speakersAssigned = false}, 100, 30},
        {"search none", {.search = QStringLiteral("xyzzy")}, 50, 0},
        {"search rare", {.search = QStringLiteral("Kaltenbrunner")}, 50, 0},
        {"search line break", {.search = QStringLiteral("\nBudget")}, 50, 0},
    };
    for (const Case& c : cases) {
        // The count takes the query without limit or offset, so it can be larger than the number
        // of items written below it.
        out << "history " << c.name << " count " << db.historyCount(c.query) << '\n';
        writeItems(out, db.history(c.query, c.limit, c.offset));
    }
    out << "historyMonths\n";
    // The fixed zone keeps the month borders the same on every machine. A meeting at 23:30 UTC on
    // 31 January starts at 00:30 on 1 February in Berlin.
    for (const storage::HistoryMonth& month :
         db.historyMonths(QCalendar(), QTimeZone(QByteArrayLiteral("Europe/Berlin"))))
        out << "  " << month.year << '-' << month.month << ' ' << month.count << '\n';

    // A version 5 UUID is computed from its namespace and name, so the missing document has the
    // same id in each run and its heading does not differ between dumps.
    QList<QUuid> documents = {longMeeting, QUuid::createUuidV5(QUuid(), QStringLiteral("missing"))};
    // Takes a sample instead of every document: a list of 2,000 meetings gives the indices 0, 997
    // and 1994, and an empty list adds none. The picks follow the list's order, so a changed sort
    // there can also change which documents are written.
    for (qsizetype i = 0; i < list.size(); i += 997)
        documents << list[i].meeting->id;
    for (const QUuid& id : documents) {
        out << "document " << id.toString(QUuid::WithoutBraces) << '\n';
        writeDocument(out, db.meetingDocument(id));
    }
}

} // namespace readmodeldump
