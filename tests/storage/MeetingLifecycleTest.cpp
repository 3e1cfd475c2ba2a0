#include "MeetingFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "TableSnapshot.h"

#include <gtest/gtest.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

// Every table a lifecycle write may touch, for "nothing changed" checks.
const QStringList libraryTables{
    "meeting",    "audioTrack", "speaker",     "segment",        "participant", "meetingTag",
    "mention",    "actionItem", "decision",    "summaryVersion", "usageRecord", "excludedSegment",
    "attachment", "invitee",    "meetingKind", "dismissedTask",  "contact",
};

class MeetingLifecycleTest : public fixtures::MeetingLibraryTest {
protected:
    QMap<QString, QStringList> snapshotAll() {
        return read([](sql::Connection& c) {
            QMap<QString, QStringList> result;
            for (const QString& table : libraryTables)
                result.insert(table, fixtures::snapshot(c, table));
            return result;
        });
    }
    Meeting meetingRow(int n) {
        const auto found = database->meeting(id(n));
        EXPECT_TRUE(found) << "meeting #" << n;
        return found.value_or(Meeting{});
    }
    void checkFullText() {
        write([](sql::Connection& c) {
            fixtures::checkFullTextIndex(c, QStringLiteral("meetingSearch"));
            fixtures::checkFullTextIndex(c, QStringLiteral("segmentSearch"));
        });
    }
    static Meeting newMeeting(int n) {
        return Meeting{.id = id(n), .title = QStringLiteral("Neu"), .startedAt = utc(2025, 4, 1, 8)};
    }
};

} // namespace

TEST_F(MeetingLifecycleTest, StartGivesTheMicrophoneSpeakerAndTheKindByWhoseMicItIs) {
    const struct {
        bool micIsSelf;
        bool selfExists;
        std::optional<QUuid> micContact;
        bool onSiteKind;
    } cases[] = {
        {true, true, id(1), false},
        {true, false, std::nullopt, false},
        {false, true, std::nullopt, true},
    };
    int n = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "micIsSelf " << c.micIsSelf << ", self " << c.selfExists);
        script(c.selfExists ? "UPDATE contact SET isSelf = 1 WHERE id = #1"
                            : "UPDATE contact SET isSelf = 0");
        const Meeting meeting = newMeeting(++n);
        const QList<AudioTrackRecord> tracks{
            {.meetingId = meeting.id, .kind = "mic", .filePath = "/a/mic.caf", .durationMs = 5},
            {.meetingId = meeting.id, .kind = "system", .filePath = "/a/system.caf"},
        };
        database->startMeeting(meeting, tracks, c.micIsSelf);

        EXPECT_EQ(meetingRow(n), meeting);
        EXPECT_EQ(
            all<AudioTrackRecord>(qPrintable(QStringLiteral("SELECT * FROM audioTrack WHERE meetingId = #%1 "
                                                            "ORDER BY rowid")
                                                 .arg(n))),
            tracks);
        const auto speakers =
            all<Speaker>(qPrintable(QStringLiteral("SELECT * FROM speaker WHERE meetingId = #%1").arg(n)));
        ASSERT_EQ(speakers.size(), 1);
        EXPECT_EQ(speakers[0].trackKind, "mic");
        EXPECT_EQ(speakers[0].label, "");
        EXPECT_EQ(speakers[0].contactId, c.micContact);
        EXPECT_FALSE(speakers[0].isUnknown);
        EXPECT_EQ(value(qPrintable(
                      QStringLiteral("SELECT kind || '/' || manual FROM meetingKind WHERE meetingId = #%1")
                          .arg(n))),
                  c.onSiteKind ? "onSite/0" : "<no row>");
        EXPECT_EQ(
            rows(qPrintable(QStringLiteral("SELECT count(*) FROM participant WHERE meetingId = #%1").arg(n))),
            0);
    }
}

