#include "LiveTranscription/LiveTranscript.h"

#include "LiveTranscription/TranscriptionProvider.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace livetranscription;

namespace {

TranscriptSegment seg(TrackKind track, qint64 start, qint64 end, const QString& text) {
    return {QUuid::createUuid(), track, start, end, text, std::nullopt, std::nullopt};
}

template <typename List> std::vector<QString> texts(const List& list) {
    std::vector<QString> result;
    for (const auto& s : list)
        result.push_back(s.text);
    return result;
}

} // namespace

TEST(LiveTranscriptTest, BlankFinalChangesNothingAndKeepsThePreview) {
    LiveTranscript t;
    t.apply(VolatileSegment{seg(TrackKind::mic, 0, 500, "ja")}, TrackKind::mic, 0);
    t.apply(FinalSegment{seg(TrackKind::mic, 0, 1000, " \n\t ")}, TrackKind::mic, 0);
    EXPECT_TRUE(t.finals().empty());
    EXPECT_EQ(t.previews().count(TrackKind::mic), 1u);
}

TEST(LiveTranscriptTest, FinalKeepsItsBlanksAndIsShiftedByTheOffset) {
    LiveTranscript t;
    t.apply(FinalSegment{seg(TrackKind::mic, 500, 1500, " hallo ")}, TrackKind::mic, 2000);
    ASSERT_EQ(t.finals().size(), 1u);
    EXPECT_EQ(t.finals()[0].text, " hallo ");
    EXPECT_EQ(t.finals()[0].startMs, 2500);
    EXPECT_EQ(t.finals()[0].endMs, 3500);
}

TEST(LiveTranscriptTest, OrderByStartKeepsArrivalOrderForEqualStarts) {
    LiveTranscript t;
    t.apply(FinalSegment{seg(TrackKind::mic, 1000, 2000, "a")}, TrackKind::mic, 0);
    t.apply(FinalSegment{seg(TrackKind::system, 1000, 1500, "b")}, TrackKind::system, 0);
    t.apply(FinalSegment{seg(TrackKind::mic, 3000, 3500, "c")}, TrackKind::mic, 0);
    t.apply(FinalSegment{seg(TrackKind::system, 1000, 1200, "d")}, TrackKind::system, 0);
    t.apply(FinalSegment{seg(TrackKind::mic, 10, 20, "e")}, TrackKind::mic, 0);
    EXPECT_EQ(texts(t.finals()), (std::vector<QString>{"e", "a", "b", "d", "c"}));
}

TEST(LiveTranscriptTest, PreviewIsRemovedOnlyByAFinalOfItsTrackThatEndsAfterItsStart) {
    LiveTranscript t;
    t.apply(VolatileSegment{seg(TrackKind::system, 10'000, 11'000, "vor")}, TrackKind::system, 0);
    t.apply(FinalSegment{seg(TrackKind::system, 9'000, 10'000, "x")}, TrackKind::system, 0);
    EXPECT_EQ(t.previews().count(TrackKind::system), 1u);
    t.apply(FinalSegment{seg(TrackKind::mic, 9'000, 20'000, "y")}, TrackKind::mic, 0);
    EXPECT_EQ(t.previews().count(TrackKind::system), 1u);
    t.apply(FinalSegment{seg(TrackKind::system, 9'000, 10'001, "z")}, TrackKind::system, 0);
    EXPECT_EQ(t.previews().count(TrackKind::system), 0u);
}

TEST(LiveTranscriptTest, VolatileReplacesClearsAndMayBeEmpty) {
    LiveTranscript t;
    t.apply(VolatileSegment{seg(TrackKind::mic, 0, 100, "a")}, TrackKind::mic, 50);
    t.apply(VolatileSegment{seg(TrackKind::mic, 0, 200, "")}, TrackKind::mic, 50);
    ASSERT_EQ(t.previews().count(TrackKind::mic), 1u);
    EXPECT_EQ(t.previews().at(TrackKind::mic).text, "");
    EXPECT_EQ(t.previews().at(TrackKind::mic).endMs, 250);
    t.apply(VolatileSegment{std::nullopt}, TrackKind::mic, 0);
    EXPECT_TRUE(t.previews().empty());
}

TEST(LiveTranscriptTest, EarlierMicSegmentIsMarkedWhenItsSystemSegmentArrives) {
    LiveTranscript t;
    const TranscriptSegment m = seg(TrackKind::mic, 1000, 2000, "ja genau");
    t.apply(FinalSegment{m}, TrackKind::mic, 0);
    EXPECT_TRUE(t.echoIDs().isEmpty());
    t.apply(FinalSegment{seg(TrackKind::system, 900, 1900, "Ja, genáu.")}, TrackKind::system, 0);
    EXPECT_TRUE(t.echoIDs().contains(m.id));
    EXPECT_EQ(t.finals().size(), 2u);
    EXPECT_EQ(texts(t.visible()), (std::vector<QString>{"Ja, genáu."}));
    // A later microphone echo is marked on arrival; a system segment never is.
    const TranscriptSegment later = seg(TrackKind::mic, 1200, 2100, "genau ja");
    t.apply(FinalSegment{later}, TrackKind::mic, 0);
    EXPECT_TRUE(t.echoIDs().contains(later.id));
    EXPECT_EQ(t.echoIDs().size(), 2);
}

