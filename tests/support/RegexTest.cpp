/*
 * Checks compiling, searching, replacing, escaping and copying of regular expressions with ICU's
 * syntax and rules. Most tests run a table of cases through Regex::make, which gives an empty
 * result for a bad pattern, and compare ranges of start and length in UTF-16 units. Two small
 * helpers turn matches into such ranges, so a missing match can be compared like any other value.
 * The last tests cover copies that outlive their source and one regex used by eight threads.
 */
#include "Support/Regex.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using support::Regex;
using support::TextRange;
using Option = Regex::Option;

namespace {

// Stands for no match and for a group that took no part. An empty match differs from it by its
// valid start, as in {1, 0}.
const TextRange none{-1, 0};

// Gives the range of the whole match, or none, so that tables can list hits and misses in one
// column.
TextRange firstRange(const Regex& regex, const QString& text, qsizetype from = 0) {
    const auto match = regex.firstMatch(text, from);
    return match ? match->range() : none;
}

QList<TextRange> allRanges(const Regex& regex, const QString& text) {
    QList<TextRange> ranges;
    for (const auto& match : regex.allMatches(text))
        ranges.append(match.range());
    return ranges;
}

} // namespace

TEST(Regex, OptionsChangeMatchingAsInIcu) {
    struct Case {
        const char* name;
        QString pattern;
        Regex::Options options;
        QString text;
        TextRange expected;
    };
    // Options mostly come in pairs, the same pattern without and with the option, so a row fails
    // if the option is ignored or is on by default. In the last row the "äh" inside "Kähme" has
    // letters around it, so only "ÄH" at 6 with length 2 matches.
    const Case cases[] = {
        {"case matters by default", QStringLiteral("äpfel"), {}, QStringLiteral("ÄPFEL"), none},
        {"caseInsensitive",
         QStringLiteral("äpfel"),
         Option::caseInsensitive,
         QStringLiteral("x ÄPFEL"),
         {2, 5}},
        {"blanks count by default", QStringLiteral("a b # c"), {}, QStringLiteral("ab"), none},
        {"allowCommentsAndWhitespace",
         QStringLiteral("a b # c"),
         Option::allowCommentsAndWhitespace,
         QStringLiteral("xab"),
         {1, 2}},
        {"metacharacters by default", QStringLiteral("a.b"), {}, QStringLiteral("axb"), {0, 3}},
        {"ignoreMetacharacters",
         QStringLiteral("a.b"),
         Option::ignoreMetacharacters,
         QStringLiteral("axb a.b"),
         {4, 3}},
        {"dot stops at a line break", QStringLiteral("a.b"), {}, QStringLiteral("a\nb"), none},
        {"dotMatchesLineSeparators",
         QStringLiteral("a.b"),
         Option::dotMatchesLineSeparators,
         QStringLiteral("a\nb"),
         {0, 3}},
        {"caret only at the start", QStringLiteral("^b"), {}, QStringLiteral("a\nb"), none},
        {"anchorsMatchLines",
         QStringLiteral("^b$"),
         Option::anchorsMatchLines,
         QStringLiteral("a\nb\nc"),
         {2, 1}},
        {"line separator ends a line",
         QStringLiteral("^b"),
         Option::anchorsMatchLines,
         QStringLiteral("a\u2028b"),
         {2, 1}},
        {"useUnixLineSeparators", QStringLiteral("^b"),
         Option::anchorsMatchLines | Option::useUnixLineSeparators, QStringLiteral("a\u2028b"), none},
        {"simple word boundaries", QStringLiteral(R"(\bdon\b)"), {}, QStringLiteral("don't"), {0, 3}},
        {"useUnicodeWordBoundaries", QStringLiteral(R"(\bdon\b)"), Option::useUnicodeWordBoundaries,
         QStringLiteral("don't"), none},
        {"property classes and look-around",
         QStringLiteral(R"((?<![\p{L}\p{N}])äh(?![\p{L}\p{N}]))"),
         Option::caseInsensitive,
         QStringLiteral("Kähme ÄH."),
         {6, 2}},
    };
    for (const Case& c : cases) {
        const auto regex = Regex::make(c.pattern, c.options);
        ASSERT_TRUE(regex) << c.name;
        EXPECT_EQ(firstRange(*regex, c.text), c.expected) << c.name;
        // A row that expects none has an invalid range, so matches() must agree with firstMatch()
        // on hits and misses alike.
        EXPECT_EQ(regex->matches(c.text), c.expected.isValid()) << c.name;
    }
}

