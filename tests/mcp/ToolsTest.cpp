/*
 * Runs the tools against the fixture library and checks what they list, find and refuse, with and
 * without a scope. Most tests go through call() or list(), so a request passes the server, the
 * tool and the JSON wrapping together; the two argument tests call the readers in Tools directly.
 * Where the fixture has too few rows, a test first inserts its own through the database's writer.
 * Expected results are written out, worked out from the inserted rows, or taken from the meeting
 * document or a second tool.
 */
#include "MCPServer/Tools.h"

#include "McpTestSupport.h"
#include "Sql/Record.h"
#include "Support/SortedJson.h"

using namespace mcptest;
using mcpserver::MCPScope;
using mcpserver::Tools;

namespace {

using ToolsTest = ServerTest;

TEST(ToolArguments, NumbersAreReadLikeThis) {
    // JSON numbers lose their fraction towards zero, so -2.9 gives -2 and not -3. Strings may
    // carry a sign but no space, fraction or exponent. What does not fit into 64 bits is refused
    // rather than clamped, and true is not taken for 1.
    const struct {
        QJsonValue value;
        std::optional<qint64> read;
    } cases[] = {
        {5, 5},
        {2.9, 2},
        {-2.9, -2},
        {0.5, 0},
        {QStringLiteral("5"), 5},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("-7"), -7},
        {QStringLiteral(" 7"), std::nullopt},
        {QStringLiteral("7.0"), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
        {1e30, std::nullopt},
        {true, std::nullopt},
        {QJsonValue::Null, std::nullopt},
        {QJsonArray{1}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tools::integer({{QStringLiteral("n"), c.value}}, QStringLiteral("n")), c.read)
            << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
    // A missing key reads the same as an unusable value, so a tool treats both alike.
    EXPECT_EQ(Tools::integer({}, QStringLiteral("n")), std::nullopt);
}

TEST(ToolArguments, TextsAreTrimmedAndCutToTwoHundredCharacters) {
    const auto read = [](const QJsonValue& v) {
        return Tools::string({{QStringLiteral("t"), v}}, QStringLiteral("t"));
    };
    EXPECT_EQ(read(QStringLiteral(" \n büro\t")), QStringLiteral("büro"));
    // Text that is blank after trimming counts as not given, which is why a lookup with only
    // spaces reports a missing parameter.
    EXPECT_EQ(read(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(read(42), std::nullopt);
    // 201 user-perceived characters of two UTF-16 units each ("e" and a combining accent).
    const QString accented = QStringLiteral("e\u0301").repeated(201);
    // 200 characters of two units each make 400 units. Cutting at 200 units would keep only 100
    // characters.
    EXPECT_EQ(read(accented), accented.left(400));
}

TEST_F(ToolsTest, ListMeetingsLimits) {
    // More meetings than one chunk of list items; the two oldest carry the tag "Büro".
    QList<QUuid> oldest;
    database->writer().write([&](sql::Connection& db) {
        for (int i = 0; i < 605; ++i) {
            // Each meeting starts a day before the previous one, from 40 days back to 644, so a
            // higher i means a later place in the list.
            const storage::Meeting meeting{.id = QUuid::createUuid(),
                                           .title = QStringLiteral("Extra"),
                                           .startedAt = mcpfixture::now().addDays(-40 - i)};
            sql::insert(db, meeting);
            // i = 603 and 604 sit at the very end of the newest-first order, where their tags are
            // found only if the chunks after the first are read too.
            if (i >= 603) {
                sql::insert(db, storage::MeetingTag{.meetingId = meeting.id, .tagId = ids.office});
                oldest.append(meeting.id);
            }
        }
    });
    // The limit defaults to 20, yet matches behind some 600 other meetings are found: it counts
    // the meetings that pass the filter, not those looked at. The order is still newest first, so
    // i = 603 comes before 604.
    EXPECT_EQ(
        pluck(list(QStringLiteral("list_meetings"), {{QStringLiteral("tag"), QStringLiteral("büro")}}), "id"),
        (QStringList{text(ids.planning), text(oldest[0]), text(oldest[1])}));
    // Limits are clamped to 1 to 200, so 0 and -3 give one meeting and 1000 gives 200. A text that
    // is no number falls back to the default of 20, just like no limit at all.
    const struct {
        QJsonValue limit;
        qsizetype listed;
    } cases[] = {
        {QStringLiteral("5"), 5},   {0, 1}, {-3, 1}, {1000, 200}, {QStringLiteral("abc"), 20}, {2.7, 2},
        {QJsonValue::Undefined, 20}};
    for (const auto& c : cases) {
        QJsonObject arguments;
        // Undefined in the table stands for leaving the key out.
        if (!c.limit.isUndefined()) arguments.insert(QStringLiteral("limit"), c.limit);
        EXPECT_EQ(list(QStringLiteral("list_meetings"), arguments).size(), c.listed)
            << QJsonDocument(arguments).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST_F(ToolsTest, ListMeetingsFilters) {
    const QString planning = text(ids.planning), untitled = text(ids.untitled),
                  customer = text(ids.customerMeeting);
    // A tag has to match as a whole, apart from case and Unicode form, so "bür" finds nothing and
    // "büros" is another tag. A project filter also matches part of a name, and the area as well
    // as the project: "MESSE" and "kunden" both find "Kunden › Messe 2026". Days count back from
    // the current time, not from midnight: 18 days reach 2 March 12:00, after the planning
    // meeting's start at 08:15, while 19 days include it. A huge number of days means no limit
    // instead of overflowing.
    const struct {
        QJsonObject arguments;
        QStringList listed;
    } cases[] = {
        {{}, {customer, untitled, planning}},
        {{{QStringLiteral("tag"), QStringLiteral("büro")}}, {planning}},
        {{{QStringLiteral("tag"), QStringLiteral("BÜROS")}}, {untitled}},
        {{{QStringLiteral("tag"), QStringLiteral("bür")}}, {}},
        {{{QStringLiteral("tag"), QStringLiteral("bu\u0308ro")}}, {planning}}, // decomposed "ü"
        {{{QStringLiteral("project"), QStringLiteral("kunden")}}, {customer, planning}},
        {{{QStringLiteral("project"), QStringLiteral("MESSE")}}, {customer, planning}},
        {{{QStringLiteral("project"), QStringLiteral("intern")}}, {untitled}},
        // now is 2026-03-20 12:00 UTC
        {{{QStringLiteral("days"), 10}}, {customer, untitled}},
        {{{QStringLiteral("days"), 18}}, {customer, untitled}},
        {{{QStringLiteral("days"), 19}}, {customer, untitled, planning}},
        {{{QStringLiteral("days"), 0}}, {}},
        {{{QStringLiteral("days"), QStringLiteral("9223372036854775807")}}, {customer, untitled, planning}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pluck(list(QStringLiteral("list_meetings"), c.arguments), "id"), c.listed)
            << QJsonDocument(c.arguments).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(ToolsTest, MeetingHeads) {
    const QJsonArray meetings = list(QStringLiteral("list_meetings"));
    // The elements are indexed next, so a list of the wrong length has to stop the test.
    ASSERT_EQ(meetings.size(), 3);
    // The list is newest first, which fixes these positions.
    const QJsonObject customer = meetings[0].toObject(), untitled = meetings[1].toObject(),
                      planning = meetings[2].toObject();
    EXPECT_EQ(planning[QStringLiteral("title")], QStringLiteral("Projektplanung Q2"));
    EXPECT_EQ(planning[QStringLiteral("started")], QStringLiteral("2026-03-02T08:15:00Z"));
    EXPECT_EQ(planning[QStringLiteral("duration_minutes")], 59); // 59 min 59 s
    EXPECT_EQ(planning[QStringLiteral("project")], QStringLiteral("Kunden › Messe 2026"));
    EXPECT_EQ(planning[QStringLiteral("tags")], QJsonArray{QStringLiteral("Büro")});
    EXPECT_EQ(planning[QStringLiteral("has_summary")], true);
    EXPECT_EQ(planning[QStringLiteral("participants")].toArray().size(), 3);
    EXPECT_EQ(untitled[QStringLiteral("title")], QStringLiteral("Meeting"));
    // In a listed meeting, values that do not exist are left out rather than written as null.
    EXPECT_FALSE(untitled.contains(QStringLiteral("project"))); // an area alone is no project
    EXPECT_FALSE(untitled.contains(QStringLiteral("duration_minutes")));
    EXPECT_EQ(untitled[QStringLiteral("has_summary")], false);
    EXPECT_EQ(customer[QStringLiteral("duration_minutes")], 0); // 59 s
    EXPECT_EQ(customer[QStringLiteral("has_summary")], true);   // empty, but there
    EXPECT_EQ(customer[QStringLiteral("participants")], QJsonArray{QStringLiteral("Anna Berger")});
}

TEST_F(ToolsTest, SearchFindsOutsideTheTrashOnly) {
    EXPECT_EQ(pluck(list(QStringLiteral("search_meetings"),
                         {{QStringLiteral("query"), QStringLiteral("kaltenbrunner")}}),
                    "id"),
              QStringList{text(ids.planning)});
    // A query of punctuation only has nothing to search for and yields an empty list, not an
    // error.
    EXPECT_EQ(list(QStringLiteral("search_meetings"), {{QStringLiteral("query"), QStringLiteral("?! …")}}),
              QJsonArray{});
    // A number is not converted to text, so the query counts as missing.
    EXPECT_EQ(call(QStringLiteral("search_meetings"), {{QStringLiteral("query"), 5}}).error,
              QStringLiteral("Parameter fehlt: query"));
}

TEST_F(ToolsTest, SearchShowsTheFirstFiftyVisibleInTheOrderFound) {
    // More meetings match than are shown, some in the trash, and a scope that shares one in five:
    // what is shown is the newest 50 that are visible, counted from the inserted rows.
    struct Made {
        QUuid id;
        QDateTime startedAt;
        bool trashed;
    };
    QList<Made> made;
    database->writer().write([&](sql::Connection& db) {
        for (int i = 0; i < 400; ++i) {
            // 7919 and 400 share no factor, so the remainders run through 0 to 399 once each and
            // the meetings start at different full hours, 1 to 400 before now. For example, i = 0
            // is 1 hour back and i = 1 is 320. Insertion order therefore differs from the order by
            // time, and no ties arise.
            const Made meeting{QUuid::createUuid(), mcpfixture::now().addSecs(-3600 * ((i * 7919) % 400 + 1)),
                               i % 11 == 3};
            sql::insert(db, storage::Meeting{.id = meeting.id,
                                             .title = QStringLiteral("Runde %1").arg(i),
                                             .startedAt = meeting.startedAt,
                                             .notes = QStringLiteral("Zaunkönig Abstimmung"),
                                             .deletedAt = meeting.trashed ? std::optional(mcpfixture::now())
                                                                          : std::nullopt});
            made.append(meeting);
        }
    });
    // Has to be built before the sort below, since it picks every fifth meeting by insertion
    // order.
    MCPScope everyFifth;
    for (qsizetype i = 0; i < made.size(); i += 5)
        everyFifth.meetingIds.insert(made[i].id);
    std::stable_sort(made.begin(), made.end(),
                     [](const Made& a, const Made& b) { return a.startedAt > b.startedAt; });
    // Works out the result from the inserted rows alone: walks them newest first, skips the trash
    // and what is not shared, and stops adding at 50.
    const auto expected = [&](const std::optional<MCPScope>& scope) {
        QStringList shown;
        for (const Made& meeting : made)
            if (!meeting.trashed && (!scope || scope->meetingIds.contains(meeting.id)) && shown.size() < 50)
                shown.append(text(meeting.id));
        return shown;
    };
    // Of the 80 shared meetings, 7 are in the trash (i = 25, 80, 135 and so on up to 355), which
    // leaves 73. With fewer than 50 the test could not tell a limit applied after the scope from
    // one applied before it.
    ASSERT_EQ(expected(everyFifth).size(), 50); // enough are shared to fill the list
    // "zaun" is only the beginning of "Zaunkönig" in the notes, so the search has to match
    // prefixes. In the scoped round, taking the newest 50 hits first and filtering afterwards
    // would give too short a list.
    for (const std::optional<MCPScope>& scope : {std::optional<MCPScope>(), std::optional(everyFifth)})
        EXPECT_EQ(pluck(list(QStringLiteral("search_meetings"), {{QStringLiteral("query"), QStringLiteral("zaun")}},
                             scope),
                        "id"),
                  expected(scope))
            << (scope ? "scope" : "no scope");
}

TEST_F(ToolsTest, TranscriptTimes) {
    const QJsonObject transcript =
        call(QStringLiteral("get_transcript"), {{QStringLiteral("id"), text(ids.planning)}}).value.toObject();
    // QJsonObject sorts its keys, so this checks which keys are there, not the order the tool
    // wrote them in.
    EXPECT_EQ(transcript.keys(),
              (QStringList{QStringLiteral("id"), QStringLiteral("lines"), QStringLiteral("title")}));
    QStringList times;
    for (const QJsonValue& line : transcript[QStringLiteral("lines")].toArray())
        times.append(line[QStringLiteral("time")].toString());
    // Times are cut to whole seconds, so 999 ms is still 00:00. Minutes run past 59 instead of
    // turning into hours: 3723 s is 62 × 60 + 3.
    EXPECT_EQ(times, (QStringList{QStringLiteral("00:00"),
                                  QStringLiteral("62:03")})); // 999 ms, 3 723 000 ms; no echo
}

TEST_F(ToolsTest, MeetingLookup) {
    // toString() gives lower case, and the expected message below keeps it: an error repeats the
    // id as the caller wrote it, only trimmed.
    const QString missingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // An id is trimmed and read in either case, but braces are refused. Text that is no id gets
    // the same "not found" as an unknown id, while a value that is not a string, is blank or is
    // absent counts as a missing parameter.
    const struct {
        QJsonValue id;
        QString error; // empty: found
    } cases[] = {
        {text(ids.planning), {}},
        {QStringLiteral("  ") + text(ids.planning).toLower() + QStringLiteral("\n"), {}},
        {text(ids.trashed), {}}, // the trash is readable without a scope
        {QStringLiteral("{") + text(ids.planning) + QStringLiteral("}"),
         QStringLiteral("Nicht gefunden: Meeting {") + text(ids.planning) + QStringLiteral("}")},
        {QStringLiteral(" nope "), QStringLiteral("Nicht gefunden: Meeting nope")},
        {missingId, QStringLiteral("Nicht gefunden: Meeting ") + missingId},
        {42, QStringLiteral("Parameter fehlt: id")},
        {QStringLiteral("  "), QStringLiteral("Parameter fehlt: id")},
        {QJsonValue::Undefined, QStringLiteral("Parameter fehlt: id")},
    };
    // Both tools run through the same table, so their lookup rules cannot drift apart unnoticed.
    for (const auto& c : cases)
        for (const char* tool : {"get_meeting", "get_transcript"}) {
            QJsonObject arguments;
            if (!c.id.isUndefined()) arguments.insert(QStringLiteral("id"), c.id);
            EXPECT_EQ(call(QLatin1String(tool), arguments).error, c.error)
                << tool << " " << c.id.toString().toStdString();
        }
}

TEST_F(ToolsTest, GetMeeting) {
    const QJsonObject meeting =
        call(QStringLiteral("get_meeting"), {{QStringLiteral("id"), text(ids.planning)}}).value.toObject();
    EXPECT_EQ(meeting[QStringLiteral("notes")], QStringLiteral("Ablage unter /srv/daten/q2\nzweite Zeile"));
    EXPECT_EQ(meeting[QStringLiteral("project")], QStringLiteral("Kunden › Messe 2026"));
    // A due day is written as a plain date without a time.
    EXPECT_EQ(meeting[QStringLiteral("tasks")][0][QStringLiteral("due")], QStringLiteral("2026-03-25"));
    // A single meeting writes null for a value that does not exist. The comparison also proves
    // that the key is there, since a missing key would read as Undefined, which does not equal
    // Null.
    EXPECT_EQ(meeting[QStringLiteral("tasks")][1][QStringLiteral("due")], QJsonValue::Null);
    EXPECT_EQ(meeting[QStringLiteral("decisions")][1][QStringLiteral("by")], QJsonValue::Null);
    const QJsonObject untitled =
        call(QStringLiteral("get_meeting"), {{QStringLiteral("id"), text(ids.untitled)}}).value.toObject();
    EXPECT_EQ(untitled[QStringLiteral("summary")], QJsonValue::Null);
    EXPECT_EQ(untitled[QStringLiteral("tasks")][0][QStringLiteral("person")], QJsonValue::Null);
}

TEST_F(ToolsTest, TasksByPerson) {
    // Only open tasks are listed unless open_only is the boolean false; the string "false" is not
    // understood and leaves the default in place, so "Folien prüfen" stays out. Names are compared
    // without regard to case, and "ich" and "mir" both find the same open task.
    const struct {
        QJsonObject arguments;
        QStringList texts;
    } cases[] = {
        {{},
         {QStringLiteral("Angebot schicken"), QStringLiteral("Muster versenden"),
          QStringLiteral("Raum buchen")}},
        {{{QStringLiteral("person"), QStringLiteral("ICH")}}, {QStringLiteral("Angebot schicken")}},
        // "ich" is also inside "Friedrich"
        {{{QStringLiteral("person"), QStringLiteral("ICH")}, {QStringLiteral("open_only"), false}},
         {QStringLiteral("Angebot schicken"), QStringLiteral("Folien prüfen")}},
        {{{QStringLiteral("person"), QStringLiteral("mir")}}, {QStringLiteral("Angebot schicken")}},
        {{{QStringLiteral("person"), QStringLiteral("ANNI")}}, {QStringLiteral("Muster versenden")}},
        {{{QStringLiteral("person"), QStringLiteral("niemand")}}, {}},
        {{{QStringLiteral("open_only"), QStringLiteral("false")}},
         {QStringLiteral("Angebot schicken"), QStringLiteral("Muster versenden"),
          QStringLiteral("Raum buchen")}},
        {{{QStringLiteral("days"), 7}}, {QStringLiteral("Muster versenden")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pluck(list(QStringLiteral("list_tasks"), c.arguments), "text"), c.texts)
            << QJsonDocument(c.arguments).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(ToolsTest, ContactsWithoutScope) {
    const QJsonArray contacts = list(QStringLiteral("list_contacts"));
    EXPECT_EQ(pluck(contacts, "name"),
              (QStringList{QStringLiteral("Anna Berger"), QStringLiteral("Friedrich Lang"),
                           QStringLiteral("Marta Schulz"), QStringLiteral("Zoe Ohnetermin")}));
    EXPECT_EQ(contacts[0].toObject().keys(),
              (QStringList{QStringLiteral("aliases"), QStringLiteral("company"), QStringLiteral("id"),
                           QStringLiteral("is_me"), QStringLiteral("meetings"), QStringLiteral("name"),
                           QStringLiteral("role")}));
    // Without a scope, a contact who takes part in no meeting is still listed, with a count of 0.
    EXPECT_EQ(contacts[3][QStringLiteral("meetings")], 0);
    EXPECT_EQ(contacts[3][QStringLiteral("company")], QJsonValue::Null);
}

TEST_F(ToolsTest, AScopeShowsOnlyWhatIsShared) {
    // An empty scope, unlike no scope, hides everything; the next two lists must be empty and not
    // complete.
    const MCPScope none{};
    const MCPScope oneMeeting{.meetingIds = {ids.untitled}};
    const MCPScope standardTemplate{.templateIds = {ids.standard}}; // planning, and the trashed one
    EXPECT_EQ(list(QStringLiteral("list_meetings"), {}, none), QJsonArray{});
    EXPECT_EQ(list(QStringLiteral("list_contacts"), {}, none), QJsonArray{});
    EXPECT_EQ(pluck(list(QStringLiteral("list_meetings"), {}, oneMeeting), "id"),
              QStringList{text(ids.untitled)});
    EXPECT_EQ(pluck(list(QStringLiteral("list_meetings"), {}, standardTemplate), "id"),
              QStringList{text(ids.planning)});
    // The word occurs in the planning meeting, which is not shared here, so the search must not
    // hint that it exists.
    EXPECT_EQ(pluck(list(QStringLiteral("search_meetings"),
                         {{QStringLiteral("query"), QStringLiteral("Kaltenbrunner")}}, oneMeeting),
                    "id"),
              QStringList{});
    // Tasks follow their meeting: those of meetings outside the scope are missing even when done
    // ones are asked for.
    EXPECT_EQ(
        pluck(list(QStringLiteral("list_tasks"), {{QStringLiteral("open_only"), false}}, standardTemplate),
              "text"),
        (QStringList{QStringLiteral("Angebot schicken"), QStringLiteral("Folien prüfen")}));

    // With a scope, contacts are limited to people from visible meetings, so "Zoe Ohnetermin",
    // listed without one, is gone.
    const QJsonArray contacts = list(QStringLiteral("list_contacts"), {}, standardTemplate);
    EXPECT_EQ(pluck(contacts, "name"),
              (QStringList{QStringLiteral("Anna Berger"), QStringLiteral("Friedrich Lang"),
                           QStringLiteral("Marta Schulz")}));
    for (const QJsonValue& contact : contacts)
        EXPECT_EQ(contact[QStringLiteral("meetings")], 1); // the shared meeting; the trash does not count
}

TEST_F(ToolsTest, OutsideTheScopeLooksLikeNotThere) {
    const MCPScope oneMeeting{.meetingIds = {ids.untitled}};
    // In upper case like the result of text(), so that the two messages below differ in nothing
    // but the id.
    const QString missing = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The wording is the same as for an id that does not exist. A different message would tell the
    // client that there is a meeting it may not see.
    EXPECT_EQ(
        call(QStringLiteral("get_meeting"), {{QStringLiteral("id"), text(ids.planning)}}, oneMeeting).error,
        QStringLiteral("Nicht gefunden: Meeting ") + text(ids.planning));
    EXPECT_EQ(call(QStringLiteral("get_meeting"), {{QStringLiteral("id"), missing}}, oneMeeting).error,
              QStringLiteral("Nicht gefunden: Meeting ") + missing);
    EXPECT_TRUE(
        call(QStringLiteral("get_transcript"), {{QStringLiteral("id"), text(ids.untitled)}}, oneMeeting)
            .error.isEmpty());
}

TEST_F(ToolsTest, ASharedMeetingInTheTrashIsNotReadable) {
    // Tries both ways of sharing, by meeting and by template. Without a scope the same meeting can
    // be read, so it is the scope that brings in the rule about the trash.
    for (const MCPScope& scope :
         {MCPScope{.meetingIds = {ids.trashed}}, MCPScope{.templateIds = {ids.standard}}})
        for (const char* tool : {"get_meeting", "get_transcript"})
            EXPECT_EQ(call(QLatin1String(tool), {{QStringLiteral("id"), text(ids.trashed)}}, scope).error,
                      QStringLiteral("Nicht gefunden: Meeting ") + text(ids.trashed))
                << tool;
}

} // namespace

namespace {

TEST_F(ToolsTest, ParticipantsComeInTheOrderOfTheMeetingDocument) {
    // Talk is counted in user-perceived characters without echoes; ties go by code-point order of
    // the name (so "Zoe" before "Ärger").
    const QUuid meetingId = QUuid::createUuid();
    database->writer().write([&](sql::Connection& db) {
        sql::insert(db, storage::Meeting{.id = meetingId,
                                         .title = QStringLiteral("Reihenfolge"),
                                         .startedAt = mcpfixture::now().addDays(-1)});
        const auto contact = [&](const char* name) {
            storage::Contact c{
                .id = QUuid::createUuid(), .name = QString::fromUtf8(name), .createdAt = mcpfixture::now()};
            sql::insert(db, c);
            return c.id;
        };
        const QUuid accents = contact("Akzent"), plain = contact("Plain"), zoe = contact("Zoe"),
                    aerger = contact("Ärger"), quiet = contact("Still");
        // Counts up with each speaker, giving it a label of its own and its segment a start time
        // of its own.
        int label = 0;
        const auto says = [&](const QUuid& who, const QString& text, bool echo = false) {
            const storage::Speaker speaker{.id = QUuid::createUuid(),
                                           .meetingId = meetingId,
                                           .trackKind = QStringLiteral("system"),
                                           .label = QString::number(++label),
                                           .contactId = who};
            sql::insert(db, speaker);
            sql::insert(db, storage::Segment{.id = QUuid::createUuid(),
                                             .meetingId = meetingId,
                                             .trackKind = speaker.trackKind,
                                             .speakerId = speaker.id,
                                             .startMs = label * 1000,
                                             .endMs = label * 1000 + 500,
                                             .text = text,
                                             .isEcho = echo});
        };
        // Counted in UTF-16 units this would be 6 and come before Plain's 4; counted as characters
        // it is 3 and comes after.
        says(accents, QStringLiteral("e\u0301e\u0301e\u0301")); // 3 characters in 6 units
        says(plain, QStringLiteral("abcd"));
        // Zoe and Ärger tie at two characters. "Z" is U+005A and "Ä" is U+00C4, so code-point
        // order puts Zoe first, where a German sort would do the opposite.
        says(zoe, QStringLiteral("ab"));
        says(aerger, QStringLiteral("ab"));
        // The longest text of all, but an echo: it counts as no talk, so Still comes last.
        says(quiet, QStringLiteral("ein langer Satz, der nur ein Echo war"), true);
        sql::insert(db, storage::Participant{.meetingId = meetingId, .contactId = quiet});
    });
    QStringList expected;
    const auto document = database->meetingDocument(meetingId);
    for (const storage::Contact& contact : document->participants)
        expected.append(contact.name);
    // Pins the document's own order to a written-out list first, because the loop below uses the
    // document as its measure.
    ASSERT_EQ(expected, (QStringList{QStringLiteral("Plain"), QStringLiteral("Akzent"), QStringLiteral("Zoe"),
                                     QStringLiteral("Ärger"), QStringLiteral("Still")}));
    // The high limit keeps the default of 20 from ever cutting the list; the fixture's meetings
    // are compared along with the new one.
    const QJsonArray listed = list(QStringLiteral("list_meetings"), {{QStringLiteral("limit"), 200}});
    for (const QJsonValue& meeting : listed) {
        const auto document =
            database->meetingDocument(QUuid::fromString(meeting[QStringLiteral("id")].toString()));
        ASSERT_TRUE(document);
        QStringList names;
        for (const storage::Contact& contact : document->participants)
            names.append(contact.name);
        EXPECT_EQ(meeting[QStringLiteral("participants")].toVariant().toStringList(), names)
            << meeting[QStringLiteral("title")].toString().toStdString();
    }
    // Three meetings from the fixture and the one added here. It also shows that the loop above
    // did not run over an empty list.
    EXPECT_EQ(listed.size(), 4);
}

} // namespace

namespace {

// The text of a tool's answer as the server wrote it.
QByteArray answerText(const QByteArray& line) {
    // Takes off the outer JSON only and leaves the inner text unparsed, since its exact bytes are
    // compared. call() would parse it and lose the layout.
    const QJsonObject result = QJsonDocument::fromJson(line).object().value(QStringLiteral("result")).toObject();
    return result.value(QStringLiteral("content")).toArray().at(0).toObject().value(QStringLiteral("text"))
        .toString()
        .toUtf8();
}

// QJsonDocument takes only an array or an object at the top, so a lone value is wrapped. A missing
// key becomes null in the array, which makes a value left out in the list equal to a null from
// get_meeting.
std::string compact(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(ToolsTest, ListedSummariesSayWhatEachMeetingSaysOnItsOwn) {
    // Meetings that share and differ in tags, projects and people, some with none, a tag and a
    // contact deleted after they were linked: each listed summary says what get_meeting says of
    // its meeting alone, and the text is exactly the sorted pretty form.
    struct Made {
        QUuid id;
        QString title;
        QDateTime startedAt;
        std::optional<QDateTime> endedAt;
    };
    const auto at = [](int year, int month, int day, int hour, int minute, int second, int ms = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
    };
    // The index of an entry decides below what it is linked to, so the order matters. The dates
    // sit on edges: half a second before 1970, a leap day, and the turn of a year. The durations
    // do too: 59 s is 0 minutes, 23:00 to 02:30 is 210. The titles need escaping, hold a control
    // character or go beyond 16 bits.
    const QList<Made> made{
        {QUuid::createUuid(), QString(), at(1969, 12, 31, 23, 59, 59, 500), std::nullopt},
        {QUuid::createUuid(), QStringLiteral("Sag \"Hallo\" \\ Tschüss\t\u0001"), at(2024, 2, 29, 23, 59, 59, 999),
         at(2024, 3, 1, 1, 0, 0)},
        {QUuid::createUuid(), QStringLiteral("Rückblick 🎉"), at(2000, 3, 1, 0, 0, 0), at(2000, 3, 1, 0, 0, 59)},
        {QUuid::createUuid(), QStringLiteral("Jahreswechsel"), at(2025, 12, 31, 23, 0, 0), at(2026, 1, 1, 2, 30, 0)},
        {QUuid::createUuid(), QStringLiteral("Nur Bereich"), at(2026, 1, 5, 9, 30, 0), std::nullopt},
        {QUuid::createUuid(), QStringLiteral("Im Papierkorb"), at(2026, 1, 6, 9, 30, 0), std::nullopt},
    };
    const QUuid gone = QUuid::createUuid(), goneTag = QUuid::createUuid(), second = QUuid::createUuid();
    database->writer().write([&](sql::Connection& db) {
        // Meeting 1 has a project, 2 a project and an area, 4 only an area, and 0, 3 and 5
        // neither. Odd ones have a summary that is empty but present, even ones none. Only 5 is in
        // the trash.
        for (qsizetype i = 0; i < made.size(); ++i)
            sql::insert(db, storage::Meeting{.id = made[i].id,
                                             .title = made[i].title,
                                             .startedAt = made[i].startedAt,
                                             .endedAt = made[i].endedAt,
                                             .projectId = i == 1 || i == 2 ? std::optional(ids.fair) : std::nullopt,
                                             .areaId = i == 2   ? std::optional(ids.internal)
                                                       : i == 4 ? std::optional(ids.customers)
                                                                : std::nullopt,
                                             .notes = QStringLiteral("Quittenbaum"),
                                             .summaryMarkdown = i % 2 ? std::optional(QString()) : std::nullopt,
                                             .deletedAt = i == 5 ? std::optional(mcpfixture::now()) : std::nullopt});
        sql::insert(db, storage::Contact{.id = gone, .name = QStringLiteral("Gelöscht"), .createdAt = mcpfixture::now()});
        // Bears the same name as a contact of the fixture, so people merged or looked up by name
        // instead of id would show.
        sql::insert(db, storage::Contact{.id = second, .name = QStringLiteral("Anna Berger"), .createdAt = mcpfixture::now()});
        storage::Tag tag{};
        tag.id = goneTag;
        tag.name = QStringLiteral("weg");
        sql::insert(db, tag);
        const auto tagged = [&](int meeting, const QUuid& tagId) {
            sql::insert(db, storage::MeetingTag{.meetingId = made[meeting].id, .tagId = tagId});
        };
        // Meeting 1 keeps two tags after the deletion below, while meeting 3 is linked only to the
        // deleted one and ends up with none.
        tagged(1, ids.office), tagged(1, ids.offices), tagged(1, goneTag);
        tagged(2, ids.office), tagged(3, goneTag), tagged(5, ids.office);
        const auto takesPart = [&](int meeting, const QUuid& contactId) {
            sql::insert(db, storage::Participant{.meetingId = made[meeting].id, .contactId = contactId});
        };
        int label = 0;
        const auto says = [&](int meeting, const std::optional<QUuid>& contactId, const QString& text) {
            const storage::Speaker speaker{.id = QUuid::createUuid(),
                                           .meetingId = made[meeting].id,
                                           .trackKind = QStringLiteral("system"),
                                           .label = QString::number(++label),
                                           .contactId = contactId};
            sql::insert(db, speaker);
            sql::insert(db, storage::Segment{.id = QUuid::createUuid(),
                                             .meetingId = made[meeting].id,
                                             .trackKind = speaker.trackKind,
                                             .speakerId = speaker.id,
                                             .startMs = label * 1000,
                                             .endMs = label * 1000 + 500,
                                             .text = text});
        };
        // Two contacts of one name, people by participant row only, by speaker only and by both.
        takesPart(1, ids.anna), takesPart(1, second), takesPart(1, ids.self), takesPart(1, gone);
        says(1, ids.friedrich, QStringLiteral("kurz")), says(1, ids.anna, QStringLiteral("etwas länger"));
        // Has the most talk in this meeting, so a deleted contact that still counted would head
        // the list of participants.
        says(1, gone, QStringLiteral("am längsten von allen hier"));
        // The second speaker has no contact, so that text belongs to nobody who could be listed.
        says(2, ids.zoe, QStringLiteral("ab")), says(2, std::nullopt, QStringLiteral("niemand"));
        takesPart(2, ids.friedrich), takesPart(3, ids.zoe), takesPart(5, ids.anna);
        // The deletions have to come after the links, or there would be nothing left over to test.
        // They name only the contact and the tag; what becomes of the linked rows is up to the
        // schema, and both tools have to agree on it.
        db.execute(QStringLiteral("DELETE FROM contact WHERE id = ?"), sql::args(gone));
        db.execute(QStringLiteral("DELETE FROM tag WHERE id = ?"), sql::args(goneTag));
    });

    // These keys mean the same in a listed meeting and in get_meeting. The summary is compared
    // separately, because the list only says whether there is one.
    const QStringList keys{QStringLiteral("title"), QStringLiteral("started"), QStringLiteral("tags"),
                           QStringLiteral("project"), QStringLiteral("duration_minutes"),
                           QStringLiteral("participants")};
    // All the new meetings have "Quittenbaum" in their notes, so the search reaches the same ones
    // as the list, which also contains the fixture's.
    const QList<std::pair<QString, QJsonObject>> calls{
        {QStringLiteral("search_meetings"), {{QStringLiteral("query"), QStringLiteral("quittenbaum")}}},
        {QStringLiteral("list_meetings"), {{QStringLiteral("limit"), 200}}},
    };
    for (const auto& [tool, arguments] : calls) {
        const QByteArray answer = answerText(*server().handle(toolCall(1, tool, arguments)));
        const QJsonArray listed = QJsonDocument::fromJson(answer).array();
        // Parsing and writing again must give the same bytes, so any difference in key order,
        // indentation or escaping shows up here.
        EXPECT_EQ(answer, support::SortedJson::pretty(listed)) << tool.toStdString();
        QSet<QString> shown;
        for (const QJsonValue& value : listed) {
            const QJsonObject summary = value.toObject();
            const QString id = summary[QStringLiteral("id")].toString();
            shown.insert(id);
            // Asks for one meeting at a time, so data mixed up between meetings while a list is
            // built cannot also be in the value it is compared with.
            const QJsonObject alone = call(QStringLiteral("get_meeting"), {{QStringLiteral("id"), id}}).value.toObject();
            for (const QString& key : keys)
                EXPECT_EQ(compact(summary.value(key)), compact(alone.value(key)))
                    << tool.toStdString() << " " << key.toStdString() << " of "
                    << alone[QStringLiteral("title")].toString().toStdString();
            // An empty summary counts as present; only null means that there is none.
            EXPECT_EQ(summary[QStringLiteral("has_summary")].toBool(), !alone[QStringLiteral("summary")].isNull());
        }
        // All but the meeting in the trash have to appear. This also fails on an empty list, for
        // which the loop above would check nothing.
        for (qsizetype i = 0; i < made.size(); ++i)
            EXPECT_EQ(shown.contains(text(made[i].id)), i != 5) << tool.toStdString() << " " << i;
    }
}

} // namespace
