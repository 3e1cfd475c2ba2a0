#include "MeetingFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "TableSnapshot.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;
using Turn = AppDatabase::SpeakerTurn;

namespace {

Turn turn(const QString& label, qint64 startMs, const QString& text) {
    return Turn{.speaker = label, .startMs = startMs, .endMs = startMs + 400, .text = text, .language = "de"};
}

// The number n of fixture id n, or "-" for none: readable contacts in expectations.
QString numberText(const std::optional<QUuid>& uuid) {
    return uuid ? QStringLiteral("#%1").arg(uuid->data1) : QStringLiteral("-");
}

class TrackReplacementTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(R"(
            INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#4, 'Cara', 0, '2025-01-01 00:00:00.000');
            INSERT INTO dictionaryTerm (id, term, aliases) VALUES (#200, 'Kubernetes', '["kubernetis"]');
        )");
    }

    // "label=contact" of the track's speakers, by label.
    QStringList speakers(const char* track, int meeting = 100) {
        QStringList result;
        for (const Speaker& s : all<Speaker>(qPrintable(
                 QStringLiteral(
                     "SELECT * FROM speaker WHERE meetingId = #%1 AND trackKind = '%2' ORDER BY label")
                     .arg(meeting)
                     .arg(QLatin1String(track)))))
            result.append(s.label + QLatin1Char('=') + numberText(s.contactId));
        return result;
    }
    // "start label text source provider language" of the track's segments, by start.
    QStringList segments(const char* track, int meeting = 100) {
        return read([&](sql::Connection& c) {
            return c.fetchColumn<QString>(fixtures::expand(
                QStringLiteral(
                    "SELECT s.startMs || ' ' || ifnull(p.label, '-') || ' ' || s.text || ' ' || s.source || "
                    "' ' || ifnull(s.provider, '-') || ' ' || ifnull(s.language, '-') || "
                    "iif(s.isEcho, ' echo', '') FROM segment s LEFT JOIN speaker p ON p.id = s.speakerId "
                    "WHERE s.meetingId = #%1 AND s.trackKind = '%2' ORDER BY s.startMs, s.rowid")
                    .arg(meeting)
                    .arg(QLatin1String(track))));
        });
    }
    QStringList participants(int meeting = 100) {
        QStringList result;
        for (const Participant& p : all<Participant>(qPrintable(
                 QStringLiteral("SELECT * FROM participant WHERE meetingId = #%1 ORDER BY contactId")
                     .arg(meeting))))
            result.append(numberText(p.contactId) + QLatin1Char(' ') + toString(p.source));
        return result;
    }
    QStringList snapshot(const QString& table) {
        return read([&](sql::Connection& c) { return fixtures::snapshot(c, table); });
    }
    void checkFullText() {
        write([](sql::Connection& c) { fixtures::checkFullTextIndex(c, QStringLiteral("segmentSearch")); });
    }
};

} // namespace