TEST(Regex, RejectsPatternsThatDoNotCompile) {
    // The last pattern fails because ICU needs a look-behind of bounded length, and "a+" has no
    // upper bound.
    for (const char* pattern : {"(", "a)", "[a-", "a{2,1}", "*a", R"(\p{NoSuchProperty})", "(?<!a+)b"})
        EXPECT_FALSE(Regex::make(QString::fromUtf8(pattern))) << pattern;
    // The same look-behind with an upper bound of three does compile.
    EXPECT_TRUE(Regex::make(QStringLiteral("(?<!a{1,3})b")));
}

TEST(Regex, RangesCountUtf16UnitsAndMarkAbsentGroups) {
    // The two alternatives exclude each other, so one of the groups is absent in any match.
    const auto regex = Regex::make(QStringLiteral("😀(x)|(y)"));
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->captureGroupCount(), 2);
    const auto match = regex->firstMatch(QStringLiteral("a😀x"));
    ASSERT_TRUE(match);
    // The whole match counts as group 0, so two groups give three ranges.
    EXPECT_EQ(match->count(), 3);
    // The emoji takes two units: the match starts at 1 and is 3 long, and the "x" in group 1 sits
    // at 3.
    EXPECT_EQ(match->range(0), (TextRange{1, 3}));
    EXPECT_EQ(match->captured(0), QStringLiteral("😀x"));
    EXPECT_EQ(match->range(1), (TextRange{3, 1}));
    EXPECT_EQ(match->range(2), none);
    EXPECT_TRUE(match->captured(2).isNull());
    // A number past the last group gives the same result as an absent group.
    EXPECT_EQ(match->range(3), none);
    // A group that matched empty is present, unlike one that took no part.
    const auto empty = Regex::make(QStringLiteral("a(b*)c"))->firstMatch(QStringLiteral("ac"));
    ASSERT_TRUE(empty);
    // "b*" took part but matched nothing between "a" and "c", so it has a real position and an
    // empty string that is not null.
    EXPECT_EQ(empty->range(1), (TextRange{1, 0}));
    EXPECT_FALSE(empty->captured(1).isNull());
}

TEST(Regex, FirstMatchFromAnOffsetStillSeesTheTextBefore) {
    const auto behind = Regex::make(QStringLiteral("(?<=a)b"));
    // The search starts at the "b" itself, and the look-behind still finds the "a" before the
    // offset. From 2 the next hit is the "b" at 3.
    EXPECT_EQ(firstRange(*behind, QStringLiteral("abab"), 1), (TextRange{1, 1}));
    EXPECT_EQ(firstRange(*behind, QStringLiteral("abab"), 2), (TextRange{3, 1}));
    const auto anchored = Regex::make(QStringLiteral("^b"));
    // The caret keeps meaning the start of the text and does not move to the offset.
    EXPECT_EQ(firstRange(*anchored, QStringLiteral("ab"), 1), none);
    // An offset past the end finds nothing, and neither does a negative one below.
    EXPECT_EQ(firstRange(*anchored, QStringLiteral("ab"), 3), none);
    EXPECT_EQ(firstRange(*behind, QStringLiteral("ab"), -1), none);
}

