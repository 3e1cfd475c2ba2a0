/*
 * Checks the rules of speaker separation one at a time by calling SeparationResults directly,
 * without running a transcriber or storing a meeting. Several tests walk a table in which the
 * expected value stands beside the input, so a moved threshold shows up in one traced case. The
 * helpers turnsOf and labelCounts belong together: one spreads counts per label into a list of
 * turns, the other counts such a list back. The echo rule is tested twice, first with a small
 * readable example and then with a seeded bulk run whose expected result comes from asking the
 * echo filter about each turn alone.
 */
#include "App/Sources/SpeakerSeparation/SeparationResults.h"
#include "LiveTranscription/EchoFilter.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace app;
using audiocapture::RecordingManifest;
using audiocapture::TrackKind;
using batchtranscription::BatchOptions;
using batchtranscription::BatchProvider;
using batchtranscription::BatchResult;
using Turn = storage::AppDatabase::SpeakerTurn;

// Turns of the given labels with their counts, interleaved the way a conversation runs.
QList<Turn> turnsOf(const QList<std::pair<QString, int>>& counts) {
    QList<Turn> turns;
    // How many turns each label still has to give. A label listed twice would keep only its last
    // count.
    QHash<QString, int> left;
    for (const auto& [label, count] : counts)
        left[label] = count;
    // Each pass takes at most one turn per label, so three turns of 1 and one of 2 come out as 1,
    // 2, 1, 1. The loop ends after a pass that took nothing; with empty counts that is the first
    // pass, and the list stays empty.
    for (bool any = true; any;) {
        any = false;
        for (const auto& [label, count] : counts)
            if (left[label] > 0) {
                --left[label];
                any = true;
                // The size before the append is the index of the new turn, so turn 2 runs from
                // 2000 to 2900 and says "Satz 2". Distinct starts and texts let a test notice a
                // swapped or altered turn.
                const qint64 at = turns.size() * 1000;
                turns.append(
                    Turn{label, at, at + 900, QStringLiteral("Satz %1").arg(turns.size()), std::nullopt});
            }
    }
    return turns;
}

// A label not yet in the hash starts at zero through operator[]. The order of the turns is lost
// here, so a caller has to check it separately.
QHash<QString, int> labelCounts(const QList<Turn>& turns) {
    QHash<QString, int> counts;
    for (const Turn& turn : turns)
        ++counts[turn.speaker];
    return counts;
}