TEST_F(TrackReplacementTest, TheWholeTrackGetsNewSpeakersThatKeepTheContactsOfTheirLabels) {
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
            (#600, #100, 'system', 'A', #2), (#601, #100, 'system', 'B', #3), (#610, #100, 'mic', '', #1);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider, isEcho) VALUES
            (#400, #100, 'system', #600, 0, 900, 'alt eins', 'live', 'soniox', 0),
            (#401, #100, 'system', #601, 1000, 1900, 'alt zwei', 'batch', 'local', 1),
            (#402, #100, 'system', NULL, 2000, 5000, 'Lücke', 'live', 'gap', 0),
            (#403, #100, 'system', NULL, 6000, 6100, 'ohne Anbieter', 'live', NULL, 0),
            (#410, #100, 'mic', #610, 0, 500, 'mikro', 'live', 'soniox', 0);
        INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual');
        INSERT INTO mention (id, meetingId, contactId, target, segmentId, rangeStart, rangeLength) VALUES
            (#500, #100, #2, 'segment', #400, 0, 3);
        INSERT INTO excludedSegment (segmentId, meetingId) VALUES (#400, #100);
        INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#100, 'online', 1);
    )");
    const auto micSegments = segments("mic");
    const auto meetingRows = snapshot("meeting");
    const auto kindRows = snapshot("meetingKind");

    database->replaceMeetingTrack(id(100), "local",
                                  {turn("A", 100, "Äh, kubernetis läuft"), turn("C", 1000, "Hallo"),
                                   turn("D", 1500, "äh …"), turn("A", 3000, "Noch was"),
                                   turn("C", 200, "Früher")},
                                  "system", std::nullopt);

    EXPECT_EQ(speakers("system"), (QStringList{"A=#2", "C=-"}));
    EXPECT_EQ(segments("system"), (QStringList{"100 A Kubernetes läuft batch local de",
                                               "200 C Früher batch local de", "1000 C Hallo batch local de",
                                               "2000 - Lücke live gap -", "3000 A Noch was batch local de"}));
    // Both old contacts were carried; the manual row now follows the speakers.
    EXPECT_EQ(participants(), (QStringList{"#2 speaker", "#3 speaker"}));
    EXPECT_EQ(rows("SELECT count(*) FROM mention"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM excludedSegment WHERE segmentId = #400"), 1);
    EXPECT_EQ(segments("mic"), micSegments);
    EXPECT_EQ(speakers("mic"), QStringList{"=#1"});
    EXPECT_EQ(snapshot("meeting"), meetingRows);
    EXPECT_EQ(snapshot("meetingKind"), kindRows);
    checkFullText();
}

TEST_F(TrackReplacementTest, OnTheUsersMicrophoneTheVoiceWithMostTurnsBecomesTheUser) {
    const struct {
        const char* kind; // nullptr: no meetingKind row
        QStringList speakers;
        QStringList participants;
    } cases[] = {
        {nullptr, {"1=#3", "2=#1", "3=-"}, {"#1 speaker", "#3 speaker"}},
        {"online", {"1=#3", "2=#1", "3=-"}, {"#1 speaker", "#3 speaker"}},
        {"onSite", {"1=#3", "2=-", "3=-"}, {"#3 speaker"}},
        {"hybrid", {"1=#3", "2=-", "3=-"}, {"#3 speaker"}},
    };
    int n = 300;
    for (const auto& c : cases) {
        ++n;
        SCOPED_TRACE(c.kind ? c.kind : "no kind");
        // The live microphone speaker has the user, which must neither be carried nor count as taken.
        script(qPrintable(QStringLiteral(R"(
            INSERT INTO meeting (id, startedAt, status) VALUES (#%1, '2025-03-04 09:00:00.000', 'finished');
            INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
                (#%1, #%1, 'mic', '', #1), (#%2, #%1, 'mic', '1', #3);
        )")
                              .arg(n)
                              .arg(n + 1000)));
        if (c.kind)
            script(qPrintable(QStringLiteral("INSERT INTO meetingKind (meetingId, kind) VALUES (#%1, '%2')")
                                  .arg(n)
                                  .arg(QLatin1String(c.kind))));
        database->replaceMeetingTrack(id(n), "soniox",
                                      {turn("1", 0, "eins"), turn("2", 1, "zwei"), turn("3", 2, "drei"),
                                       turn("2", 3, "zwei"), turn("3", 4, "drei"), turn("2", 5, "zwei")},
                                      "mic", std::nullopt);
        EXPECT_EQ(speakers("mic", n), c.speakers);
        EXPECT_EQ(participants(n), c.participants);
    }
}

TEST_F(TrackReplacementTest, TheUserStaysWithTheLabelThatCarriesThemAlready) {
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#600, #100, 'mic', '1', #1);
    )");
    database->replaceMeetingTrack(id(100), "soniox",
                                  {turn("1", 0, "eins"), turn("2", 1, "zwei"), turn("2", 2, "zwei")}, "mic",
                                  std::nullopt);
    EXPECT_EQ(speakers("mic"), (QStringList{"1=#1", "2=-"}));
}

TEST_F(TrackReplacementTest, TheUserReplacesTheDominantLabelsContactEvenWhenItsTurnsAreDropped) {
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#600, #100, 'mic', '2', #3);
        INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #3, 'speaker');
    )");
    database->replaceMeetingTrack(id(100), "soniox",
                                  {turn("2", 0, "Äh."), turn("2", 1, "hm, …"), turn("1", 2, "Ja")}, "mic",
                                  std::nullopt);
    EXPECT_EQ(speakers("mic"), QStringList{"1=-"});
    EXPECT_EQ(segments("mic"), QStringList{"2 1 Ja batch soniox de"});
    EXPECT_EQ(participants(), (QStringList{"#1 speaker", "#3 speaker"}));
}

TEST_F(TrackReplacementTest, NoTurnsLeaveTheMarkersAndStillRecordTheOldContacts) {
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
            (#600, #100, 'system', 'A', #4), (#601, #100, 'system', 'B', NULL);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider) VALUES
            (#400, #100, 'system', #600, 0, 900, 'alt', 'live', NULL),
            (#401, #100, 'system', NULL, 2000, 2000, 'Fortgesetzt', 'live', 'gap');
    )");
    database->replaceMeetingTrack(id(100), "soniox", {}, "system", std::nullopt);
    EXPECT_EQ(speakers("system"), QStringList{});
    EXPECT_EQ(segments("system"), QStringList{"2000 - Fortgesetzt live gap -"});
    EXPECT_EQ(participants(), QStringList{"#4 speaker"});
}

TEST_F(TrackReplacementTest, TheTailKeepsEarlierVoicesAndGivesNewOnesFreshLabels) {
    // '1' spoke before and after 5000, 'A' only before, '2' only carries a gap marker after,
    // '7' spoke only after. The microphone is the user's, yet the tail assigns no one.
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
            (#600, #100, 'mic', '1', #2), (#601, #100, 'mic', '2', NULL), (#602, #100, 'mic', 'A', #4),
            (#603, #100, 'mic', '7', #3);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider) VALUES
            (#400, #100, 'mic', #600, 0, 900, 'früh', 'live', 'soniox'),
            (#401, #100, 'mic', #602, 1000, 1900, 'auch früh', 'live', 'soniox'),
            (#402, #100, 'mic', #601, 6000, 6000, 'Lücke', 'live', 'gap'),
            (#403, #100, 'mic', #600, 5500, 5900, 'spät', 'live', 'soniox'),
            (#404, #100, 'mic', #603, 7000, 7900, 'später', 'batch', 'soniox'),
            (#405, #100, 'mic', NULL, 8000, 8100, 'ohne', 'live', NULL);
    )");
    const auto participantRows = snapshot("participant");
    database->replaceMeetingTrack(id(100), "local",
                                  {turn("1", 4000, "zu früh"), turn("1", 5000, "Eins"),
                                   turn("2", 6000, "Zwei"), turn("9", 6500, "äh"), turn("3", 7000, "Drei"),
                                   turn("A", 8000, "Ah ja"), turn("1", 9000, "Eins wieder")},
                                  "mic", 5000);
    EXPECT_EQ(speakers("mic"), (QStringList{"1=#2", "2=-", "3=-", "4=-", "5=-", "6=-", "A=#4"}));
    EXPECT_EQ(
        segments("mic"),
        (QStringList{"0 1 früh live soniox -", "1000 A auch früh live soniox -", "5000 3 Eins batch local de",
                     "6000 2 Lücke live gap -", "6000 4 Zwei batch local de", "7000 5 Drei batch local de",
                     "8000 6 Ah ja batch local de", "9000 3 Eins wieder batch local de"}));
    EXPECT_EQ(snapshot("participant"), participantRows);
    checkFullText();
}

TEST_F(TrackReplacementTest, AFailureLeavesTheTrackAsItWas) {
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#600, #100, 'system', 'A', #2);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
            (#400, #100, 'system', #600, 0, 900, 'alt', 'live');
        CREATE TRIGGER test_refuse BEFORE INSERT ON segment WHEN new.text = 'Boom'
            BEGIN SELECT RAISE(ABORT, 'refused'); END;
    )");
    const QStringList tables{"segment", "speaker", "participant", "mention"};
    const auto before = [&] {
        QStringList all;
        for (const QString& t : tables)
            all += snapshot(t);
        return all;
    }();
    for (const std::optional<qint64> fromMs : {std::optional<qint64>(), std::optional<qint64>(0)}) {
        failure([&] {
            database->replaceMeetingTrack(id(100), "local", {turn("A", 0, "Gut"), turn("B", 10, "Boom")},
                                          "system", fromMs);
        });
        QStringList after;
        for (const QString& t : tables)
            after += snapshot(t);
        EXPECT_EQ(after, before) << (fromMs ? "tail" : "whole");
    }
    checkFullText();
}

TEST_F(TrackReplacementTest, EveryTurnIsStoredAsGivenWhatsoeverItsTextTimesAndLanguage) {
    // Texts a peer may send, times past 32 bits, no language; more turns than one statement takes.
    const struct {
        QString text;
        qint64 startMs;
        std::optional<QString> language;
    } cases[] = {
        {QStringLiteral("Er sagte \"ja\" \\ und 'nein'"), 0, "de"},
        {QStringLiteral("Zeile eins\nZeile zwei\tTab"), 10, "en"},
        {QStringLiteral("Grüße 👋🏽 aus Köln"), 20, std::nullopt},
        {QStringLiteral("vor\u0001nach </script> ]}"), 30, "de"},
        {QStringLiteral("Lang"), 9'007'199'254'740, "de"},
    };
    QList<Turn> turns;
    for (const auto& c : cases)
        turns.append(Turn{.speaker = "A",
                          .startMs = c.startMs,
                          .endMs = c.startMs + 5,
                          .text = c.text,
                          .language = c.language});
    for (int i = 0; i < 9000; ++i)
        turns.append(turn(i % 2 ? "B" : "A", 100 + i, QStringLiteral("Satz %1").arg(i)));
    database->replaceMeetingTrack(id(100), "soniox", turns, "system", std::nullopt);
    std::stable_sort(turns.begin(), turns.end(),
                     [](const Turn& a, const Turn& b) { return a.startMs < b.startMs; });

    const QList<Segment> stored = all<Segment>(
        "SELECT * FROM segment WHERE meetingId = #100 AND trackKind = 'system' ORDER BY startMs, rowid");
    ASSERT_EQ(stored.size(), turns.size());
    for (qsizetype i = 0; i < turns.size(); ++i) {
        SCOPED_TRACE(turns[i].text.toStdString());
        EXPECT_EQ(stored[i].text, turns[i].text);
        EXPECT_EQ(stored[i].startMs, turns[i].startMs);
        EXPECT_EQ(stored[i].endMs, turns[i].endMs);
        EXPECT_EQ(stored[i].language, turns[i].language);
        EXPECT_EQ(stored[i].source, Segment::Source::batch);
        EXPECT_EQ(stored[i].provider, std::optional<QString>("soniox"));
        EXPECT_FALSE(stored[i].isEcho);
    }
    EXPECT_EQ(
        rows("SELECT count(*) FROM segment WHERE meetingId = #100 AND typeof(startMs) || typeof(endMs) <> "
             "'integerinteger'"),
        0);
    EXPECT_EQ(rows("SELECT count(DISTINCT id) FROM segment WHERE meetingId = #100 AND trackKind = 'system'"),
              turns.size());
    EXPECT_EQ(speakers("system"), (QStringList{"A=-", "B=-"}));
    checkFullText();
}

TEST_F(TrackReplacementTest, ADictionaryChangedJustBeforeTheWriteStillCorrectsTheTurns) {
    // The term arrives inside the replacement's own transaction, before its body: after the turns
    // were made ready with the dictionary as it was.
    struct TermOnNextWrite : sql::WriteObserver {
        bool armed = true;
        void writeBegan(sql::Connection& c) override {
            if (!armed) return;
            armed = false;
            c.execute(fixtures::expand(QStringLiteral(
                "INSERT INTO dictionaryTerm (id, term, aliases) VALUES (#201, 'Zenth', '[\"zent\"]')")));
        }
        void writeCommitted(sql::Connection&, const sql::DatabaseChanges&) override {}
    };
    const auto observer = std::make_shared<TermOnNextWrite>();
    database->writer().addWriteObserver(observer);

    for (const std::optional<qint64> fromMs : {std::optional<qint64>(), std::optional<qint64>(0)}) {
        observer->armed = false;
        script("DELETE FROM dictionaryTerm WHERE id = #201");
        observer->armed = true;
        database->replaceMeetingTrack(id(100), "local", {turn("A", 0, "zent und kubernetis")}, "system",
                                      fromMs);
        EXPECT_EQ(segments("system"), QStringList{"0 A Zenth und Kubernetes batch local de"})
            << (fromMs ? "tail" : "whole");
    }
}