TEST(Regex, AllMatchesAdvancePastEmptyMatches) {
    struct Case {
        QString pattern;
        QString text;
        QList<TextRange> expected;
    };
    // In "baaac" the pattern "a*" matches empty at 0, then the run from 1 to 3, then empty at 4
    // directly after it and at 5, the end. After an empty match the search moves on by a whole
    // character, so the emoji gives 0 and 2 but never 1. Matches do not overlap: "aaaaa" holds two
    // of "aa", and the last "a" is left.
    const Case cases[] = {
        {QStringLiteral("x*"), QStringLiteral("ab"), {{0, 0}, {1, 0}, {2, 0}}},
        {QStringLiteral("a*"), QStringLiteral("baaac"), {{0, 0}, {1, 3}, {4, 0}, {5, 0}}},
        {QStringLiteral("\\b"), QStringLiteral("hi yo"), {{0, 0}, {2, 0}, {3, 0}, {5, 0}}},
        {QStringLiteral("a|"), QStringLiteral("😀"), {{0, 0}, {2, 0}}},
        {QStringLiteral("aa"), QStringLiteral("aaaaa"), {{0, 2}, {2, 2}}},
        {QStringLiteral("z"), QString(), {}},
        {QStringLiteral(""), QString(), {{0, 0}}},
    };
    for (const Case& c : cases) {
        const auto regex = Regex::make(c.pattern);
        ASSERT_TRUE(regex) << c.pattern.toStdString();
        EXPECT_EQ(allRanges(*regex, c.text), c.expected) << c.pattern.toStdString();
    }
}

TEST(Regex, ReplaceAllFollowsTemplateRules) {
    struct Case {
        QString pattern;
        QString text;
        QString templ;
        QString expected;
    };
    // Replacing "a*" in "baaac" follows the matches listed in the test above: a dash before "b",
    // one for the run, one before "c" and one at the end. "$12" with a single group is read as
    // group 1 followed by a literal 2, hence "b2". "$9" does no harm where nothing matches, since
    // the template is then not used.
    const Case cases[] = {
        {QStringLiteral(R"((\w+)@(\w+))"), QStringLiteral("a@b, c@d"), QStringLiteral("$2 at $1"),
         QStringLiteral("b at a, d at c")},
        {QStringLiteral("a*"), QStringLiteral("baaac"), QStringLiteral("-"), QStringLiteral("-b--c-")},
        {QStringLiteral(R"([ \t]+([,.]))"), QStringLiteral("a , b ."), QStringLiteral("$1"),
         QStringLiteral("a, b.")},
        {QStringLiteral("(b)"), QStringLiteral("abc"), QStringLiteral(R"([$0|\$1|\\|$12])"),
         QStringLiteral(R"(a[b|$1|\|b2]c)")},
        {QStringLiteral("(?<word>b)"), QStringLiteral("abc"), QStringLiteral("<${word}>"),
         QStringLiteral("a<b>c")},
        {QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("$9"), QStringLiteral("abc")},
        {QStringLiteral("😀"), QStringLiteral("a😀b😀"), QStringLiteral("é"), QStringLiteral("aébé")},
        // A template that names a group the pattern lacks, or ends in "$", leaves the text alone;
        // a "\" at the end is dropped.
        {QStringLiteral("(b)"), QStringLiteral("abc"), QStringLiteral("$2"), QStringLiteral("abc")},
        {QStringLiteral("(b)"), QStringLiteral("abc"), QStringLiteral("x$"), QStringLiteral("abc")},
        {QStringLiteral("(b)"), QStringLiteral("abc"), QStringLiteral("x\\"), QStringLiteral("axc")},
    };
    for (const Case& c : cases) {
        const auto regex = Regex::make(c.pattern);
        ASSERT_TRUE(regex) << c.pattern.toStdString();
        EXPECT_EQ(regex->replaceAll(c.text, c.templ), c.expected) << c.pattern.toStdString();
    }
    // Each match grows by two units, so the result is twice as long as the 10,000 units that go
    // in.
    const QString big = QStringLiteral("ab").repeated(5000);
    EXPECT_EQ(Regex::make(QStringLiteral("b"))->replaceAll(big, QStringLiteral("xyz")),
              QStringLiteral("axyz").repeated(5000));
}

