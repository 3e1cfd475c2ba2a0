#include "Storage/People/MentionScanner.h"

#include "MeetingFixtures.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;
using support::TextRange;

namespace {

using fixtures::contact;

// Anna Berg before Anna, so that a prefix search in contact order would pick the wrong one.
const QList<Contact> people{
    contact(1, QStringLiteral("Anna")),
    contact(2, QStringLiteral("Anna Berg")),
    contact(3, QStringLiteral("Ben"), {QStringLiteral("Benni"), QString(), QStringLiteral(" \t ")}),
};

struct Expected {
    int contact;
    TextRange range;
};

} // namespace

namespace storage::MentionScanner {
void PrintTo(const Match& m, std::ostream* os) {
    *os << "{contact #" << m.contactId.data1 << ", " << m.range.start << "+" << m.range.length << "}";
}
void PrintTo(const UnknownMention& m, std::ostream* os) {
    *os << "{" << m.name.toStdString() << ", " << m.range.start << "+" << m.range.length << "}";
}
} // namespace storage::MentionScanner

TEST(MentionScannerMatches, ResolveTheLongestNameAtWordBoundariesIgnoringCaseAndDiacritics) {
    const struct {
        QString text;
        QList<Expected> expected;
    } cases[] = {
        {QStringLiteral("Frag @Anna Berg morgen"), {{2, {5, 10}}}},
        {QStringLiteral("@Anna, kommst du?"), {{1, {0, 5}}}},
        {QStringLiteral("@anna berg"), {{2, {0, 10}}}},
        {QStringLiteral("@Änna!"), {{1, {0, 5}}}},
        // A decomposed "Ä" is two units: the range is what was found in the text.
        {QStringLiteral("@A\u0308nna"), {{1, {0, 6}}}},
        // Before: letters and digits glue, punctuation and another "@" do not.
        {QStringLiteral("x@Anna"), {}},
        {QStringLiteral("7@Anna"), {}},
        {QStringLiteral("(@Anna)"), {{1, {1, 5}}}},
        {QStringLiteral("Ende.@Anna"), {{1, {5, 5}}}},
        {QStringLiteral("@@Anna"), {{1, {1, 5}}}},
        // After: letters, digits and "-" glue, an apostrophe or a full stop does not.
        {QStringLiteral("@Annabel"), {}},
        {QStringLiteral("@Anna2"), {}},
        {QStringLiteral("@Anna-Lena"), {}},
        {QStringLiteral("@Anna's Idee"), {{1, {0, 5}}}},
        {QStringLiteral("bei @Anna."), {{1, {4, 5}}}},
        // Aliases resolve to their contact; empty and blank ones never match.
        {QStringLiteral("@Benni und @Ben"), {{3, {0, 6}}, {3, {11, 4}}}},
        {QStringLiteral("@ und @\t"), {}},
        // Sorted by location, UTF-16 units counted (the emoji is two).
        {QStringLiteral("👍 @Ben, @Anna Berg und @Anna"), {{3, {3, 4}}, {2, {9, 10}}, {1, {24, 5}}}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        QList<MentionScanner::Match> expected;
        for (const Expected& e : c.expected)
            expected.append({id(e.contact), e.range});
        EXPECT_EQ(MentionScanner::matches(c.text, people), expected) << c.text.toStdString();
    }
}

TEST(MentionScannerUnknown, ReportsCapitalisedNamesThatNoContactResolves) {
    const struct {
        QString text;
        QList<MentionScanner::UnknownMention> expected;
    } cases[] = {
        {QStringLiteral("Mit @Clara Stein reden"), {{QStringLiteral("Clara Stein"), {4, 12}}}},
        {QStringLiteral("mit @clara reden"), {}},
        // Overlaps the resolved "@Anna": not reported.
        {QStringLiteral("@Anna Schmidt"), {}},
        {QStringLiteral("a@Clara .@Clara @Clara"), {{QStringLiteral("Clara"), {16, 6}}}},
        {QStringLiteral("@O'Neil und @O'Neil"),
         {{QStringLiteral("O'Neil"), {0, 7}}, {QStringLiteral("O'Neil"), {12, 7}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MentionScanner::unknown(c.text, people), c.expected) << c.text.toStdString();
}

TEST(MentionScannerActiveQuery, IsTheWordBeingTypedAfterAnAt) {
    const QString fortyOne(41, u'a');
    const struct {
        QString text;
        qsizetype cursor;
        std::optional<MentionScanner::ActiveQuery> expected;
    } cases[] = {
        {QStringLiteral("Hallo @Ann"), 10, {{{6, 4}, QStringLiteral("Ann")}}},
        // The rest of the word after the cursor belongs to the query.
        {QStringLiteral("@Anna kommt"), 3, {{{0, 5}, QStringLiteral("Anna")}}},
        {QStringLiteral("@Anna-Lena, ja"), 2, {{{0, 10}, QStringLiteral("Anna-Lena")}}},
        {QStringLiteral("Hi @Anna Be"), 11, {{{3, 8}, QStringLiteral("Anna Be")}}},
        {QStringLiteral("(@An"), 4, {{{1, 3}, QStringLiteral("An")}}},
        {QStringLiteral("\u201E@An"), 4, {{{1, 3}, QStringLiteral("An")}}},
        {QStringLiteral("x\n@An"), 5, {{{2, 3}, QStringLiteral("An")}}},
        {QStringLiteral("@"), 1, {{{0, 1}, QString()}}},
        {QStringLiteral("@") + fortyOne.left(40), 41, {{{0, 41}, fortyOne.left(40)}}},
        {QStringLiteral("@") + fortyOne, 42, std::nullopt},
        {QStringLiteral("@An\nna"), 6, std::nullopt},
        {QStringLiteral("@An\u2028na"), 6, std::nullopt},
        {QStringLiteral("@ Anna"), 6, std::nullopt},
        {QStringLiteral("@a b c d"), 8, std::nullopt},
        {QStringLiteral("x@Ann"), 5, std::nullopt},
        {QStringLiteral("Ann"), 3, std::nullopt},
        {QStringLiteral("@Ann"), 5, std::nullopt},
        {QStringLiteral("@Ann"), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto actual = MentionScanner::activeQuery(c.text, c.cursor);
        EXPECT_EQ(actual.has_value(), c.expected.has_value()) << c.text.toStdString() << " @" << c.cursor;
        if (actual && c.expected) {
            EXPECT_EQ(actual->range, c.expected->range) << c.text.toStdString() << " @" << c.cursor;
            EXPECT_EQ(actual->query, c.expected->query) << c.text.toStdString() << " @" << c.cursor;
        }
    }
}

namespace {

class ReplaceMentionsTest : public fixtures::MeetingLibraryTest {};

} // namespace

TEST_F(ReplaceMentionsTest, RewritesOnlyTheRowsOfThatMeetingAndTarget) {
    script(R"(
        INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength) VALUES
            (#500, #100, #3, 'notes', 0, 4),
            (#501, #100, #3, 'summary', 0, 4),
            (#502, #101, #3, 'notes', 0, 4);
    )");
    write([](sql::Connection& db) {
        AppDatabase::replaceMentions(fixtures::id(100), Mention::Target::notes,
                                     QStringLiteral("👍 @Anna und @anna"), db);
    });
    const auto mentions = all<Mention>("SELECT * FROM mention WHERE meetingId = #100 AND target = 'notes' "
                                       "ORDER BY rangeStart");
    ASSERT_EQ(mentions.size(), 2);
    EXPECT_EQ(mentions[0].contactId, id(2));
    EXPECT_EQ(mentions[0].rangeStart, 3);
    EXPECT_EQ(mentions[0].rangeLength, 5);
    EXPECT_FALSE(mentions[0].segmentId);
    EXPECT_EQ(mentions[1].rangeStart, 13);
    EXPECT_EQ(rows(R"(SELECT count(*) FROM mention WHERE id IN (#501, #502))"), 2);

    write([](sql::Connection& db) {
        AppDatabase::replaceMentions(fixtures::id(100), Mention::Target::notes, QStringLiteral("niemand"),
                                     db);
    });
    EXPECT_EQ(rows("SELECT count(*) FROM mention WHERE meetingId = #100 AND target = 'notes'"), 0);
}
