#include "MeetingFixtures.h"
#include "Sql/Record.h"

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

// Meeting #100 after speaker separation. Contacts: #1 self "Ich", #2 Anna, #3 Ben.
//   system "1" #201 (3 segments + 2 echoes), Anna
//   system "2" #202 (3 segments), nobody
//   system "3" #203 (only echo segments)
//   mic    ""  #200 (1 segment), nobody; the live microphone
//   mic    "1" #204 (3 segments), Anna; a voice in the room
//   mic    "2" #205 (5 segments), marked unknown
// Anna is a "speaker" participant, Ben a "manual" one.
const char* const separatedMeeting = R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#200, #100, 'mic', '', NULL, 0),
    (#201, #100, 'system', '1', #2, 0),
    (#202, #100, 'system', '2', NULL, 0),
    (#203, #100, 'system', '3', NULL, 0),
    (#204, #100, 'mic', '1', #2, 0),
    (#205, #100, 'mic', '2', NULL, 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider, isEcho)
SELECT randomblob(16), #100, 'system', #201, i, i, 'a', 'batch', 'soniox', 0 FROM n WHERE i <= 3
UNION ALL SELECT randomblob(16), #100, 'system', #201, i, i, 'a', 'batch', 'soniox', 1 FROM n WHERE i <= 2
UNION ALL SELECT randomblob(16), #100, 'system', #202, i, i, 'b', 'batch', 'soniox', 0 FROM n WHERE i <= 3
UNION ALL SELECT randomblob(16), #100, 'system', #203, i, i, 'c', 'batch', 'soniox', 1 FROM n
UNION ALL SELECT randomblob(16), #100, 'mic', #200, i, i, 'd', 'live', NULL, 0 FROM n WHERE i <= 1
UNION ALL SELECT randomblob(16), #100, 'mic', #204, i, i, 'e', 'batch', 'soniox', 0 FROM n WHERE i <= 3
UNION ALL SELECT randomblob(16), #100, 'mic', #205, i, i, 'f', 'batch', 'soniox', 0 FROM n;
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'speaker'), (#100, #3, 'manual');
)";

class SpeakersTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(separatedMeeting);
    }
    // "name:source" of every participant row of #100, by name.
    QString participants() {
        return value(
            "SELECT COALESCE(group_concat(entry, ' '), '') FROM (SELECT contact.name || ':' || source "
            "AS entry FROM participant JOIN contact ON contact.id = participant.contactId "
            "WHERE meetingId = #100 ORDER BY contact.name)");
    }
    QString summaries() {
        QStringList entries;
        for (const AppDatabase::SpeakerSummary& s : database->speakers(id(100)))
            entries.append(QStringLiteral("%1=%2").arg(s.displayName).arg(s.segmentCount));
        return entries.join(QLatin1Char(' '));
    }
    qint64 segmentsOf(int speaker) {
        return rows(
            QStringLiteral("SELECT COUNT(*) FROM segment WHERE speakerId = #%1").arg(speaker).toUtf8());
    }
};

TEST_F(SpeakersTest, summariesCountNonEchoSegmentsAndNameEverySpeaker) {
    // Most segments first; equal counts keep "system" before "mic", then label order. The
    // speaker with only echoes is left out.
    EXPECT_EQ(summaries(), QStringLiteral("Im Raum B (unbekannt)=5 Anna=3 Sprecher B=3 Anna=3 Ich=1"));
    const QList<AppDatabase::SpeakerSummary> list = database->speakers(id(100));
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[1].speaker.id, id(201));
    EXPECT_EQ(list[1].contact->name, QStringLiteral("Anna"));
    EXPECT_EQ(list[2].contact, std::nullopt);
    // "Sprecher B" and "Ich" wait for a person; the unknown voice does not.
    EXPECT_EQ(database->unassignedSpeakerCount(id(100)), 2);
}

TEST_F(SpeakersTest, assigningAPersonMakesThemASpeakerParticipant) {
    // Ben was added by hand: the assignment claims his row.
    database->assignSpeaker(id(202), id(3));
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker Ben:speaker"));
    EXPECT_EQ(database->unassignedSpeakerCount(id(100)), 1);

    // Unlinking writes no participant row and Ben's goes with his last speaker.
    database->assignSpeaker(id(202), std::nullopt);
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker"));
    EXPECT_EQ(value("SELECT quote(contactId IS NULL) FROM speaker WHERE id = #202"), QStringLiteral("1"));
}

TEST_F(SpeakersTest, reassigningKeepsTheOldPersonWhileAnotherSpeakerCarriesThem) {
    // Anna keeps speaking on the microphone voice, so her row stays.
    database->assignSpeaker(id(201), id(3));
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker Ben:speaker"));
    database->assignSpeaker(id(204), id(1));
    EXPECT_EQ(participants(), QStringLiteral("Ben:speaker Ich:speaker"));
}

TEST_F(SpeakersTest, aManualParticipantStaysWhenTheirLastSpeakerGoes) {
    script("UPDATE participant SET source = 'manual' WHERE contactId = #2");
    database->assignSpeaker(id(201), std::nullopt);
    database->markSpeakerUnknown(id(204));
    EXPECT_EQ(participants(), QStringLiteral("Anna:manual Ben:manual"));
}

TEST_F(SpeakersTest, thePersonsSecondVoiceOnATrackJoinsTheFirst) {
    // Speaker "2" of the system track is Anna too: its lines move to speaker "1", and it goes.
    database->assignSpeaker(id(202), id(2));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM speaker WHERE id = #202"), 0);
    EXPECT_EQ(segmentsOf(201), 8);
    EXPECT_EQ(value("SELECT label FROM speaker WHERE id = #201"), QStringLiteral("1"));
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker Ben:manual"));

    // On another track the same person is no join: each voice keeps its lines.
    database->assignSpeaker(id(203), id(3));
    database->assignSpeaker(id(205), id(3));
    EXPECT_EQ(segmentsOf(203), 5);
    EXPECT_EQ(segmentsOf(205), 5);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM speaker WHERE contactId = #3"), 2);

    // The same on the microphone track: the unknown voice joins Anna's microphone voice.
    database->assignSpeaker(id(205), id(2));
    EXPECT_EQ(segmentsOf(204), 8);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM speaker WHERE id = #205"), 0);
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker Ben:speaker"));
}

TEST_F(SpeakersTest, joiningAwayTheOldPersonsLastSpeakerRemovesTheirRow) {
    script("UPDATE speaker SET contactId = #3 WHERE id = #202;"
           "UPDATE participant SET source = 'speaker' WHERE contactId = #3;");
    database->assignSpeaker(id(202), id(2));
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker"));
}

TEST_F(SpeakersTest, markingUnknownDropsThePersonAndAssigningClearsTheMark) {
    database->markSpeakerUnknown(id(201));
    EXPECT_EQ(value("SELECT (contactId IS NULL) || isUnknown FROM speaker WHERE id = #201"),
              QStringLiteral("11"));
    // The microphone voice still carries Anna.
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker Ben:manual"));
    database->markSpeakerUnknown(id(204));
    EXPECT_EQ(participants(), QStringLiteral("Ben:manual"));
    EXPECT_EQ(summaries(), QStringLiteral("Im Raum B (unbekannt)=5 Sprecher A (unbekannt)=3 Sprecher B=3 "
                                          "Im Raum A (unbekannt)=3 Ich=1"));

    database->assignSpeaker(id(205), id(3));
    EXPECT_EQ(value("SELECT quote(isUnknown) FROM speaker WHERE id = #205"), QStringLiteral("0"));
    EXPECT_EQ(summaries().section(QLatin1Char(' '), 0, 0), QStringLiteral("Ben=5"));
}

TEST_F(SpeakersTest, unknownSpeakerIdsAndContactsWithoutRowsChangeNothing) {
    const QString before = summaries();
    database->assignSpeaker(id(299), id(3));
    database->markSpeakerUnknown(id(299));
    EXPECT_EQ(summaries(), before);
    EXPECT_EQ(participants(), QStringLiteral("Anna:speaker Ben:manual"));
    // A contact id without its row fails the write, which leaves the speaker as it was.
    failure([&] { database->assignSpeaker(id(202), id(98)); });
    EXPECT_EQ(summaries(), before);
}

TEST_F(SpeakersTest, aSpeakerWhoseContactRowIsGoneShowsItsFallbackName) {
    database->writer().writeWithoutTransaction([](sql::Connection& db) {
        fixtures::script(db, QStringLiteral("PRAGMA foreign_keys = OFF; UPDATE speaker SET contactId = #97 "
                                            "WHERE id = #202; PRAGMA foreign_keys = ON;"));
    });
    EXPECT_EQ(database->speakers(id(100))[2].displayName, QStringLiteral("Sprecher B"));
    EXPECT_EQ(database->unassignedSpeakerCount(id(100)), 2);
}

TEST_F(SpeakersTest, roomSpeakersAndBatchProvider) {
    EXPECT_TRUE(database->hasRoomSpeakers(id(100)));
    EXPECT_EQ(database->batchProvider(id(100)), QStringLiteral("soniox"));
    script("DELETE FROM speaker WHERE trackKind = 'mic' AND label <> ''");
    // Only the live microphone speaker: however much it said, it is no voice in the room.
    EXPECT_FALSE(database->hasRoomSpeakers(id(100)));

    EXPECT_EQ(database->batchProvider(id(101)), std::nullopt);
    script(
        "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, provider)"
        " VALUES (#310, #101, 'mic', 0, 1, 'x', 'batch', NULL), (#311, #101, 'mic', 0, 1, 'x', 'live', 'x')");
    EXPECT_EQ(database->batchProvider(id(101)), std::nullopt);
}

TEST_F(SpeakersTest, meetingFieldsAreSetAndMissingMeetingsIgnored) {
    database->setSummaryDetail(QStringLiteral("compact"), id(100));
    database->confirmSpeakers(id(100), utc(2025, 3, 4, 9, 5, 7, 120));
    EXPECT_EQ(value("SELECT summaryDetail || ' ' || speakersConfirmedAt FROM meeting WHERE id = #100"),
              QStringLiteral("compact 2025-03-04 09:05:07.120"));
    database->setSummaryDetail(QStringLiteral("compact"), id(999));
    database->confirmSpeakers(id(999), utc(2025, 3, 4));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meeting"), 2);
}

// Contacts for the search: the self contact "Ich", "Anna", "Ben" and these.
const char* const searchContacts = R"(
INSERT INTO contact (id, name, aliases, isSelf, createdAt) VALUES
    (#4, 'josé garcía', '[]', 0, '2025-01-01 00:00:00.000'),
    (#5, 'Zoe', '["Jürgen"]', 0, '2025-01-01 00:00:00.000'),
    (#6, 'Émile', '["Juergen Two"]', 0, '2025-01-01 00:00:00.000');
)";

TEST_F(SpeakersTest, searchFoldsCaseAndMarksButDoesNotTransliterate) {
    script(searchContacts);
    const auto found = [&](const char* query) {
        QStringList names;
        for (const Contact& c : database->searchContacts(QString::fromUtf8(query)))
            names.append(c.name);
        return names.join(QLatin1Char(','));
    };
    // Blank: everyone, the user first, then code-point order ("Z" before "j" before "É").
    EXPECT_EQ(found(" \t "), QStringLiteral("Ich,Anna,Ben,Zoe,josé garcía,Émile"));
    EXPECT_EQ(found("JOSE GARCIA"), QStringLiteral("josé garcía"));
    EXPECT_EQ(found("\tGarc "), QStringLiteral("josé garcía"));
    EXPECT_EQ(found("jurgen"), QStringLiteral("Zoe"));    // alias, umlaut folded away
    EXPECT_EQ(found("Jürgen"), QStringLiteral("Zoe"));    // not "Juergen"
    EXPECT_EQ(found("juergen"), QStringLiteral("Émile")); // not "Jürgen"
    EXPECT_EQ(found("ch"), QStringLiteral("Ich"));
    // Line breaks are not trimmed.
    EXPECT_EQ(found("anna\n"), QString());
}

TEST_F(SpeakersTest, createContactKeepsOneCardPerSystemContactAndRescansNotes) {
    script("UPDATE meeting SET notes = '- [ ] @Zoe schickt das Angebot' WHERE id IN (#100, #101);"
           "UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #101;");
    const Contact zoe{.id = id(5),
                      .name = QStringLiteral("Zoe"),
                      .createdAt = utc(2025, 3, 1),
                      .systemContactId = QStringLiteral("card-1")};
    EXPECT_EQ(database->createContact(zoe), zoe);
    // The notes of the meeting not in the trash now name Zoe as the task's assignee.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM actionItem WHERE meetingId = #100 AND assigneeContactId = #5"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM actionItem WHERE meetingId = #101"), 0);

    Contact again = zoe;
    again.id = id(6);
    again.name = QStringLiteral("Zoë");
    EXPECT_EQ(database->createContact(again), zoe);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM contact WHERE systemContactId = 'card-1'"), 1);

    // Without a card, nothing is matched and no name is checked.
    const Contact blank{.id = id(7), .name = QString(), .createdAt = utc(2025, 3, 1)};
    EXPECT_EQ(database->createContact(blank), blank);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM contact"), 5);
}

Template standard(int n, const char* name) {
    return Template{
        .id = id(n), .name = QString::fromUtf8(name), .purpose = QStringLiteral("p"), .sections = {}};
}

TEST_F(SpeakersTest, oneTemplateAlwaysRemains) {
    // The fixture has one template, #12: it cannot go, nor can an id that names nothing.
    for (int n : {12, 99}) {
        try {
            database->deleteTemplate(id(n));
            ADD_FAILURE() << "deleted";
        } catch (const StorageError& error) {
            EXPECT_EQ(error, StorageError::lastTemplate());
            EXPECT_EQ(error.description(), QStringLiteral("Das letzte Template kann nicht gelöscht werden."));
        }
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM template"), 1);

    database->save(standard(13, "Kurz"));
    script("UPDATE meeting SET templateId = #12 WHERE id = #100;"
           "INSERT INTO scopeTemplate (scopeId, templateId) VALUES (#11, #12);");
    database->deleteTemplate(id(99)); // two templates: an unknown id deletes nothing, no error
    EXPECT_EQ(rows("SELECT COUNT(*) FROM template"), 2);
    database->deleteTemplate(id(12));
    EXPECT_EQ(database->templates(), QList<Template>{standard(13, "Kurz")});
    EXPECT_EQ(value("SELECT quote(templateId) FROM meeting WHERE id = #100"), QStringLiteral("NULL"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM scopeTemplate"), 0);
}

TEST_F(SpeakersTest, templatesAreEnsuredOnlyIntoAnEmptyTableAndSavedWithoutLimit) {
    database->ensureTemplate(standard(13, "Anders"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM template"), 1);

    for (int n : {13, 14, 15})
        database->save(standard(n, n == 14 ? "ähnlich" : n == 13 ? "Zweit" : "Beta"));
    Template renamed = standard(13, "Alpha");
    database->save(renamed);
    QStringList names;
    for (const Template& t : database->templates())
        names.append(t.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Standard"),
                                  QStringLiteral("ähnlich")}));

    script("DELETE FROM template");
    database->ensureTemplate(standard(16, "Neu"));
    EXPECT_EQ(database->templates(), QList<Template>{standard(16, "Neu")});
}

} // namespace
