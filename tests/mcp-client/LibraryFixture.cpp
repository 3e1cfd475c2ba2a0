/*
 * Fills a library with a small, fixed set of meetings and everything attached to them, so that
 * tests can expect exact results. Ids come from small numbers and times are constants in 2026, so
 * each fill gives the same rows. fill settles all the ids first, inserts the rows in a single
 * write with referenced rows ahead of those that name them, and returns the ids. manifest turns
 * part of them into text for a reader outside C++, and now is the fixed present that the dates are
 * laid out around.
 */
#include "LibraryFixture.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

namespace mcpfixture {

namespace {

using namespace storage;

// Pads the number with zeros to the twelve digits of the last group: id(31) ends in 000000000031.
// The letters in the prefix make upper-case and lower-case spellings of an id differ.
QUuid id(int n) {
    return QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Fixed to UTC, so the stored moments do not depend on the time zone of the machine.
QDateTime utc(int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::UTC);
}

// QUuid writes lower case, hence the conversion.
QString text(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Counted back from here, customerMeeting began a little over 5 days ago, untitled just under 10,
// planning a little over 18 and trashed a little over 47. Moving this date or a start time changes
// which meetings a day filter finds.
QDateTime now() {
    return utc(3, 20, 12, 0);
}

// Covers contacts, templates and meetings; area, project and tag ids are not among the keys. A
// reader looks the ids up by these names, so a renamed key has to change there too.
QJsonObject Library::manifest() const {
    return QJsonObject{
        {QStringLiteral("self"), text(self)},
        {QStringLiteral("friedrich"), text(friedrich)},
        {QStringLiteral("anna"), text(anna)},
        {QStringLiteral("zoe"), text(zoe)},
        {QStringLiteral("standard"), text(standard)},
        {QStringLiteral("customer"), text(customer)},
        {QStringLiteral("planning"), text(planning)},
        {QStringLiteral("untitled"), text(untitled)},
        {QStringLiteral("customerMeeting"), text(customerMeeting)},
        {QStringLiteral("trashed"), text(trashed)},
    };
}

// Numbers are grouped by kind: contacts from 1, areas and project from 10, tags from 20, templates
// from 30, meetings from 100, speakers from 200, segments from 300, tasks from 400, decisions from
// 500. A new row needs a free number, and a second fill of the same library would repeat them all.
Library fill(AppDatabase& database) {
    Library l{.self = id(1),
              .friedrich = id(2),
              .anna = id(3),
              .zoe = id(4),
              .customers = id(10),
              .internal = id(11),
              .fair = id(12),
              .office = id(20),
              .offices = id(21),
              .standard = id(30),
              .customer = id(31),
              .planning = id(100),
              .untitled = id(101),
              .customerMeeting = id(102),
              .trashed = id(103)};
    const QDateTime created = utc(1, 1, 0, 0);
    database.writer().write([&](sql::Connection& db) {
        sql::insert(db, Contact{.id = l.self,
                                .name = QStringLiteral("Marta Schulz"),
                                .isSelf = true,
                                .createdAt = created});
        sql::insert(
            db, Contact{.id = l.friedrich, .name = QStringLiteral("Friedrich Lang"), .createdAt = created});
        sql::insert(db, Contact{.id = l.anna,
                                .name = QStringLiteral("Anna Berger"),
                                .aliases = {QStringLiteral("Anni")},
                                .email = QStringLiteral("anna@example.org"),
                                .company = QStringLiteral("Berger GmbH"),
                                .role = QStringLiteral("Einkauf"),
                                .createdAt = created});
        sql::insert(db, Contact{.id = l.zoe, .name = QStringLiteral("Zoe Ohnetermin"), .createdAt = created});

        // The parameter hides the function id() inside this lambda. Fields not set here keep the
        // defaults of the record.
        const auto area = [&](const QUuid& id, const char* name, qint64 sortIndex) {
            Area a{};
            a.id = id;
            a.name = QString::fromUtf8(name);
            a.sortIndex = sortIndex;
            sql::insert(db, a);
        };
        area(l.customers, "Kunden", 0);
        area(l.internal, "Intern", 1);
        Project project{};
        project.id = l.fair;
        project.areaId = l.customers;
        project.name = QStringLiteral("Messe 2026");
        sql::insert(db, project);
        // One name is the beginning of the other, so a tag filter that matches by prefix finds
        // both and an exact one does not. std::pair stores the literals as pointers, which gives
        // both pairs one type despite their different lengths.
        for (const auto& [id, name] : {std::pair{l.office, "Büro"}, std::pair{l.offices, "Büros"}}) {
            Tag tag{};
            tag.id = id;
            tag.name = QString::fromUtf8(name);
            sql::insert(db, tag);
        }
        for (const auto& [id, name] : {std::pair{l.standard, "Standard"}, std::pair{l.customer, "Kunde"}}) {
            Template summaryTemplate{};
            summaryTemplate.id = id;
            summaryTemplate.name = QString::fromUtf8(name);
            sql::insert(db, summaryTemplate);
        }

        const auto meeting = [&](Meeting m) {
            sql::insert(db, m);
            return m.id;
        };
        // Runs from 08:15:00 to 09:14:59, one second short of an hour, so cutting to minutes gives
        // 59 and rounding gives 60. The white space around the title shows whether it is trimmed.
        meeting(Meeting{.id = l.planning,
                        .title = QStringLiteral("  Projektplanung Q2\n"),
                        .startedAt = utc(3, 2, 8, 15),
                        .endedAt = utc(3, 2, 9, 14, 59),
                        .status = Meeting::Status::finished,
                        .projectId = l.fair,
                        .areaId = l.customers,
                        .notes = QStringLiteral("Ablage unter /srv/daten/q2\nzweite Zeile"),
                        .summaryMarkdown = QStringLiteral("## Zusammenfassung\nBudget für die Messe steht."),
                        .templateId = l.standard});
        // Still recording, so it has no end and no duration can be calculated. The title is not
        // empty but becomes so once trimmed.
        meeting(Meeting{.id = l.untitled,
                        .title = QStringLiteral(" \t "),
                        .startedAt = utc(3, 10, 14, 0),
                        .status = Meeting::Status::recording,
                        .areaId = l.internal,
                        .templateId = l.customer});
        // Lasts 59 seconds, which is zero full minutes. It names a project but no area; the area
        // "Kunden" can be reached only through the project.
        meeting(Meeting{.id = l.customerMeeting,
                        .title = QStringLiteral("Kundentermin Berger"),
                        .startedAt = utc(3, 15, 10, 0),
                        .endedAt = utc(3, 15, 10, 0, 59),
                        .status = Meeting::Status::finished,
                        .projectId = l.fair,
                        .summaryMarkdown = QString(),
                        .templateId = l.customer});
        // deletedAt is what puts it in the trash. Its notes share the word "Kaltenbrunner" with a
        // transcript line of planning, so a search for it shows whether deleted meetings are left
        // out.
        meeting(Meeting{.id = l.trashed,
                        .title = QStringLiteral("Alte Besprechung"),
                        .startedAt = utc(2, 1, 9, 0),
                        .endedAt = utc(2, 1, 10, 0),
                        .status = Meeting::Status::finished,
                        .notes = QStringLiteral("Kaltenbrunner Vertrag"),
                        .templateId = l.standard,
                        .deletedAt = utc(3, 1, 0, 0)});

        sql::insert(db, MeetingTag{.meetingId = l.planning, .tagId = l.office});
        sql::insert(db, MeetingTag{.meetingId = l.untitled, .tagId = l.offices});
        sql::insert(db, MeetingTag{.meetingId = l.trashed, .tagId = l.office});
        // Participants and speakers differ on purpose of the data: Anna speaks in planning below
        // but is listed only for customerMeeting, while Friedrich is listed for planning and never
        // speaks.
        sql::insert(db, Participant{.meetingId = l.planning, .contactId = l.friedrich});
        sql::insert(db, Participant{.meetingId = l.customerMeeting, .contactId = l.anna});
        sql::insert(db, Participant{.meetingId = l.trashed, .contactId = l.friedrich});

        const Speaker me{
            .id = id(200), .meetingId = l.planning, .trackKind = QStringLiteral("mic"), .contactId = l.self};
        const Speaker other{.id = id(201),
                            .meetingId = l.planning,
                            .trackKind = QStringLiteral("system"),
                            .label = QStringLiteral("1"),
                            .contactId = l.anna};
        // Has neither contact nor label, so nothing in the row names this voice.
        const Speaker old{.id = id(202), .meetingId = l.trashed, .trackKind = QStringLiteral("mic")};
        for (const Speaker& s : {me, other, old})
            sql::insert(db, s);
        // Takes meeting and track from the speaker, so the three cannot disagree. Each segment
        // lasts 900 ms.
        const auto segment = [&](int n, const Speaker& s, qint64 startMs, const QString& text,
                                 bool echo = false) {
            sql::insert(db, Segment{.id = id(n),
                                    .meetingId = s.meetingId,
                                    .trackKind = s.trackKind,
                                    .speakerId = s.id,
                                    .startMs = startMs,
                                    .endMs = startMs + 900,
                                    .text = text,
                                    .isEcho = echo});
        };
        segment(300, me, 999, QStringLiteral("Guten Morgen, wir besprechen den Entwurf für Kaltenbrunner."));
        segment(301, other, 62'000, QStringLiteral("Das Echo hier zählt nicht."), true);
        // 3,723,000 ms is 1 h 2 min 3 s, so a time stamp needs an hours place here, while 999 ms
        // above is still second 0 when cut to full seconds.
        segment(302, other, 3'723'000,
                QStringLiteral("Die Datei liegt unter /home/anna/plan.txt\nund die Folien daneben."));
        segment(303, old, 1000, QStringLiteral("Altes Kaltenbrunner Thema."));

        const auto task = [&](int n, const QUuid& meetingId, std::optional<QUuid> assignee, const char* text,
                              std::optional<QDateTime> due, bool done) {
            ActionItem item{};
            item.id = id(n);
            item.meetingId = meetingId;
            item.assigneeContactId = assignee;
            item.text = QString::fromUtf8(text);
            item.dueDate = due;
            item.done = done;
            item.source = ActionItem::Source::manual;
            sql::insert(db, item);
        };
        // The open tasks with a date fall due after now(): 25 March and 1 April against 20 March.
        // The finished one has no date.
        task(400, l.planning, l.self, "Angebot schicken", utc(3, 25, 0, 0), false);
        task(401, l.planning, l.friedrich, "Folien prüfen", std::nullopt, true);
        task(402, l.customerMeeting, l.anna, "Muster versenden", utc(4, 1, 0, 0), false);
        task(403, l.untitled, std::nullopt, "Raum buchen", std::nullopt, false);
        // Open and assigned to the user, but its meeting is deleted. The task itself carries no
        // mark of that, so a query has to look at the meeting.
        task(404, l.trashed, l.self, "Im Papierkorb", std::nullopt, false);
        // Unlike tasks, decisions go to planning without a choice; by may be empty, as in the
        // second one.
        const auto decision = [&](int n, std::optional<QUuid> by, const char* text) {
            Decision d{};
            d.id = id(n);
            d.meetingId = l.planning;
            d.contactId = by;
            d.text = QString::fromUtf8(text);
            sql::insert(db, d);
        };
        decision(500, l.anna, "Budget freigegeben");
        decision(501, std::nullopt, "Termin verschoben");
    });
    return l;
}

} // namespace mcpfixture
