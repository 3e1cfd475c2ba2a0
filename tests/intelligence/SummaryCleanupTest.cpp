#include "Intelligence/SummaryCleanup.h"

#include "Intelligence/SummaryStyle.h"

#include <gtest/gtest.h>

using intelligence::SummaryCleanup;
using intelligence::SummaryStyle;

TEST(SummaryCleanupTest, SectionsAndSeparators) {
    struct Case {
        const char* what;
        QString input;
        bool includesDetails;
        QString output;
    };
    const QString separated = "## A\nEins\n\n---\n\n## B\nZwei";
    const Case cases[] = {
        {"empty", "", false, ""},
        {"empty short summary stays, empty decisions go", "## Kurzfassung\n## Entscheidungen\n- Keine.\n",
         false, "## Kurzfassung"},
        {"marker with stars", "## A\nEins\n## Entscheidungen\n* Keine.\n## C\n**Keine.**\n", false,
         "## A\nEins"},
        {"marker quoted and indented", "## Offene Fragen\n   „Keine.“  \n\n---\n## B\nZwei", false,
         "## B\nZwei"},
        {"two marker lines are content", "## Offene Fragen / Blocker\nKeine.\nKeine.\n", false,
         "## Offene Fragen / Blocker\nKeine.\nKeine."},
        {"a heading without body goes", "## A\n\n---\n\n## B\nZwei", false, "## B\nZwei"},
        {"details dropped with content",
         "## Meeting-Details\n- Datum\n## MEETING-DETAILS (intern)\nx\n"
         "## Details zum Meeting\ny\n## B\nZwei",
         false, "## B\nZwei"},
        {"details kept for the detailed level",
         "## Meeting-Details\n- Datum\n## Details zum Meeting\n- Keine.\n## B\nZwei", true,
         "## Meeting-Details\n- Datum\n\n---\n\n## B\nZwei"},
        {"text before the first heading stays", "# Titel\nVorwort\n## B\nZwei", false,
         "# Titel\nVorwort\n\n---\n\n## B\nZwei"},
        {"only level-2 headings open sections", "## A\n### Unter\nKeine.\n# Eins\n## B\nKeine.", false,
         "## A\n### Unter\nKeine.\n# Eins"},
        {"not separated", "## A\nEins\n## B\nZwei", false, separated},
        {"already separated", separated, false, separated},
        {"several rules and empty lines", "\n---\n## A\nEins\n---\n\n---\n\n\n## B\n\n---\nZwei\n---\n",
         false, separated},
        {"rule inside a section stays", "## A\nEins\n---\nZwei\n## B\nDrei", false,
         "## A\nEins\n---\nZwei\n\n---\n\n## B\nDrei"},
        {"indentation and trailing spaces kept", "  ## A  \n  - Eins  \n\t- Zwei\t\n## B\nDrei  \n\n", false,
         "## A  \n  - Eins  \n\t- Zwei\t\n\n---\n\n## B\nDrei"},
        {"an empty untitled section adds no separator", "\n\n---\n## Kurzfassung\n", false, "## Kurzfassung"},
        {"carriage returns stay on their lines", "## A\r\nEins\r\n## B\r\nZwei", false,
         "## A\r\nEins\r\n\n---\n\n## B\r\nZwei"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryCleanup::apply(c.input, c.includesDetails), c.output) << c.what;
}

TEST(SummaryStyleTest, EmptyTextIsClean) {
    const SummaryStyle::Report report = SummaryStyle::report({});
    EXPECT_EQ(report, SummaryStyle::Report{});
    EXPECT_TRUE(report.isClean());
}

TEST(SummaryStyleTest, CountsNarrationAndEmptySections) {
    const QString markdown = QStringLiteral("Vorspann ohne Überschrift\n"
                                            "## Kurzfassung\n"
                                            "  Es wurde beschlossen, den Termin zu verschieben.  \n"
                                            "---\n"
                                            "\n"
                                            "## Themen\n"
                                            "Anna sagte zu, das Angebot zu schicken.\n"
                                            "Im Meeting wurde viel besprochen, es wurde diskutiert.\n"
                                            "Die Daten konnten nach langer Suche gefunden werden.\n"
                                            "Der Plan wurde vorgestellt.\n"
                                            "Anna sagte, dass es geht.\n"
                                            "Wir sagten nichts; Sagtest du?\n"
                                            "## Entscheidungen\n"
                                            "*Keine.*\n"
                                            "## Offene Fragen\n"
                                            "- Keine.\n"
                                            "### Aufgaben\r\n"
                                            "Keine\r\n");
    const SummaryStyle::Report report = SummaryStyle::report(markdown);
    EXPECT_EQ(report.narrative, (QStringList{
                                    "Es wurde beschlossen, den Termin zu verschieben.",
                                    "Anna sagte zu, das Angebot zu schicken.",
                                    "Im Meeting wurde viel besprochen, es wurde diskutiert.",
                                    "Die Daten konnten nach langer Suche gefunden werden.",
                                    "Der Plan wurde vorgestellt.",
                                    "Anna sagte, dass es geht.",
                                }));
    EXPECT_EQ(report.emptySections, 2) << "*Keine.* and Keine count, - Keine. does not";
    EXPECT_EQ(report.lines, 16);
    EXPECT_EQ(report.words, 3 + 7 + 7 + 8 + 8 + 4 + 5 + 5 + 1 + 2 + 1);
    EXPECT_TRUE(report.repeated.isEmpty());
    EXPECT_FALSE(report.isClean());
}

TEST(SummaryStyleTest, LinesSaidTwice) {
    const QString markdown = QStringLiteral("## Themen\n"
                                            "Angebot für Müller bis Freitag erstellen\n"
                                            "Zwei Worte lange Worte\n"
                                            "Budget Planung Messe Stand Termine Prospekte\n"
                                            "## Aufgaben\n"
                                            "Angebot Mueller erstellen bis Freitag\n"
                                            "Angebot erstellen\n"
                                            "Messe Budget Planung\n"
                                            "## Offene Fragen\n"
                                            "Angebot für Müller bis Freitag erstellen?\n");
    const SummaryStyle::Report report = SummaryStyle::report(markdown);
    EXPECT_EQ(report.repeated,
              (QStringList{
                  "Angebot für Müller bis Freitag erstellen ≈ Angebot Mueller erstellen bis Freitag",
                  "Budget Planung Messe Stand Termine Prospekte ≈ Messe Budget Planung",
                  "Angebot für Müller bis Freitag erstellen ≈ Angebot für Müller bis Freitag erstellen?",
                  "Angebot Mueller erstellen bis Freitag ≈ Angebot für Müller bis Freitag erstellen?",
              }));
    EXPECT_EQ(report.lines, 10);
    EXPECT_TRUE(report.narrative.isEmpty());
    EXPECT_FALSE(report.isClean());
}

TEST(SummaryStyleTest, WordSetsCountLettersOfAnyScriptAndFoldMarks) {
    // Marks go, but "ß" stays a letter of its own: "Große" is not "GROSSE".
    const SummaryStyle::Report report =
        SummaryStyle::report(QStringLiteral("## A\nGröße-Übersicht\u00A0Straße 𝐀𝐁𝐂𝐃\n## B\nGROSSE uebersicht "
                                            "STRASSE abcd\n## C\nGroße übersicht Straße 𝐀𝐁𝐂𝐃\n"));
    EXPECT_EQ(report.repeated,
              (QStringList{"Größe-Übersicht\u00A0Straße 𝐀𝐁𝐂𝐃 ≈ Große übersicht Straße 𝐀𝐁𝐂𝐃"}));
}
