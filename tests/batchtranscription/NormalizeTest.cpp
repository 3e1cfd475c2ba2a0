/*
 * Pins down how raw speaker turns become a transcript: blank turns go, the rest is sorted by
 * start, speakers are numbered in the order they first appear, neighbouring turns of one speaker
 * are joined, and the list is cut to a maximum. The second argument of normalize() is the gap in
 * milliseconds below which turns are joined. Most cases compare whole lists built with turn(), so
 * that label, times, text and language are checked together.
 */
#include "BatchTranscription/Normalize.h"

#include <gtest/gtest.h>

namespace {

using namespace batchtranscription;

BatchUtterance turn(const char* speaker, qint64 start, qint64 end, const char* text,
                    std::optional<QString> language = std::nullopt) {
    return {QString::fromUtf8(speaker), start, end, QString::fromUtf8(text), std::move(language)};
}

TEST(NormalizeTest, EmptyAndBlankInputGiveNothing) {
    EXPECT_TRUE(normalize({}, 1000).isEmpty());
    // U+3000 is the ideographic space: blank is meant in the Unicode sense, not only for ASCII.
    EXPECT_TRUE(normalize({turn("A", 0, 10, "  "), turn("B", 20, 30, "\n\t\u3000")}, 1000).isEmpty());
}

TEST(NormalizeTest, MergesSameSpeakerOnlyBelowTheGap) {
    // 999 ms apart merge, 1000 ms apart stay separate.
    EXPECT_EQ(normalize({turn("A", 0, 1000, "eins"), turn("A", 1999, 2500, "zwei")}, 1000),
              (QList{turn("1", 0, 2500, "eins zwei")}));
    EXPECT_EQ(normalize({turn("A", 0, 1000, "eins"), turn("A", 2000, 2500, "zwei")}, 1000),
              (QList{turn("1", 0, 1000, "eins"), turn("1", 2000, 2500, "zwei")}));
}

TEST(NormalizeTest, AShortTurnInsideALongOneDoesNotShortenIt) {
    // The second turn starts before the first has ended, so the gap is 2000 - 9000 = -7000 and
    // they merge. The end is the later of the two, 9000, not that of the turn added last.
    EXPECT_EQ(normalize({turn("A", 0, 9000, "lang"), turn("A", 2000, 3000, "kurz")}, 1000),
              (QList{turn("1", 0, 9000, "lang kurz")}));
}

TEST(NormalizeTest, OtherSpeakersInBetweenPreventAMerge) {
    // The second turn of A starts only 150 ms after its first one ended. It still stays apart,
    // because a turn is merged only with the one directly before it.
    EXPECT_EQ(normalize({turn("A", 0, 100, "a"), turn("B", 150, 200, "b"), turn("A", 250, 300, "c")}, 1000),
              (QList{turn("1", 0, 100, "a"), turn("2", 150, 200, "b"), turn("1", 250, 300, "c")}));
}

TEST(NormalizeTest, LabelsFollowTheFirstKeptTurnOfEachSpeaker) {
    // Sorted by start first; "spk-9" speaks first. "ghost" has only a blank turn and gets no number.
    const auto result = normalize({turn("spk-2", 5000, 6000, "später"), turn("ghost", 100, 200, " "),
                                   turn("spk-9", 0, 1000, "zuerst"), turn("x", 3000, 3500, "dann")},
                                  1000);
    EXPECT_EQ(result, (QList{turn("1", 0, 1000, "zuerst"), turn("2", 3000, 3500, "dann"),
                             turn("3", 5000, 6000, "später")}));
}

TEST(NormalizeTest, EqualStartsKeepTheirOrderAndAMergeKeepsTheFirstLanguage) {
    // All three start at 100, so only a stable sort keeps B, A, B. Were the two turns of B to
    // become neighbours, they would overlap by 100 ms and merge even with a gap of 0.
    const auto result =
        normalize({turn("B", 100, 200, "b1"), turn("A", 100, 150, "a1"), turn("B", 100, 300, "b2", "en")}, 0);
    EXPECT_EQ(result,
              (QList{turn("1", 100, 200, "b1"), turn("2", 100, 150, "a1"), turn("1", 100, 300, "b2", "en")}));

    // Each text is trimmed before the two are joined with a single space.
    EXPECT_EQ(normalize({turn("A", 0, 100, " hallo ", "de"), turn("A", 150, 400, "hello\n", "en")}, 1000),
              (QList{turn("1", 0, 400, "hallo hello", "de")}));
}

// Turns of one speaker right after each other merge only while the text stays within its bound:
// not onto a text that already holds the longest, and never past twice that.
TEST(NormalizeTest, AMergeNeverMakesATextLongerThanItsBound) {
    // Each turn lasts 10 ms and the rows start them 20 ms apart. The gap of 10 ms is far below
    // 1000, so the text's length alone decides about a merge.
    const auto said = [](qsizetype length, qint64 start) {
        return BatchUtterance{"A", start, start + 10, QString(length, u'a'), std::nullopt};
    };
    const qsizetype longest = longestUtteranceText;
    // The joining space counts: 1500 + 1 + 1500 = 3001, and (longest - 1) + 1 + longest is just
    // twice the longest. One letter more and the turns stay apart. The rows with 1500 hold only
    // while the constant lies above 1500 and not above 3001.
    const struct {
        const char* name;
        QList<BatchUtterance> turns;
        QList<qsizetype> lengths;
    } table[] = {
        {"short texts merge", {said(1500, 0), said(1500, 20)}, {3001}},
        {"not onto a text at the longest", {said(1500, 0), said(1500, 20), said(10, 40)}, {3001, 10}},
        {"just below the longest still takes one more", {said(longest - 1, 0), said(10, 20)}, {longest + 10}},
        {"up to twice the longest", {said(longest - 1, 0), said(longest, 20)}, {2 * longest}},
        {"not past twice the longest",
         {said(longest - 1, 0), said(longest + 1, 20)},
         {longest - 1, longest + 1}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        QList<qsizetype> lengths;
        for (const BatchUtterance& turn : normalize(row.turns, 1000))
            lengths.append(turn.text.size());
        EXPECT_EQ(lengths, row.lengths);
    }
}

TEST(MajorityTest, MostFrequentOrNothing) {
    EXPECT_EQ(majority({}), std::nullopt);
    EXPECT_EQ(majority({"de", "en", "de"}), "de");
    EXPECT_EQ(majority({"en"}), "en");
    const auto tie = majority({"de", "en"});
    // On a tie either value will do; callers must not count on the first.
    EXPECT_TRUE(tie == "de" || tie == "en");
}

} // namespace

namespace {

TEST(NormalizeTest, ATranscriptKeepsAtMostItsBoundOfTurnsTheEarliestFirst) {
    // Two speakers taking turns never merge; given in reverse so that the sort decides which stay.
    const qsizetype given = maxUtterances + 5;
    QList<BatchUtterance> turns;
    for (qsizetype i = given - 1; i >= 0; --i)
        turns.append({i % 2 ? QStringLiteral("B") : QStringLiteral("A"), i * 10, i * 10 + 5, QStringLiteral("w"), {}});
    const QList<BatchUtterance> kept = normalize(turns, 1000);
    ASSERT_EQ(kept.size(), maxUtterances);
    EXPECT_EQ(kept.first().startMs, 0);
    // Turn i starts at i · 10, so the last one kept has the index maxUtterances - 1.
    EXPECT_EQ(kept.last().startMs, (maxUtterances - 1) * 10);
}

} // namespace
