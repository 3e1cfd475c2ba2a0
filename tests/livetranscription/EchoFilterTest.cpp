#include "LiveTranscription/EchoFilter.h"

#include "LiveTranscription/LiveTranscript.h"

#include <gtest/gtest.h>
#include <random>

using namespace livetranscription;

namespace {

TranscriptSegment segment(TrackKind track, qint64 start, qint64 end, const QString& text) {
    return {QUuid::createUuid(), track, start, end, text, std::nullopt, std::nullopt};
}

TranscriptSegment mic(qint64 start, qint64 end, const QString& text) {
    return segment(TrackKind::mic, start, end, text);
}

TranscriptSegment sys(qint64 start, qint64 end, const QString& text) {
    return segment(TrackKind::system, start, end, text);
}

} // namespace

TEST(EchoFilterTest, WordsFoldCaseAndAccentsAndSplitOnEverythingElse) {
    EXPECT_EQ(EchoFilter::words(QStringLiteral("3,5 Mio.")), (QStringList{"3", "5", "mio"}));
    EXPECT_EQ(EchoFilter::words(QStringLiteral("E-Mail")), (QStringList{"e", "mail"}));
    EXPECT_EQ(EchoFilter::words(QStringLiteral("Über Café\nuber")), (QStringList{"uber", "cafe", "uber"}));
    EXPECT_EQ(EchoFilter::words(QStringLiteral(" ...!? ")), QStringList());
    // A letter outside the Basic Multilingual Plane stays inside its word.
    EXPECT_EQ(EchoFilter::words(QStringLiteral("a\U00020000b c")), (QStringList{"a\U00020000b", "c"}));
}

TEST(EchoFilterTest, ShareRules) {
    struct Case {
        const char* name;
        QString micText;
        QString systemText;
        bool echo;
    };
    const Case cases[] = {
        {"only punctuation", "...", "... ja", false},
        {"no text", "", "ja", false},
        {"two words need both", "ja genau", "ja nein", false},
        {"two words both found", "ja genau", "Ja, genau.", true},
        {"five words, three match", "eins zwei drei vier fünf", "eins zwei drei", true},
        {"five words, two match", "eins zwei drei vier fünf", "eins zwei", false},
        {"four words, two match", "eins zwei drei vier", "eins zwei", false},
        {"four words, three match", "eins zwei drei vier", "eins zwei drei", true},
        {"ten words, six match", "a b c d e f g h i j", "a b c d e f", true},
        {"ten words, five match", "a b c d e f g h i j", "a b c d e", false},
        {"a repeated word needs two occurrences", "ja ja ja nein", "ja nein", false},
        {"two occurrences match twice", "ja ja ja nein", "ja ja nein", true},
    };
    for (const Case& c : cases) {
        const TranscriptSegment system[] = {sys(0, 1000, c.systemText)};
        EXPECT_EQ(EchoFilter::isEcho(mic(0, 1000, c.micText), system, 1500, 0.6), c.echo) << c.name;
    }
}

TEST(EchoFilterTest, OneOrTwoWordsNeedEveryWordWhateverTheShare) {
    const TranscriptSegment system[] = {sys(0, 1000, "ja")};
    EXPECT_FALSE(EchoFilter::isEcho(mic(0, 1000, "ja genau"), system, 1500, 0.1));
    EXPECT_TRUE(EchoFilter::isEcho(mic(0, 1000, "Ja!"), system, 1500, 0.1));
}

TEST(EchoFilterTest, ToleranceBoundsAreInclusive) {
    const TranscriptSegment m = mic(10'000, 12'000, "ja genau");
    struct Case {
        qint64 start, end;
        bool echo;
    };
    const Case cases[] = {
        {7'000, 8'500, true},    // ends exactly 1500 ms before the microphone segment starts
        {7'000, 8'499, false},   // 1501 ms before
        {13'500, 15'000, true},  // starts exactly 1500 ms after it ends
        {13'501, 15'000, false}, // 1501 ms after
    };
    for (const Case& c : cases) {
        const TranscriptSegment system[] = {sys(c.start, c.end, "ja genau")};
        EXPECT_EQ(EchoFilter::isEcho(m, system, 1500, 0.6), c.echo) << c.start << "-" << c.end;
    }
    EXPECT_FALSE(EchoFilter::isEcho(m, {}, 1500, 0.6));
}

TEST(EchoFilterTest, NeighbouringSystemSegmentsArePooled) {
    const TranscriptSegment system[] = {sys(0, 2000, "wir sehen"), sys(2000, 4000, "uns morgen früh")};
    EXPECT_TRUE(EchoFilter::isEcho(mic(500, 3500, "wir sehen uns morgen früh"), system, 1500, 0.6));
    EXPECT_FALSE(
        EchoFilter::isEcho(mic(500, 3500, "wir sehen uns morgen früh"), std::span(system, 1), 1500, 0.6));
}

// The transcript compares only segments near each other in time; its echo marks must be exactly
// those of the plain test of every microphone segment against every system segment.
TEST(EchoFilterTest, TranscriptMarksEqualTheAllPairsTestOnALongRandomTranscript) {
    std::mt19937 random(20240601);
    const QStringList vocabulary{"ja",    "nein", "genau",    "morgen", "Termin", "Angebot", "Kunde", "Preis",
                                 "Woche", "gut",  "schlecht", "über",   "Café",   "E-Mail",  "3,5",   "Mio."};
    auto sentence = [&](int words) {
        QStringList parts;
        for (int i = 0; i < words; ++i)
            parts.append(vocabulary.at(random() % vocabulary.size()));
        return parts.join(QLatin1Char(' '));
    };
    LiveTranscript transcript;
    std::vector<TranscriptSegment> all;
    qint64 clock[2] = {0, 0};
    for (int i = 0; i < 3000; ++i) {
        const int track = random() % 2;
        const qint64 start = clock[track] + static_cast<qint64>(random() % 1500);
        const qint64 end = start + 300 + static_cast<qint64>(random() % 6000);
        clock[track] = start + static_cast<qint64>(random() % 2500);
        TranscriptSegment s =
            segment(track ? TrackKind::system : TrackKind::mic, start, end, sentence(1 + random() % 6));
        // Now and then an echo of a recent system segment, slightly off in time.
        if (track == 0 && random() % 3 == 0) {
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                if (it->track == TrackKind::system) {
                    s.text = it->text.toUpper();
                    s.startMs = it->startMs + 400;
                    s.endMs = it->endMs + 400;
                    break;
                }
            }
        }
        all.push_back(s);
        transcript.apply(FinalSegment{s}, s.track, 0);
    }
    std::vector<TranscriptSegment> system;
    for (const auto& s : all) {
        if (s.track == TrackKind::system) system.push_back(s);
    }
    QSet<QUuid> expected;
    for (const auto& s : all) {
        if (s.track == TrackKind::mic && EchoFilter::isEcho(s, system, 1500, 0.6)) expected.insert(s.id);
    }
    EXPECT_GT(expected.size(), 100);
    EXPECT_EQ(transcript.echoIDs(), expected);
}