TEST_F(MeetingLifecycleTest, AFailedStartCreatesNothing) {
    const auto before = snapshotAll();
    const Meeting meeting = newMeeting(300);
    const QList<AudioTrackRecord> twice{{.meetingId = meeting.id, .kind = "mic", .filePath = "/a"},
                                        {.meetingId = meeting.id, .kind = "mic", .filePath = "/b"}};
    failure([&] { database->startMeeting(meeting, twice, false); });
    Meeting existing = newMeeting(100);
    failure([&] { database->startMeeting(existing, {}, true); });
    EXPECT_EQ(snapshotAll(), before);
}

TEST_F(MeetingLifecycleTest, SpeakerFindsOrCreatesOneVoicePerLabelAndOneMicrophoneVoice) {
    const Speaker micA = database->speaker(id(100), "mic", "A", true);
    const Speaker micB = database->speaker(id(100), "mic", "B", false);
    EXPECT_EQ(micB, micA);
    EXPECT_EQ(micA.label, "");
    EXPECT_EQ(micA.contactId, id(1));

    const Speaker system1 = database->speaker(id(100), "system", "1", true);
    EXPECT_EQ(system1.label, "1");
    EXPECT_FALSE(system1.contactId);
    EXPECT_EQ(database->speaker(id(100), "system", "1", false), system1);
    EXPECT_NE(database->speaker(id(100), "system", "2", false).id, system1.id);

    // A contact the user assigned stays; assumeSelf only applies to a new microphone speaker.
    script("INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#600, #101, 'mic', '', "
           "#3)");
    EXPECT_EQ(database->speaker(id(101), "mic", "x", true).contactId, id(3));
    EXPECT_FALSE(database->speaker(id(100), "micro", "", true).contactId);
    EXPECT_EQ(rows("SELECT count(*) FROM speaker"), 5);
}

