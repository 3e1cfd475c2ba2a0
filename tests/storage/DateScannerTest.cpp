#include "Storage/People/DateScanner.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace storage;
using support::TextRange;

namespace {

QStringList found(const QString& text) {
    QStringList pieces;
    for (const TextRange& range : DateScanner::ranges(text))
        pieces.append(text.mid(range.start, range.length));
    return pieces;
}

} // namespace

TEST(DateScanner, FindsEachKindOfExpressionWholeAndOnlyWhereNothingGluesToIt) {
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        // Dotted dates, with their year and with a German weekday before them.
        {QStringLiteral("bis 12.3. fertig"), {QStringLiteral("12.3.")}},
        {QStringLiteral("am 12.03.2025"), {QStringLiteral("12.03.2025")}},
        {QStringLiteral("am 12.03.25."), {QStringLiteral("12.03.25")}},
        {QStringLiteral("Mo., 12.03. Termin"), {QStringLiteral("Mo., 12.03.")}},
        {QStringLiteral("so 4.5."), {QStringLiteral("so 4.5.")}},
        {QStringLiteral("Montag, 12.03."), {QStringLiteral("Montag"), QStringLiteral("12.03.")}},
        // A letter, digit or full stop before, a letter or digit after: nothing.
        {QStringLiteral("x12.03."), {}},
        {QStringLiteral("112.03."), {}},
        {QStringLiteral("Ende.12.03."), {}},
        {QStringLiteral("12.03.20255"), {}},
        {QStringLiteral("3.12.Kickoff"), {}},
        // ISO dates and calendar weeks.
        {QStringLiteral("Release 2025-03-12"), {QStringLiteral("2025-03-12")}},
        {QStringLiteral("KW12"), {QStringLiteral("KW12")}},
        {QStringLiteral("in kw 7"), {QStringLiteral("kw 7")}},
        {QStringLiteral("CW 3"), {QStringLiteral("CW 3")}},
        {QStringLiteral("KW 123"), {}},
        // "next ..." phrases are one range, before the weekday alone.
        {QStringLiteral("nächste Woche"), {QStringLiteral("nächste Woche")}},
        {QStringLiteral("bis kommenden Freitag"), {QStringLiteral("kommenden Freitag")}},
        {QStringLiteral("next month"), {QStringLiteral("next month")}},
        {QStringLiteral("NEXT Monday"), {QStringLiteral("NEXT Monday")}},
        // Weekdays and the day words, in any letter case.
        {QStringLiteral("Montag"), {QStringLiteral("Montag")}},
        {QStringLiteral("morgen"), {QStringLiteral("morgen")}},
        {QStringLiteral("übermorgen"), {QStringLiteral("übermorgen")}},
        {QStringLiteral("ÜBERMORGEN!"), {QStringLiteral("ÜBERMORGEN")}},
        {QStringLiteral("Heute"), {QStringLiteral("Heute")}},
        {QStringLiteral("MORGEN"), {QStringLiteral("MORGEN")}},
        {QStringLiteral("today or tomorrow"), {QStringLiteral("today"), QStringLiteral("tomorrow")}},
        {QStringLiteral("Freitag."), {QStringLiteral("Freitag")}},
        // A letter after the word.
        {QStringLiteral("Morgenrunde"), {}},
        {QStringLiteral("Samstags"), {}},
        {QStringLiteral("übermorgens"), {}},
        // Several, in text order.
        {QStringLiteral("heute oder 12.3., spätestens KW 14"),
         {QStringLiteral("heute"), QStringLiteral("12.3."), QStringLiteral("KW 14")}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(c.text), c.expected) << c.text.toStdString();
}

// Ranges count UTF-16 units, and the look-around sees whole code points: a letter beyond the BMP
// (two units) glues to a word on either side like any letter; an emoji does not.
TEST(DateScanner, RangesCountUtf16UnitsAndLookAroundSeesWholeCodePoints) {
    EXPECT_EQ(DateScanner::ranges(QStringLiteral(u"👍 heute, 👍👍 12.3.")), (QList<TextRange>{{3, 5}, {15, 5}}));
    EXPECT_EQ(DateScanner::ranges(QStringLiteral(u"\U0001D400heute")), QList<TextRange>{});
    EXPECT_EQ(DateScanner::ranges(QStringLiteral(u"heute\U0001D400")), QList<TextRange>{});
    EXPECT_EQ(DateScanner::ranges(QStringLiteral(u"heute👍")), (QList<TextRange>{{0, 5}}));
}
