#include "Storage/Meetings/TranscriptRecords.h"

#include "MeetingFixtures.h"

#include <QSet>
#include <sqlite3.h>

using fixtures::id;
using namespace storage;

namespace {

class TranscriptRecordsTest : public fixtures::MeetingLibraryTest {};

// A transcript of meeting #100 in every column's own value.
const char* const recordsTranscript = R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#200, #100, 'mic', '', #1, 0),
    (#201, #100, 'system', '1', NULL, 1);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider, language, isEcho)
    VALUES (#300, #100, 'mic', #200, 1200, 3400, 'Guten Morgen', 'live', 'soniox', 'de', 1),
           (#301, #100, 'system', NULL, 3400, 3400, 'Fortgesetzt um 09:30', 'live', 'gap', NULL, 0);
INSERT INTO mention (id, meetingId, contactId, target, segmentId, rangeStart, rangeLength) VALUES
    (#400, #100, #2, 'notes', NULL, 3, 5),
    (#401, #100, #3, 'segment', #300, 0, 4);
)";

const Speaker micSpeaker{id(200), id(100), QStringLiteral("mic"), QString(), id(1), false};
const Speaker unknownVoice{id(201),      id(100), QStringLiteral("system"), QStringLiteral("1"),
                           std::nullopt, true};
const Segment spoken{id(300),
                     id(100),
                     QStringLiteral("mic"),
                     id(200),
                     1200,
                     3400,
                     QStringLiteral("Guten Morgen"),
                     Segment::Source::live,
                     QStringLiteral("soniox"),
                     QStringLiteral("de"),
                     true};
const Segment marker{id(301),
                     id(100),
                     QStringLiteral("system"),
                     std::nullopt,
                     3400,
                     3400,
                     QStringLiteral("Fortgesetzt um 09:30"),
                     Segment::Source::live,
                     QString(Segment::gapProvider),
                     std::nullopt,
                     false};
const Mention inNotes{id(400), id(100), id(2), Mention::Target::notes, std::nullopt, 3, 5};
const Mention inSegment{id(401), id(100), id(3), Mention::Target::segment, id(300), 0, 4};

} // namespace

TEST_F(TranscriptRecordsTest, EveryRecordReadsItsRowByColumnNameAndWritesTheSameRow) {
    script(recordsTranscript);
    EXPECT_EQ(all<Speaker>("SELECT * FROM speaker ORDER BY rowid"),
              (QList<Speaker>{micSpeaker, unknownVoice}));
    EXPECT_EQ(all<Segment>("SELECT * FROM segment ORDER BY rowid"), (QList<Segment>{spoken, marker}));
    EXPECT_EQ(all<Mention>("SELECT * FROM mention ORDER BY rowid"), (QList<Mention>{inNotes, inSegment}));

    // Written by the records into an empty meeting, the rows read the same through plain SQL.
    write([&](sql::Connection& c) {
        for (Speaker s : {micSpeaker, unknownVoice}) {
            s.id = QUuid(s.id.data1 + 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            s.meetingId = id(101);
            sql::insert(c, s);
        }
    });
    const char* const columns = "SELECT group_concat(quote(trackKind) || quote(label) || quote(contactId) || "
                                "quote(isUnknown), ';') FROM (SELECT * FROM speaker WHERE meetingId = %1 "
                                "ORDER BY rowid)";
    EXPECT_EQ(value(QString::fromLatin1(columns).arg(QLatin1String("#101")).toUtf8().constData()),
              value(QString::fromLatin1(columns).arg(QLatin1String("#100")).toUtf8().constData()));

    write([&](sql::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM mention"));
        c.execute(QStringLiteral("DELETE FROM segment"));
        for (const Segment& s : {spoken, marker})
            sql::insert(c, s);
        for (const Mention& m : {inNotes, inSegment})
            sql::insert(c, m);
    });
    EXPECT_EQ(
        value("SELECT group_concat(quote(id) || '|' || quote(meetingId) || '|' || trackKind || '|' || "
              "quote(speakerId) || '|' || startMs || '|' || endMs || '|' || text || '|' || source || '|' || "
              "quote(provider) || '|' || quote(language) || '|' || quote(isEcho), ';') "
              "FROM (SELECT * FROM segment ORDER BY rowid)"),
        fixtures::expand(
            QStringLiteral("#300|#100|mic|#200|1200|3400|Guten Morgen|live|'soniox'|'de'|1;"
                           "#301|#100|system|NULL|3400|3400|Fortgesetzt um 09:30|live|'gap'|NULL|0")));
    EXPECT_EQ(
        value("SELECT group_concat(quote(contactId) || '|' || target || '|' || quote(segmentId) || '|' || "
              "rangeStart || '|' || rangeLength, ';') FROM (SELECT * FROM mention ORDER BY rowid)"),
        fixtures::expand(QStringLiteral("#2|notes|NULL|3|5;#3|segment|#300|0|4")));
}

TEST_F(TranscriptRecordsTest, UpdatingThroughARecordClearsTheOptionalsItLeavesAbsent) {
    script(recordsTranscript);
    Segment edited = spoken;
    edited.language.reset();
    edited.provider.reset();
    edited.speakerId.reset();
    edited.text = QStringLiteral("Guten Morgen zusammen");
    write([&](sql::Connection& c) { EXPECT_TRUE(sql::update(c, edited)); });
    EXPECT_EQ(
        value("SELECT quote(language) || quote(provider) || quote(speakerId) FROM segment WHERE id = #300"),
        QStringLiteral("NULLNULLNULL"));
    EXPECT_EQ(all<Segment>("SELECT * FROM segment WHERE id = #300"), QList<Segment>{edited});

    Speaker unassigned = micSpeaker;
    unassigned.contactId.reset();
    write([&](sql::Connection& c) { EXPECT_TRUE(sql::update(c, unassigned)); });
    EXPECT_EQ(value("SELECT quote(contactId) FROM speaker WHERE id = #200"), QStringLiteral("NULL"));
}

TEST_F(TranscriptRecordsTest, DeletedSpeakersSegmentsContactsAndMeetingsTakeOrUnlinkWhatNamesThem) {
    script(recordsTranscript);

    // A speaker deleted: its segments stay, without a speaker.
    write([&](sql::Connection& c) { EXPECT_TRUE(sql::deleteRecord(c, micSpeaker)); });
    Segment unlinked = spoken;
    unlinked.speakerId.reset();
    EXPECT_EQ(all<Segment>("SELECT * FROM segment ORDER BY rowid"), (QList<Segment>{unlinked, marker}));

    // A segment deleted takes the mentions that name it along.
    write([&](sql::Connection& c) { EXPECT_TRUE(sql::deleteRecord(c, spoken)); });
    EXPECT_EQ(all<Mention>("SELECT * FROM mention"), QList<Mention>{inNotes});

    // A contact deleted: its mentions go, its voices lose their person.
    script(R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#202, #100, 'system', '2', #2);
DELETE FROM contact WHERE id = #2;
)");
    EXPECT_TRUE(all<Mention>("SELECT * FROM mention").isEmpty());
    EXPECT_EQ(all<Speaker>("SELECT * FROM speaker WHERE id = #202"),
              (QList<Speaker>{
                  {id(202), id(100), QStringLiteral("system"), QStringLiteral("2"), std::nullopt, false}}));

    // The meeting deleted takes its whole transcript along.
    script("DELETE FROM meeting WHERE id = #100");
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM segment) + (SELECT count(*) FROM speaker) + "
                   "(SELECT count(*) FROM mention)"),
              0);
}

TEST_F(TranscriptRecordsTest, OneSpeakerPerMeetingTrackAndLabel) {
    script(recordsTranscript);
    const Speaker again{id(202), id(100), QStringLiteral("system"), QStringLiteral("1"), id(2), false};
    const sql::DatabaseError error = failure([&] {
        write([&](sql::Connection& c) {
            sql::insert(c, Speaker{id(203), id(100), QStringLiteral("system"), QStringLiteral("3"),
                                   std::nullopt, false});
            sql::insert(c, again);
        });
    });
    EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(all<Speaker>("SELECT * FROM speaker ORDER BY rowid"),
              (QList<Speaker>{micSpeaker, unknownVoice}));

    // Labels compare exactly; the same label on another track or meeting is another voice.
    write([&](sql::Connection& c) {
        for (const Speaker& s :
             {Speaker{id(204), id(100), QStringLiteral("system"), QStringLiteral("1 "), std::nullopt, false},
              Speaker{id(205), id(100), QStringLiteral("mic"), QStringLiteral("1"), std::nullopt, false},
              Speaker{id(206), id(101), QStringLiteral("system"), QStringLiteral("1"), std::nullopt, false}})
            sql::insert(c, s);
    });
    EXPECT_EQ(rows("SELECT count(*) FROM speaker"), 5);
}

TEST_F(TranscriptRecordsTest, ValuesCompareAndHashByEveryFieldIdIncluded) {
    script(recordsTranscript);
    const QList<Segment> stored = all<Segment>("SELECT * FROM segment ORDER BY rowid");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0], spoken);
    EXPECT_EQ(qHash(stored[0], 3), qHash(spoken, 3));

    Segment otherId = spoken;
    otherId.id = id(399);
    Segment noLanguage = spoken;
    noLanguage.language.reset();
    Segment emptyLanguage = spoken;
    emptyLanguage.language = QString();
    Segment batch = spoken;
    batch.source = Segment::Source::batch;
    const QSet<Segment> distinct{spoken, stored[0], otherId, noLanguage, emptyLanguage, batch};
    EXPECT_EQ(distinct.size(), 5);
    // Every field takes part in the hash, an absent one differing from an empty one.
    QSet<size_t> hashes;
    for (const Segment& s : distinct)
        hashes.insert(qHash(s, 0));
    EXPECT_EQ(hashes.size(), 5);

    Mention moved = inNotes;
    moved.rangeStart += 2;
    EXPECT_NE(moved, inNotes);
    EXPECT_EQ((QSet<Mention>{inNotes, all<Mention>("SELECT * FROM mention WHERE id = #400").value(0), moved})
                  .size(),
              2);
}