TEST_F(MeetingLifecycleTest, InsertStoresTheTextCorrectedByTheMeetingsDictionary) {
    script(R"(
        INSERT INTO area (id, name) VALUES (#30, 'Privat');
        UPDATE meeting SET projectId = #11 WHERE id = #100;
        INSERT INTO dictionaryTerm (id, term, aliases, scopeId) VALUES
            (#200, 'Kubernetes', '["kubernetis"]', NULL),
            (#201, 'Messestand', '["Messe-Stand"]', #11),
            (#202, 'Acme', '["akme"]', #30);
    )");
    const Segment segment{.id = id(400),
                          .meetingId = id(100),
                          .trackKind = "mic",
                          .startMs = 10,
                          .endMs = 20,
                          .text = "Äh, Kubernetis am Messe-Stand von akme",
                          .source = Segment::Source::live,
                          .provider = "soniox",
                          .language = "de"};
    database->insert(segment);
    Segment expected = segment;
    expected.text = "Kubernetes am Messestand von akme";
    EXPECT_EQ(all<Segment>("SELECT * FROM segment"), QList<Segment>{expected});
    EXPECT_EQ(segment.text, "Äh, Kubernetis am Messe-Stand von akme");
    checkFullText();
}

TEST_F(MeetingLifecycleTest, MarkEchoSetsTheFlagOnTheGivenSegmentsOnly) {
    script(R"(
        INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
            (#400, #100, 'mic', 0, 1, 'a', 'live'), (#401, #100, 'mic', 1, 2, 'b', 'live'),
            (#402, #100, 'mic', 2, 3, 'c', 'live');
    )");
    database->markEcho({id(400), id(401), id(999), id(400)});
    EXPECT_EQ(value("SELECT group_concat(isEcho, '') FROM (SELECT isEcho FROM segment ORDER BY startMs)"),
              "110");

    // An empty collection opens no transaction: even a database that cannot write accepts it.
    const auto readOnly = AppDatabase::openReadOnly(dir.file(QStringLiteral("veskara.sqlite")));
    readOnly->markEcho({});
    EXPECT_ANY_THROW(readOnly->markEcho({id(402)}));
}

TEST_F(MeetingLifecycleTest, AMomentsSegmentsAndEchoMarksGoInOneWriteOrNotAtAll) {
    script(R"(
        INSERT INTO dictionaryTerm (id, term, aliases, scopeId) VALUES (#200, 'Kubernetes', '["kubernetis"]', NULL);
        INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
            (#400, #100, 'mic', 0, 1, 'a', 'live');
    )");
    const auto segment = [](int n, const char* track, const char* text) {
        return Segment{.id = id(n), .meetingId = id(100), .trackKind = track, .startMs = n, .endMs = n + 1,
                       .text = text, .source = Segment::Source::live, .provider = "soniox"};
    };
    // A failing row (an id already stored) takes the whole moment back, echo marks included.
    EXPECT_ANY_THROW(database->insert({segment(401, "system", "b"), segment(400, "mic", "c")}, {id(400)}));
    EXPECT_EQ(rows("SELECT count(*) FROM segment"), 1);
    EXPECT_EQ(value("SELECT quote(isEcho) FROM segment WHERE id = #400"), "0");

    database->insert({segment(401, "system", "Äh, kubernetis"), segment(402, "mic", "kubernetis")},
                     {id(400), id(402)});
    EXPECT_EQ(value("SELECT group_concat(text || ':' || isEcho, ' | ') FROM (SELECT text, isEcho FROM segment "
                    "ORDER BY startMs)"),
              "a:1 | Kubernetes:0 | Kubernetes:1");
    checkFullText();

    // Nothing to write opens no transaction: even a database that cannot write accepts it.
    const auto readOnly = AppDatabase::openReadOnly(dir.file(QStringLiteral("veskara.sqlite")));
    readOnly->insert({}, {});
    EXPECT_ANY_THROW(readOnly->insert({}, {id(400)}));
}

TEST_F(MeetingLifecycleTest, NotesBringTheirMentionsAndTasksAlongAndKeepTickedTasksTicked) {
    script(R"(
        INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength) VALUES
            (#500, #100, #3, 'summary', 0, 4), (#501, #100, #3, 'notes', 9, 4);
        INSERT INTO actionItem (id, meetingId, text, done, source) VALUES
            (#510, #100, 'angebot schicken', 1, 'notes'),
            (#511, #100, 'Alte Zeile', 0, 'notes'),
            (#512, #100, 'Aus der Zusammenfassung', 0, 'summary');
    )");
    const QString notes = QStringLiteral("Mit @Anna sprechen\n- [ ] Angebot schicken\nTODO: Raum buchen\n"
                                         "* [x] Protokoll verteilen\n-[ ] Folien");
    database->updateNotes(notes, id(100));

    EXPECT_EQ(meetingRow(100).notes, notes);
    EXPECT_EQ(
        value("SELECT group_concat(quote(contactId) || target || rangeStart || '+' || rangeLength, ' ') "
              "FROM (SELECT * FROM mention WHERE meetingId = #100 ORDER BY target, rangeStart)"),
        fixtures::expand("#2notes4+5 #3summary0+4"));
    EXPECT_EQ(value("SELECT group_concat(text || ':' || done || ':' || source, ' | ') FROM "
                    "(SELECT * FROM actionItem WHERE meetingId = #100 ORDER BY source, rowid)"),
              "Angebot schicken:1:notes | Raum buchen:0:notes | Protokoll verteilen:1:notes | "
              "Aus der Zusammenfassung:0:summary");

    database->updateNotes(QString(), id(100));
    EXPECT_EQ(rows("SELECT count(*) FROM mention WHERE meetingId = #100 AND target = 'notes'"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #100"), 1);

    // A meeting that is gone: nothing happens, although the notes mention a contact.
    const auto before = snapshotAll();
    database->updateNotes(notes, id(999));
    EXPECT_EQ(snapshotAll(), before);
}

TEST_F(MeetingLifecycleTest, MeetingEndedLooksOnlyAtTheLatestEndOutsideTheTrash) {
    const QDateTime now = utc(2025, 3, 6, 12);
    const struct {
        qint64 secondsAgo;
        bool found;
    } cases[] = {{179, true}, {180, true}, {181, false}, {-30, true}};
    for (const auto& c : cases) {
        write([&](sql::Connection& db) {
            db.execute("UPDATE meeting SET endedAt = ? WHERE id = ?",
                       sql::args(now.addSecs(-c.secondsAgo), id(100)));
            db.execute("UPDATE meeting SET endedAt = ?, deletedAt = ? WHERE id = ?",
                       sql::args(now.addSecs(-10), now, id(101)));
        });
        const auto ended = database->meetingEnded(180, now);
        EXPECT_EQ(ended.has_value(), c.found) << c.secondsAgo << " s";
        if (ended) {
            EXPECT_EQ(ended->id, id(100));
        }
    }
    // Only ended meetings count.
    script("UPDATE meeting SET endedAt = NULL");
    EXPECT_FALSE(database->meetingEnded(1e9, now));
}

TEST_F(MeetingLifecycleTest, MergeMovesEverythingIntoTheTargetAndDeletesTheMergedMeeting) {
    script(R"(
        UPDATE meeting SET notes = '  Ziele' || char(10), endedAt = '2025-03-04 10:00:00.000',
            speakersConfirmedAt = '2025-03-04 10:05:00.000', summaryMarkdown = 'Eigene Zusammenfassung'
            WHERE id = #100;
        UPDATE meeting SET startedAt = '2025-03-04 09:01:30.500', notes = char(10) || '@Anna bringt Kaffee' ||
            char(10) || '- [ ] Folien  ', endedAt = '2025-03-04 10:30:00.000',
            summaryMarkdown = 'Kaffee und Kuchen', summaryEditedAt = '2025-03-04 11:00:00.000',
            mirrorPath = '/m/Rückblick.md'
            WHERE id = #101;
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
            (#600, #100, 'mic', '', #1), (#601, #100, 'system', 'A', NULL),
            (#610, #101, 'mic', '', #1), (#611, #101, 'system', 'A', #3);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
            (#400, #100, 'mic', #600, 0, 1000, 'Guten Morgen', 'live'),
            (#410, #101, 'system', #611, 1000, 2000, 'Kaffeeautomat defekt', 'live');
        INSERT INTO participant (meetingId, contactId, source) VALUES
            (#100, #2, 'manual'), (#101, #2, 'speaker'), (#101, #3, 'speaker');
        INSERT INTO meetingTag (meetingId, tagId) VALUES (#100, #20), (#101, #20), (#101, #21);
        INSERT INTO actionItem (id, meetingId, text, done, source) VALUES
            (#700, #101, 'Angebot', 0, 'summary'), (#701, #101, 'Folien', 1, 'notes');
        INSERT INTO decision (id, meetingId, text) VALUES (#702, #101, 'Neuer Automat');
        INSERT INTO summaryVersion (id, meetingId, markdown, createdAt) VALUES
            (#703, #101, 'Früher', '2025-03-04 10:40:00.000');
        INSERT INTO usageRecord (id, date, provider, kind, quantity, costUSD, meetingId) VALUES
            (#704, '2025-03-04 10:30:00.000', 'soniox', 'live', 1, 0.1, #101);
        INSERT INTO excludedSegment (segmentId, meetingId) VALUES (#410, #101);
        INSERT INTO audioTrack (meetingId, kind, filePath) VALUES (#101, 'mic', '/a/b.caf');
        INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES
            (#705, #101, 'b.pdf', '', '2025-03-04 10:00:00.000');
        INSERT INTO invitee (meetingId, name) VALUES (#101, 'Gast');
        INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#101, 'onSite', 1);
        INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength) VALUES
            (#706, #101, #2, 'summary', 0, 5);
    )");
    const Meeting targetBefore = meetingRow(100);
    support::ManualClock clock(utc(2025, 3, 7, 8));

    EXPECT_EQ(database->merge(id(101), id(100), clock), "/m/Rückblick.md");

    EXPECT_FALSE(database->meeting(id(101)));
    Meeting expected = targetBefore;
    expected.notes = "Ziele\n\n@Anna bringt Kaffee\n- [ ] Folien";
    expected.endedAt = utc(2025, 3, 4, 10, 30);
    expected.speakersConfirmedAt.reset();
    EXPECT_EQ(meetingRow(100), expected);

    EXPECT_EQ(value("SELECT group_concat(trackKind || ':' || label || ':' || iif(contactId IS NULL, '-', "
                    "hex(contactId)), ' ') "
                    "FROM (SELECT * FROM speaker WHERE meetingId = #100 ORDER BY trackKind, label)"),
              QStringLiteral("mic::%1 mic:·2:%1 system:A:- system:A·2:%2")
                  .arg(QString::fromLatin1(id(1).toRfc4122().toHex().toUpper()),
                       QString::fromLatin1(id(3).toRfc4122().toHex().toUpper())));
    EXPECT_EQ(value("SELECT group_concat(startMs || '-' || endMs, ' ') FROM "
                    "(SELECT * FROM segment WHERE meetingId = #100 ORDER BY startMs)"),
              "0-1000 91500-92500");
    EXPECT_EQ(value("SELECT group_concat(quote(contactId) || source, ' ') FROM "
                    "(SELECT * FROM participant WHERE meetingId = #100 ORDER BY contactId)"),
              fixtures::expand("#2manual #3speaker"));
    EXPECT_EQ(rows("SELECT count(*) FROM meetingTag WHERE meetingId = #100 AND tagId IN (#20, #21)"), 2);
    for (const char* moved :
         {"SELECT count(*) FROM actionItem WHERE meetingId = #100 AND source = 'summary'",
          "SELECT count(*) FROM decision WHERE id = #702 AND meetingId = #100",
          "SELECT count(*) FROM summaryVersion WHERE id = #703 AND meetingId = #100",
          "SELECT count(*) FROM usageRecord WHERE id = #704 AND meetingId = #100",
          "SELECT count(*) FROM excludedSegment WHERE segmentId = #410 AND meetingId = #100"})
        EXPECT_EQ(rows(moved), 1) << moved;
    // The notes task was re-derived from the joined notes and kept its tick.
    EXPECT_EQ(value("SELECT text || done FROM actionItem WHERE meetingId = #100 AND source = 'notes'"),
              "Folien1");
    // The merged summary is the target's newest version; its own summary is untouched.
    const auto versions = all<SummaryVersion>("SELECT * FROM summaryVersion WHERE meetingId = #100 "
                                              "ORDER BY createdAt DESC");
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].markdown, "Kaffee und Kuchen");
    EXPECT_EQ(versions[0].createdAt, clock.now());
    EXPECT_TRUE(versions[0].wasEdited);
    // Notes mentions come from the joined notes; the merged meeting's own rows are gone.
    EXPECT_EQ(value("SELECT quote(contactId) || rangeStart || '+' || rangeLength FROM mention"),
              fixtures::expand("#2") + "7+5");
    for (const char* table :
         {"meeting", "speaker", "segment", "participant", "meetingTag", "actionItem", "decision",
          "summaryVersion", "mention", "audioTrack", "attachment", "invitee", "meetingKind"})
        EXPECT_EQ(
            rows(qPrintable(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = #101")
                                .arg(QLatin1String(table),
                                     QLatin1String(table == QLatin1String("meeting") ? "id" : "meetingId")))),
            0)
            << table;

    // The full-text indexes follow: FTS5 checks them against their content tables, and the moved
    // words are found under the target.
    checkFullText();
    EXPECT_EQ(
        value("SELECT quote(s.meetingId) FROM segmentSearch JOIN segment s ON s.rowid = segmentSearch.rowid "
              "WHERE segmentSearch MATCH 'kaffeeautomat'"),
        fixtures::expand("#100"));
    EXPECT_EQ(value("SELECT group_concat(quote(m.id)) FROM meetingSearch JOIN meeting m ON m.rowid = "
                    "meetingSearch.rowid WHERE meetingSearch MATCH 'kaffee'"),
              fixtures::expand("#100"));
}

TEST_F(MeetingLifecycleTest, MergeShiftsSegmentsByTheDifferenceOfTheStarts) {
    const struct {
        const char* mergedStart;
        qint64 shift;
    } cases[] = {
        {"2025-03-04 09:01:30.500", 90500},
        {"2025-03-04 08:59:58.000", -2000},
        {"2025-03-04 08:59:59.999", -1},
        {"2025-03-04 09:00:00.000", 0},
    };
    int n = 300;
    for (const auto& c : cases) {
        const int target = ++n;
        const int merged = ++n;
        script(qPrintable(QStringLiteral(R"(
            INSERT INTO meeting (id, startedAt, status) VALUES (#%1, '2025-03-04 09:00:00.000', 'finished'),
                (#%2, '%3', 'finished');
            INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
                (#%2, #%2, 'mic', 5000, 7000, 'x', 'live');
        )")
                              .arg(target)
                              .arg(merged)
                              .arg(QLatin1String(c.mergedStart))));
        database->merge(id(merged), id(target));
        EXPECT_EQ(value(qPrintable(
                      QStringLiteral("SELECT startMs || ' ' || endMs FROM segment WHERE meetingId = #%1")
                          .arg(target))),
                  QStringLiteral("%1 %2").arg(5000 + c.shift).arg(7000 + c.shift))
            << c.mergedStart;
    }
}

TEST_F(MeetingLifecycleTest, MergeJoinsNotesExtendsTheEndAndFillsAnEmptyTitle) {
    const QDateTime ten = utc(2025, 3, 4, 10);
    const QDateTime halfPast = utc(2025, 3, 4, 10, 30);
    const struct {
        QString targetNotes, mergedNotes, notes;
        std::optional<QDateTime> targetEnd, mergedEnd, end;
        QString targetTitle, mergedTitle, title;
    } cases[] = {
        {"  A \n", "\tB\n", "A\n\nB", ten, halfPast, halfPast, " \t", "B", "B"},
        {"", " B ", "B", halfPast, ten, halfPast, "\n", "B", "\n"},
        {"A", " \n ", "A", std::nullopt, ten, ten, "A", "B", "A"},
        {"", "", "", ten, std::nullopt, ten, "", "", ""},
        {"", "", "", std::nullopt, std::nullopt, std::nullopt, "", " B", " B"},
    };
    int n = 300;
    for (const auto& c : cases) {
        Meeting target{.id = id(++n),
                       .title = c.targetTitle,
                       .startedAt = ten,
                       .endedAt = c.targetEnd,
                       .status = Meeting::Status::finished,
                       .titleGenerated = true,
                       .notes = c.targetNotes};
        Meeting merged{.id = id(++n),
                       .title = c.mergedTitle,
                       .startedAt = ten,
                       .endedAt = c.mergedEnd,
                       .status = Meeting::Status::finished,
                       .notes = c.mergedNotes};
        write([&](sql::Connection& db) {
            sql::insert(db, target);
            sql::insert(db, merged);
        });
        EXPECT_FALSE(database->merge(merged.id, target.id));
        const Meeting after = meetingRow(n - 1);
        EXPECT_EQ(after.notes, c.notes) << n;
        EXPECT_EQ(after.endedAt, c.end) << n;
        EXPECT_EQ(after.title, c.title) << n;
        EXPECT_TRUE(after.titleGenerated) << n;
    }
}

TEST_F(MeetingLifecycleTest, MergeRefusesOneMeetingAndChangesNothingWithoutBothMeetings) {
    script(R"(
        INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
            (#400, #100, 'mic', 0, 1, 'Hallo', 'live');
        INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#600, #100, 'mic', '');
    )");
    const auto before = snapshotAll();
    try {
        database->merge(id(100), id(100));
        ADD_FAILURE() << "merged a meeting into itself";
    } catch (const AppDatabase::MergeError& error) {
        EXPECT_FALSE(error.description().isEmpty());
    }
    EXPECT_FALSE(database->merge(id(999), id(100)));
    EXPECT_FALSE(database->merge(id(100), id(999)));
    EXPECT_EQ(snapshotAll(), before);
}

TEST_F(MeetingLifecycleTest, ASecondMergeWhoseLabelsClashFailsAsAWhole) {
    // #100 received a merge before: it has the labels "" and "·2" on the microphone.
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label) VALUES
            (#600, #100, 'mic', ''), (#601, #100, 'mic', '·2'), (#610, #101, 'mic', '');
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
            (#410, #101, 'mic', #610, 0, 1, 'Noch da', 'live');
        INSERT INTO excludedSegment (segmentId, meetingId) VALUES (#410, #101);
        UPDATE meeting SET notes = '@Anna' WHERE id = #101;
    )");
    const auto before = snapshotAll();
    failure([&] { database->merge(id(101), id(100)); });
    EXPECT_EQ(snapshotAll(), before);
    checkFullText();
}

TEST_F(MeetingLifecycleTest, ManualTitlesClearTheGeneratedFlagUnlessTheyChangeNothing) {
    const struct {
        bool storedGenerated;
        QString title;
        bool generated;
        bool flag;
    } cases[] = {
        {true, "Planung", false, true},   {true, "Neu", false, false},     {false, "Planung", true, true},
        {false, "Planung", false, false}, {true, "planung", false, false},
    };
    for (const auto& c : cases) {
        write([&](sql::Connection& db) {
            db.execute("UPDATE meeting SET title = 'Planung', titleGenerated = ? WHERE id = ?",
                       sql::args(c.storedGenerated, id(100)));
        });
        database->updateTitle(c.title, id(100), c.generated);
        const Meeting after = meetingRow(100);
        EXPECT_EQ(after.title, c.title);
        EXPECT_EQ(after.titleGenerated, c.flag) << c.title.toStdString() << " generated " << c.generated;
    }
    checkFullText();
}

TEST_F(MeetingLifecycleTest, EndResumeAndEndAgainKeepOneRowPerTrack) {
    script(R"(
        UPDATE meeting SET status = 'recording', speakersConfirmedAt = '2025-03-04 09:30:00.000' WHERE id = #100;
        INSERT INTO audioTrack (meetingId, kind, filePath) VALUES (#100, 'system', '/a/system.caf');
    )");
    const Meeting started = meetingRow(100);
    const QList<AudioTrackRecord> first{
        {.meetingId = id(100), .kind = "mic", .filePath = "/a/1.caf", .durationMs = 1}};
    const QList<AudioTrackRecord> second{
        {.meetingId = id(100), .kind = "mic", .filePath = "/a/2.caf", .startOffsetMs = 7}};

    database->endMeeting(id(100), utc(2025, 3, 4, 10), Meeting::Status::finished, first);
    database->resumeMeeting(id(100));
    Meeting resumed = started;
    resumed.speakersConfirmedAt.reset();
    EXPECT_EQ(meetingRow(100), resumed);

    database->endMeeting(id(100), utc(2025, 3, 4, 11), Meeting::Status::interrupted, second);
    Meeting ended = resumed;
    ended.endedAt = utc(2025, 3, 4, 11);
    ended.status = Meeting::Status::interrupted;
    EXPECT_EQ(meetingRow(100), ended);
    EXPECT_EQ(all<AudioTrackRecord>("SELECT * FROM audioTrack WHERE meetingId = #100 ORDER BY kind"),
              (QList<AudioTrackRecord>{
                  second[0], {.meetingId = id(100), .kind = "system", .filePath = "/a/system.caf"}}));

    database->setMirrorPath("/m/Planung.md", id(100));
    database->markAudioDeleted(id(100), utc(2025, 4, 1));
    EXPECT_EQ(meetingRow(100).mirrorPath, "/m/Planung.md");
    EXPECT_EQ(meetingRow(100).audioDeletedAt, utc(2025, 4, 1));
    database->setMirrorPath(std::nullopt, id(100));
    EXPECT_EQ(value("SELECT quote(mirrorPath) FROM meeting WHERE id = #100"), "NULL");
}

TEST_F(MeetingLifecycleTest, UpdatesOfAMeetingThatDoesNotExistChangeNothing) {
    const auto before = snapshotAll();
    const QUuid missing = id(999);
    database->endMeeting(missing, utc(2025, 3, 4), Meeting::Status::finished,
                         {{.meetingId = missing, .kind = "mic", .filePath = "/a"}});
    database->updateTitle("x", missing, true);
    database->updateTitle("x", missing, false);
    database->setMirrorPath("/m/x.md", missing);
    database->resumeMeeting(missing);
    database->markAudioDeleted(missing, utc(2025, 3, 4));
    EXPECT_FALSE(database->meeting(missing));
    EXPECT_EQ(snapshotAll(), before);
}
