/*
 * Checks the two steps that prepare a Markdown summary for display: dropping what says nothing,
 * and splitting off the section that leads the page. Both are plain functions from text to text,
 * tested with tables of input and expected output.
 */
#include "App/Sources/MeetingPage/SummaryLayout.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using app::SummaryLayout;

namespace {

// Blank lines and the rules "---" and "***" go, while "----" stays. A section whose only content
// is a form of "keine", in any of the tested spellings, goes with its heading, but stays whole
// once another point stands beside it. Task and meeting detail sections go even when they have
// content.
TEST(SummaryLayout, VisibleDropsWhatSaysNothing) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"eins\n\n---\nzwei\n***\n----", "eins\nzwei\n----"},
        {"## Entscheidungen\n- Keine.\n## Ergebnis\n- Gut", "## Ergebnis\n- Gut"},
        {"## Offene Fragen\n- „keine“", ""},
        {"## Offene Fragen\n- KEINE\n- Wann?", "## Offene Fragen\n- KEINE\n- Wann?"},
        {"## Aufgaben\n- Anna: Bericht\n## 2. Meeting-Details\nDauer\n# Rest\nx", "# Rest\nx"},
        {"Vorwort\n## Leer\n\n## Voll\ntext", "Vorwort\n## Voll\ntext"},
        {"## Nächste Aufgabe\n- x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryLayout::visible(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The first matching heading wins, wherever it stands, and the text around its section is joined
// as the rest. Lines end at the line feed alone, so a carriage return stays with its line:
// "Vorn\r\n" before the lead leaves "Vorn\r".
TEST(SummaryLayout, LeadSection) {
    EXPECT_EQ(SummaryLayout::lead(QString()), std::nullopt);
    EXPECT_EQ(SummaryLayout::lead(QStringLiteral("nur Text\n- Punkt")), std::nullopt);
    EXPECT_EQ(SummaryLayout::lead(QStringLiteral("## Summary of decisions\nx")), std::nullopt);

    const struct {
        const char* in;
        const char* lead;
        const char* rest;
    } cases[] = {
        {"## Kurzfassung für alle\nA\nB\n## Rest\nC", "## Kurzfassung für alle\nA\nB", "## Rest\nC"},
        {"## Details\nC\n## 1. Executive Summary\nA", "## 1. Executive Summary\nA", "## Details\nC"},
        {"# Summary\nA\n# Short summary\nB", "# Summary\nA", "# Short summary\nB"},
        {"Vorn\r\n## Management Summary\r\nA\r\n", "## Management Summary\r\nA\r\n", "Vorn\r"},
    };
    for (const auto& c : cases) {
        const auto split = SummaryLayout::lead(QString::fromUtf8(c.in));
        ASSERT_TRUE(split) << c.in;
        EXPECT_EQ(split->lead, QString::fromUtf8(c.lead)) << c.in;
        EXPECT_EQ(split->rest, QString::fromUtf8(c.rest)) << c.in;
    }
}

} // namespace