TEST(Regex, EscapedPatternMatchesExactlyTheText) {
    // Holds every printable ASCII character, so each metacharacter is included, then letters
    // outside ASCII, an emoji and whitespace.
    QString everything;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        everything.append(QChar(c));
    everything += QStringLiteral("äß😀\t\n");
    const QStringList texts = {everything, QStringLiteral("S.A.P."), QStringLiteral("$1 \\Q"),
                               QStringLiteral("a]b")};
    for (const QString& text : texts) {
        const auto regex = Regex::make(Regex::escapedPattern(text));
        ASSERT_TRUE(regex) << text.toStdString();
        // The brackets around the text put the match at 1, and its length must be the full size in
        // units, with the emoji counted as two.
        EXPECT_EQ(firstRange(*regex, QStringLiteral("<") + text + QStringLiteral(">")),
                  (TextRange{1, text.size()}))
            << text.toStdString();
    }
    EXPECT_EQ(Regex::escapedPattern(QStringLiteral("S.A.P. (1+1)")), QStringLiteral(R"(S\.A\.P\. \(1\+1\))"));
    // An unescaped dot would match the "x" here, so this fails if escaping leaves the dots alone.
    EXPECT_FALSE(
        Regex::make(Regex::escapedPattern(QStringLiteral("S.A.P.")))->matches(QStringLiteral("SxAxPx")));
}

TEST(Regex, EscapedTemplateIsInsertedLiterally) {
    // The group matters: without escaping, "$1" would insert the matched "x" and not the two
    // characters themselves.
    const auto regex = Regex::make(QStringLiteral("(x)"));
    for (const QString& replacement : {QStringLiteral("$1"), QStringLiteral("\\"),
                                       QStringLiteral("US$ 5 \\n ${a} $"), QStringLiteral("plain")})
        EXPECT_EQ(regex->replaceAll(QStringLiteral("axb"), Regex::escapedTemplate(replacement)),
                  QStringLiteral("a") + replacement + QStringLiteral("b"))
            << replacement.toStdString();
}

TEST(Regex, NamedGroupsResolveToNumbers) {
    const auto regex = Regex::make(QStringLiteral(R"((?<year>\d{4})-(?<month>\d\d))"));
    EXPECT_EQ(regex->groupNumber(QStringLiteral("year")), 1);
    EXPECT_EQ(regex->groupNumber(QStringLiteral("month")), 2);
    // An unknown name gives no number; it must not be confused with 0, the whole match.
    EXPECT_EQ(regex->groupNumber(QStringLiteral("day")), std::nullopt);
}

TEST(Regex, CopiesOutliveTheOriginal) {
    std::optional<Regex> copy;
    {
        const auto original = Regex::make(QStringLiteral("b+"), Option::caseInsensitive);
        // The original is used once more after the copy and is gone when the block ends, so the
        // checks below rely on the copy alone.
        copy = original;
        EXPECT_EQ(firstRange(*original, QStringLiteral("aBb")), (TextRange{1, 2}));
    }
    EXPECT_EQ(firstRange(*copy, QStringLiteral("aBbb")), (TextRange{1, 3}));
    EXPECT_EQ(copy->pattern(), QStringLiteral("b+"));
    EXPECT_EQ(copy->options(), Regex::Options(Option::caseInsensitive));
}

TEST(Regex, OneRegexServesManyThreadsAtOnce) {
    const auto regex = Regex::make(QStringLiteral(R"((\d+)-(\d+))"));
    ASSERT_TRUE(regex);
    // Atomic because several threads may add to it at the same time.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop counter is captured by value, since it changes while the threads run; the rest
        // is shared by reference.
        threads.emplace_back([&, t] {
            // Every thread has its own text and copy, so a shared matcher would mix up the results.
            const Regex mine = t % 2 ? *regex : Regex(*regex);
            // Both the numbers and the repeat count depend on the thread: thread 3 has "3-21 " 23
            // times.
            const QString text = QStringLiteral("%1-%2 ").arg(t).arg(t * 7).repeated(20 + t);
            for (int i = 0; i < 300; ++i) {
                const auto matches = mine.allMatches(text);
                // For thread 3 this means 23 matches, the last with "21" in its second group.
                if (matches.size() != 20 + t || matches.last().captured(2) != QString::number(t * 7)) ++wrong;
                // Only the matched part is replaced, so the blank after each pair stays: "3-21 "
                // becomes "21 ".
                if (mine.replaceAll(text, QStringLiteral("$2")) !=
                    QStringLiteral("%1 ").arg(t * 7).repeated(20 + t))
                    ++wrong;
            }
        });
    }
    // Joining comes before the count is read and before regex, which the threads refer to, is
    // destroyed.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}