TEST(LiveTranscriptTest, EchoTestUsesTheSegmentsOwnTrackAndMeetingTime) {
    LiveTranscript t;
    // The system final arrives shifted by its transcriber's offset; the microphone's is not.
    t.apply(FinalSegment{seg(TrackKind::system, 0, 1000, "hallo zusammen")}, TrackKind::system, 60'000);
    const TranscriptSegment m = seg(TrackKind::mic, 60'200, 61'000, "hallo zusammen");
    t.apply(FinalSegment{m}, TrackKind::mic, 0);
    EXPECT_TRUE(t.echoIDs().contains(m.id));
}

TEST(LiveTranscriptTest, StatusIsIgnoredAndGapsAreShifted) {
    LiveTranscript t;
    t.apply(StatusChange{LiveConnectionStatus::connected()}, TrackKind::mic, 0);
    t.apply(TranscriptGap{0, 3000}, TrackKind::system, 1000);
    EXPECT_TRUE(t.finals().empty());
    ASSERT_EQ(t.gaps().size(), 1u);
    EXPECT_EQ(t.gaps()[0], (TrackGap{TrackKind::system, 1000, 4000}));
}

TEST(TranscriptionProviderTest, RawValuesAndOffer) {
    EXPECT_EQ(fromString(QStringLiteral("Soniox"), std::type_identity<TranscriptionProvider>()),
              std::nullopt);
    EXPECT_EQ(fromString(QStringLiteral("soniox"), std::type_identity<TranscriptionProvider>()),
              TranscriptionProvider::soniox);
    QStringList raw;
    for (auto p : allTranscriptionProviders)
        raw.append(toString(p));
    EXPECT_EQ(raw, (QStringList{"apple", "deepgram", "soniox", "local"}));
    EXPECT_EQ(std::vector(offeredTranscriptionProviders.begin(), offeredTranscriptionProviders.end()),
              (std::vector{TranscriptionProvider::soniox, TranscriptionProvider::local,
                           TranscriptionProvider::apple}));
    EXPECT_EQ(displayName(TranscriptionProvider::apple), "PocketSphinx (lokal)");
    EXPECT_EQ(displayName(TranscriptionProvider::local), "Nemotron (lokal)");
    EXPECT_EQ(displayName(TranscriptionProvider::deepgram), "Deepgram Nova-3");
    EXPECT_TRUE(requiresAPIKey(TranscriptionProvider::soniox));
    EXPECT_FALSE(requiresAPIKey(TranscriptionProvider::local));
}

TEST(TranscriptSegmentTest, JsonLeavesOutAbsentSpeakerAndLanguage) {
    TranscriptSegment s = seg(TrackKind::system, 5, 9, "hi");
    const QJsonObject object = s.toJson();
    EXPECT_EQ(QStringList(object.keys()), (QStringList{"endMs", "id", "startMs", "text", "track"}));
    EXPECT_EQ(object.value("track").toString(), "system");
    EXPECT_EQ(TranscriptSegment::fromJson(object), s);

    s.speaker = QStringLiteral("2");
    s.language = QStringLiteral("de");
    EXPECT_EQ(TranscriptSegment::fromJson(s.toJson()), s);

    const auto decoded = TranscriptSegment::fromJson(
        QJsonDocument::fromJson(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","track":"mic","startMs":1,"endMs":2,"text":"x"})")
            .object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->speaker, std::nullopt);
    EXPECT_EQ(decoded->language, std::nullopt);
    EXPECT_EQ(decoded->id, QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    EXPECT_FALSE(TranscriptSegment::fromJson(
        QJsonDocument::fromJson(R"({"id":"x","track":"mic","startMs":1,"endMs":2,"text":"x"})").object()));
}

// Spans that cannot be: one starting before its audio is not kept, one ending before it starts
// ends at its start, so the echo search never looks further back than real spans reach.
TEST(LiveTranscriptTest, ImpossibleSpansAreDroppedOrCut) {
    LiveTranscript t;
    t.apply(FinalSegment{seg(TrackKind::system, -9'000'000'000'000'000, 9'000'000'000'000'000, "weit")},
            TrackKind::system, 0);
    t.apply(VolatileSegment{seg(TrackKind::mic, -1, 100, "vorher")}, TrackKind::mic, 0);
    EXPECT_TRUE(t.finals().empty());
    EXPECT_TRUE(t.previews().empty());
    t.apply(FinalSegment{seg(TrackKind::system, 5000, 1000, "rückwärts gesagt")}, TrackKind::system, 100);
    ASSERT_EQ(t.finals().size(), 1u);
    EXPECT_EQ(t.finals()[0].startMs, 5100);
    EXPECT_EQ(t.finals()[0].endMs, 5100);
    // Still an echo partner at its place.
    t.apply(FinalSegment{seg(TrackKind::mic, 5200, 5900, "rückwärts gesagt")}, TrackKind::mic, 0);
    EXPECT_EQ(t.echoIDs().size(), 1u);
}
