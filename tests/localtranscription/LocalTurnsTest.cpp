#include "LocalTranscription/LocalTurns.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace localtranscription;
using batchtranscription::BatchUtterance;
using LocalTurns::Turn;
using LocalTurns::Word;

namespace {
BatchUtterance u(const char* speaker, qint64 start, qint64 end, const char* text) {
    return {QLatin1String(speaker), start, end, QString::fromUtf8(text), std::nullopt};
}
} // namespace

TEST(LocalTurns, OwnerByShareOfTheTurnThenByMidpoint) {
    const std::vector<Turn> turns{{QStringLiteral("A"), 5.0, 10.6}, {QStringLiteral("B"), 10.6, 11.2}};
    EXPECT_EQ(LocalTurns::owner({QStringLiteral("x"), 10.0, 11.0}, turns), QStringLiteral("B"));
    EXPECT_EQ(LocalTurns::owner({QStringLiteral("x"), 1.0, 2.0}, {}), std::nullopt);
    // Touching a turn at one point is no overlap: with B overlapping a little, B owns the word.
    const std::vector<Turn> apart{{QStringLiteral("A"), 0.0, 1.0}, {QStringLiteral("B"), 2.7, 40.0}};
    EXPECT_EQ(LocalTurns::owner({QStringLiteral("x"), 1.0, 2.8}, apart), QStringLiteral("B"));
    // Equal scores and equal distances: the earlier turn in the list.
    const std::vector<Turn> equal{{QStringLiteral("A"), 0.0, 2.0}, {QStringLiteral("B"), 2.0, 4.0}};
    EXPECT_EQ(LocalTurns::owner({QStringLiteral("x"), 1.5, 2.5}, equal), QStringLiteral("A"));
    const std::vector<Turn> around{{QStringLiteral("A"), 0.0, 1.0}, {QStringLiteral("B"), 3.0, 4.0}};
    EXPECT_EQ(LocalTurns::owner({QStringLiteral("x"), 2.0, 2.0}, around), QStringLiteral("A"));
}

TEST(LocalTurns, MergeNumbersSpeakersByFirstWordAndJoinsWithinThePause) {
    const std::vector<Turn> turns{{QStringLiteral("S7"), 0.0, 3.0},
                                  {QStringLiteral("S2"), 3.0, 10.0},
                                  {QStringLiteral("S9"), 20.0, 30.0}};
    const std::vector<Word> words{{QStringLiteral("a"), 0.0, 1.0},
                                  {QStringLiteral("b"), 2.5, 2.9}, // 1.5 s after a: joins
                                  {QStringLiteral("c"), 3.5, 4.0},
                                  {QStringLiteral("d"), 5.5001, 6.0}, // more than 1.5 s: new utterance
                                  {QStringLiteral("e"), 6.5, 7.0}};
    EXPECT_EQ(
        LocalTurns::merge(words, turns, 1.5),
        (QList<BatchUtterance>{u("1", 0, 2900, "a b"), u("2", 3500, 4000, "c"), u("2", 5500, 7000, "d e")}));
    // Without turns every word has the label 1.
    EXPECT_EQ(LocalTurns::merge(words, {}, 1.5),
              (QList<BatchUtterance>{u("1", 0, 4000, "a b c"), u("1", 5500, 7000, "d e")}));
}

TEST(LocalTurns, SplitCutsLongUtterances) {
    struct Case {
        const char* name;
        std::vector<Word> words;
        QList<BatchUtterance> expected;
    } cases[] = {
        {"at a sentence end",
         {{QStringLiteral("Hallo."), 0.0, 14.0},
          {QStringLiteral("Welt"), 14.5, 29.0},
          {QStringLiteral("heute"), 29.5, 31.0}},
         {u("1", 0, 14000, "Hallo."), u("1", 14500, 31000, "Welt heute")}},
        {"the last word that fits is no candidate",
         {{QStringLiteral("eins"), 0, 10},
          {QStringLiteral("zwei."), 10.5, 20},
          {QStringLiteral("drei."), 20.5, 29},
          {QStringLiteral("vier"), 29.5, 31}},
         {u("1", 0, 20000, "eins zwei."), u("1", 20500, 31000, "drei. vier")}},
        {"at the longest pause",
         {{QStringLiteral("a"), 0, 9},
          {QStringLiteral("b"), 10, 19},
          {QStringLiteral("c"), 19.2, 29.9},
          {QStringLiteral("d"), 30.5, 32}},
         {u("1", 0, 9000, "a"), u("1", 10000, 32000, "b c d")}},
        {"exactly 30 s stays whole",
         {{QStringLiteral("a"), 0, 10}, {QStringLiteral("b"), 11, 30}},
         {u("1", 0, 30000, "a b")}},
        {"one word of any length stays whole", {{QStringLiteral("lang"), 0, 45}}, {u("1", 0, 45000, "lang")}},
        {"a first word longer than the maximum stands alone",
         {{QStringLiteral("a"), 0, 31}, {QStringLiteral("b"), 31.5, 33}, {QStringLiteral("c"), 33.2, 34}},
         {u("1", 0, 31000, "a"), u("1", 31500, 34000, "b c")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalTurns::build(c.words, {}, 1.5, 30.0), c.expected) << c.name;
}

TEST(LocalTurns, SplitAlignsUtterancesWithTheirWordsByTokenCount) {
    // The second utterance's words are found after the first's, although both carry the same text.
    const std::vector<Word> words{{QStringLiteral("ja ja"), 0, 1},
                                  {QStringLiteral("x"), 2, 31},
                                  {QStringLiteral("y."), 31.5, 32},
                                  {QStringLiteral("z"), 40, 75}};
    const QList<BatchUtterance> merged{u("1", 0, 32000, "ja ja x y."), u("2", 40000, 75000, "z")};
    EXPECT_EQ(LocalTurns::split(merged, words, 30.0),
              (QList<BatchUtterance>{u("1", 0, 1000, "ja ja"), u("1", 2000, 32000, "x y."),
                                     u("2", 40000, 75000, "z")}));
}
