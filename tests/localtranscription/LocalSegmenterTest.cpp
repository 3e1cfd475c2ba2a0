#include "LocalTranscription/LocalSegmenter.h"

#include "Scripted.h"

using namespace localtranscription;
using scripted::word;
using Section = LocalSegmenter::Section;

TEST(LocalSegmenter, ClosesAfterAPauseOfOneSecond) {
    LocalSegmenter s;
    s.add(std::vector<TokenTiming>{word(QStringLiteral("Guten"), 0.2, 0.5),
                                   word(QStringLiteral("Morgen."), 0.6, 1.1)});
    EXPECT_TRUE(s.closed(2.0).empty());
    EXPECT_EQ(LocalSegmenter::section(s.pending), (Section{QStringLiteral("Guten Morgen."), 200, 1100}));
    EXPECT_EQ(s.closed(2.2), (std::vector<Section>{{QStringLiteral("Guten Morgen."), 200, 1100}}));
    EXPECT_TRUE(s.pending.empty());
}

TEST(LocalSegmenter, DropsTokensWithoutText) {
    LocalSegmenter s;
    s.add(std::vector<TokenTiming>{{QStringLiteral("<blank>"), 0, 0, 0.1, 0},
                                   {QString(), 0, 0.1, 0.2, 0},
                                   word(QStringLiteral("ja"), 0.3, 0.4),
                                   {QStringLiteral("<pad>"), 0, 0.5, 0.6, 0}});
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].text, QChar(0x2581) + QStringLiteral("ja"));
}

TEST(LocalSegmenter, LongTextIsCutAtItsLastSentenceEndWithinTheMaximum) {
    LocalSegmenter s;
    s.add(std::vector<TokenTiming>{
        word(QStringLiteral("Erstens"), 0.0, 1.0), word(QStringLiteral("fertig."), 19.0, 20.0),
        word(QStringLiteral("Zweitens"), 21.0, 22.0), word(QStringLiteral("noch."), 24.0, 26.0),
        word(QStringLiteral("offen"), 26.5, 27.0)});
    // "noch." ends 26 s after the start: beyond 25 s, so the cut is at "fertig.".
    EXPECT_EQ(s.closed(27.1), (std::vector<Section>{{QStringLiteral("Erstens fertig."), 0, 20000}}));
    EXPECT_EQ(LocalSegmenter::section(s.pending),
              (Section{QStringLiteral("Zweitens noch. offen"), 21000, 27000}));
}

TEST(LocalSegmenter, LongTextWithoutASentenceEndClosesWhole) {
    LocalSegmenter s;
    s.add(std::vector<TokenTiming>{word(QStringLiteral("immer"), 0.0, 1.0),
                                   word(QStringLiteral("weiter"), 25.5, 26.0)});
    EXPECT_EQ(s.closed(26.0), (std::vector<Section>{{QStringLiteral("immer weiter"), 0, 26000}}));
    // A sentence end only on the last word closes everything as well.
    s.add(std::vector<TokenTiming>{word(QStringLiteral("a"), 30.0, 31.0),
                                   word(QStringLiteral("b."), 50.0, 55.5)});
    EXPECT_EQ(s.closed(55.5), (std::vector<Section>{{QStringLiteral("a b."), 30000, 55500}}));
}