TEST(SeparationRulesTest, StrayVoicesFoldIntoTheDominantOneByTurnCountAndShare) {
    struct Case {
        const char* name;
        QList<std::pair<QString, int>> given;
        QHash<QString, int> expected;
    };
    // The cases fit a limit of five percent of the turns, below which a label goes. 1 of 20 and 2
    // of 40 are exactly five percent and stay; 1 of 21 and 2 of 41 lie under it and go; 3 of 41 is
    // about seven percent and stays. The turns of a label that goes are added to the largest one,
    // so 30 and 2 make 32.
    const QList<Case> cases{
        {"41 turns: labels with one or two turns go", {{"1", 30}, {"2", 9}, {"3", 2}}, {{"1", 32}, {"2", 9}}},
        {"20 turns: nothing merges", {{"1", 19}, {"2", 1}}, {{"1", 19}, {"2", 1}}},
        {"21 turns: a single turn goes", {{"1", 20}, {"2", 1}}, {{"1", 21}}},
        {"40 turns: two turns stay", {{"1", 38}, {"2", 2}}, {{"1", 38}, {"2", 2}}},
        {"41 turns: three turns stay", {{"1", 38}, {"3", 3}}, {{"1", 38}, {"3", 3}}},
        {"one label", {{"7", 2}}, {{"7", 2}}},
        {"no turns", {}, {}},
        {"the dominant label may be any number", {{"2", 1}, {"5", 40}}, {{"5", 41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Turn> given = turnsOf(c.given);
        const QList<Turn> merged = SeparationResults::mergingStrayVoices(given);
        EXPECT_EQ(labelCounts(merged), c.expected);
        // Stops the test on a different length, because the loop below indexes the merged list by
        // the size of the given one.
        ASSERT_EQ(merged.size(), given.size());
        for (qsizetype i = 0; i < given.size(); ++i) {
            // Order, times and words stay; only the label may change.
            EXPECT_EQ(merged[i].startMs, given[i].startMs);
            EXPECT_EQ(merged[i].text, given[i].text);
        }
    }
}

TEST(SeparationRulesTest, UsageIsRecordedPerAudioHourOnlyForBilledProviders) {
    struct Case {
        BatchProvider provider;
        bool relay;
        std::optional<double> costOfHalfAnHour;
    };
    // The amounts are for half an hour, so 0.05 for soniox means 0.10 an hour. No value means that
    // no record may come back, which holds for soniox through the relay and for the local engine
    // with either flag.
    const QList<Case> cases{
        {BatchProvider::deepgram, false, 0.156},
        {BatchProvider::assemblyAI, false, 0.115},
        {BatchProvider::openRouterDeepgram, false, 0.1296},
        {BatchProvider::openRouterAssemblyAI, false, 0.1494},
        {BatchProvider::soniox, false, 0.05},
        {BatchProvider::soniox, true, std::nullopt},
        {BatchProvider::local, false, std::nullopt},
        {BatchProvider::local, true, std::nullopt},
    };
    const QUuid meetingId = QUuid::createUuid();
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    for (const Case& c : cases) {
        SCOPED_TRACE(batchtranscription::toString(c.provider).toStdString() + (c.relay ? " relay" : ""));
        BatchResult result;
        result.provider = c.provider;
        // 30 minutes are 1'800'000 ms. The record counts seconds, hence the quantity of 1800
        // below.
        result.audioDurationMs = 30 * 60 * 1000;
        const auto record = SeparationResults::usageRecord(result, meetingId, now, c.relay);
        // A mismatch ends the test here, so past the next line both optionals hold a value and may
        // be dereferenced.
        ASSERT_EQ(record.has_value(), c.costOfHalfAnHour.has_value());
        if (!record) continue;
        EXPECT_NEAR(record->costUSD, *c.costOfHalfAnHour, 1e-9);
        EXPECT_DOUBLE_EQ(record->quantity, 1800.0);
        EXPECT_EQ(record->provider, batchtranscription::toString(c.provider));
        EXPECT_EQ(record->kind, storage::UsageRecord::Kind::batch);
        EXPECT_EQ(record->meetingId, meetingId);
        EXPECT_EQ(record->date, now);
        EXPECT_FALSE(record->estimated);
    }
}

TEST(SeparationRulesTest, APartIsShiftedByItsStartAndItsTrackOffsetOnce) {
    const QDateTime meetingStart(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    RecordingManifest part;
    part.startedAt = meetingStart.addSecs(90);
    // The system track is listed twice, and the first entry decides: 90'000 + 250 gives 90'250,
    // while 999 is not added.
    part.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, 40},
                   {TrackKind::system, "system.caf", std::nullopt, 250},
                   {TrackKind::system, "system.caf", std::nullopt, 999}};
    EXPECT_EQ(SeparationResults::partOffsetMs(part, meetingStart, TrackKind::system), 90'250);
    EXPECT_EQ(SeparationResults::partOffsetMs(part, meetingStart, TrackKind::mic), 90'040);

    // A track without an offset and a track that is not listed both count as zero, which leaves
    // the 90 seconds between the two starts.
    part.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, std::nullopt}};
    EXPECT_EQ(SeparationResults::partOffsetMs(part, meetingStart, TrackKind::mic), 90'000);
    EXPECT_EQ(SeparationResults::partOffsetMs(part, meetingStart, TrackKind::system), 90'000);

    // A part that began before the meeting is not clamped.
    part.startedAt = meetingStart.addMSecs(-1500);
    EXPECT_EQ(SeparationResults::partOffsetMs(part, meetingStart, TrackKind::system), -1500);
}

TEST(SeparationRulesTest, LabelsAreNumberedAcrossPartsInOrderOfFirstOccurrence) {
    const auto resultOf = [](const QStringList& speakers) {
        BatchResult result;
        for (int i = 0; i < speakers.size(); ++i)
            result.utterances.append(
                {speakers[i], i * 1000, i * 1000 + 500, QStringLiteral("w%1").arg(i), "de"});
        return result;
    };
    // The object remembers the labels it has given out, so one instance has to serve all parts,
    // and the order of the calls decides the numbers.
    SeparationResults::PartLabels labels;
    // A number belongs to a part and a provider label together. A and B of part 0 become 1 and 2,
    // and the second A finds 1 again. A of part 1 becomes 3, because the same letter in another
    // file need not be the same voice, and C becomes 4.
    const QList<Turn> first = labels.turns(0, resultOf({"A", "B", "A"}), 0);
    const QList<Turn> second = labels.turns(1, resultOf({"A", "C"}), 60'000);
    QStringList seen;
    for (const Turn& turn : first + second)
        seen.append(turn.speaker + "@" + QString::number(turn.startMs) + "-" + QString::number(turn.endMs));
    EXPECT_EQ(seen, QStringList({"1@0-500", "2@1000-1500", "1@2000-2500", "3@60000-60500", "4@61000-61500"}));
    EXPECT_EQ(first.first().language, std::optional<QString>("de"));
}

TEST(SeparationRulesTest, SpeakerHintFromInviteesAndItsDiagnosticsText) {
    // The hint is a lower bound that grows in steps: none for 2 invitees, 1 for 3, 2 for 4 and for
    // 6, 3 for 7 and still 3 for 12.
    const QList<std::pair<int, std::optional<QString>>> cases{
        {0, std::nullopt},   {2, std::nullopt},   {3, "mindestens 1"},  {4, "mindestens 2"},
        {6, "mindestens 2"}, {7, "mindestens 3"}, {12, "mindestens 3"},
    };
    for (const auto& [invitees, text] : cases) {
        SCOPED_TRACE(invitees);
        EXPECT_EQ(SeparationResults::hintText(BatchOptions::SpeakerHint::fromCalendar(invitees)), text);
    }
    EXPECT_EQ(SeparationResults::hintText(BatchOptions::SpeakerHint::exactly(4)),
              std::optional<QString>("genau 4"));
}

TEST(SeparationRulesTest, MicrophoneTurnsThatRepeatTheMeetingAudioAreDropped) {
    const auto line = [](const QString& track, qint64 start, qint64 end, const QString& text) {
        storage::Segment segment;
        segment.trackKind = track;
        segment.startMs = start;
        segment.endMs = end;
        segment.text = text;
        return storage::MeetingDocument::Line(segment, QString(), false);
    };
    const QList<storage::MeetingDocument::Line> lines{
        line("system", 10'000, 14'000, "Wir verschieben den Termin auf Donnerstag"),
        line("mic", 10'000, 14'000, "Wir sollten mal lüften"),
    };
    // The system line ends at 14'000. The first turn starts 1400 ms later and is dropped although
    // the case of its first letter differs; the second starts 6000 ms later and stays. The third
    // shares one of its five words with the line, which is too little for an echo.
    const QList<Turn> mic{
        // Heard again from the loudspeaker, starting just within the tolerance.
        {"1", 15'400, 17'000, "wir verschieben den Termin auf Donnerstag", std::nullopt},
        // The same words long afterwards are the room's own.
        {"1", 20'000, 22'000, "wir verschieben den Termin auf Donnerstag", std::nullopt},
        // Only one word in common.
        {"2", 11'000, 12'000, "Donnerstag passt mir gar nicht", std::nullopt},
        // Words of the room's own live line do not count.
        {"2", 11'000, 12'000, "wir sollten mal lüften", std::nullopt},
    };
    QList<qint64> kept;
    for (const Turn& turn : SeparationResults::withoutEchoes(mic, lines))
        kept.append(turn.startMs);
    // 11'000 stands twice because the third and fourth turn start together. The list also shows
    // that the input order is kept.
    EXPECT_EQ(kept, QList<qint64>({20'000, 11'000, 11'000}));
}

TEST(SeparationRulesTest, EchoesOfAManyTurnMeetingAreFoundAsEachTurnAlone) {
    // The oracle: the filter asked for each turn against every system segment.
    QList<storage::MeetingDocument::Line> lines;
    // The same segments as in lines, in the type the filter itself takes, so both ways judge equal
    // data.
    std::vector<livetranscription::TranscriptSegment> system;
    QList<Turn> mic;
    const QStringList vocabulary{"termin", "donnerstag", "angebot", "stand", "messe", "budget", "kunde"};
    quint32 seed = 7;
    // A linear congruential generator with a fixed seed, so each run of the test sees the same
    // meeting. The product wraps at 32 bits, which is defined for unsigned numbers. The shift
    // drops the low bits, which repeat after short periods. The argument must not be zero.
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const auto sentence = [&] {
        QStringList words;
        for (quint32 n = 1 + next(4); n > 0; --n)
            words.append(vocabulary.at(next(vocabulary.size())));
        return words.join(u' ');
    };
    // Segment 17 lasts ten minutes, the others between 500 and 5499 ms. A search that looks back
    // only a short way by start time would miss it for turns near its end.
    for (int i = 0; i < 4000; ++i) {
        storage::Segment segment;
        segment.trackKind = QStringLiteral("system");
        segment.startMs = qint64(next(2'000'000));
        // One long segment among short ones.
        segment.endMs = segment.startMs + (i == 17 ? 600'000 : qint64(500 + next(5000)));
        segment.text = sentence();
        lines.append(storage::MeetingDocument::Line(segment, QString(), false));
        system.push_back({QUuid(), TrackKind::system, segment.startMs, segment.endMs, segment.text,
                          std::nullopt, std::nullopt});
    }
    for (int i = 0; i < 2000; ++i) {
        const qint64 start = qint64(next(2'000'000));
        // Elements in braces are evaluated from left to right, so the length is drawn before the
        // words and the data come out the same with each compiler.
        mic.append({"1", start, start + qint64(500 + next(5000)), sentence(), std::nullopt});
    }
    QElapsedTimer oracleTimer;
    oracleTimer.start();
    QList<qint64> expected;
    // Asks about each of the 2000 turns against the whole list of 4000 segments, which is slow but
    // leaves no room for a wrong shortcut.
    for (const Turn& turn : mic)
        if (!livetranscription::EchoFilter::isEcho(
                {QUuid(), TrackKind::mic, turn.startMs, turn.endMs, turn.text, std::nullopt, std::nullopt},
                system, 1500, 0.6))
            expected.append(turn.startMs);
    const qint64 oracleMs = oracleTimer.elapsed();
    QElapsedTimer timer;
    timer.start();
    const QList<Turn> filtered = SeparationResults::withoutEchoes(mic, lines);
    // The two times are printed and not asserted, so a slow machine cannot fail the test.
    std::printf("2000 microphone turns against 4000 system lines: %lld ms (each turn against every line: %lld ms)\n",
                qint64(timer.elapsed()), oracleMs);
    QList<qint64> kept;
    for (const Turn& turn : filtered)
        kept.append(turn.startMs);
    EXPECT_EQ(kept, expected);
    // Some turns must be kept and some dropped. Otherwise a filter that drops everything or
    // nothing could pass the comparison above.
    EXPECT_GT(kept.size(), 0);
    EXPECT_LT(kept.size(), mic.size());
}

TEST(SeparationRulesTest, ResultFilesAreNamedByProviderAndTrack) {
    // The system track adds no suffix and the microphone adds "-mic", so both results of one
    // provider fit into the same folder.
    EXPECT_EQ(SeparationResults::resultFileName(BatchProvider::soniox, TrackKind::system),
              "batch-soniox.json");
    EXPECT_EQ(SeparationResults::resultFileName(BatchProvider::local, TrackKind::mic),
              "batch-local-mic.json");
    EXPECT_EQ(SeparationResults::resultFileName(BatchProvider::openRouterAssemblyAI, TrackKind::mic),
              "batch-openrouter-assemblyai-mic.json");
}

TEST(SeparationRulesTest, OnlyTheOnDeviceEngineHearsTheRoom) {
    // Walks the shared list of providers, so one that is added there is tested here without a
    // change and has to answer false.
    for (const BatchProvider provider : batchtranscription::allBatchProviders) {
        SCOPED_TRACE(batchtranscription::toString(provider).toStdString());
        EXPECT_EQ(SeparationResults::micUploadCovered(provider), provider == BatchProvider::local);
    }
}

} // namespace
