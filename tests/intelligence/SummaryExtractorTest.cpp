#include "Intelligence/SummaryExtractor.h"

#include <gtest/gtest.h>

using intelligence::SummaryExtractor;
using Task = storage::SummaryItems::Task;
using Decision = storage::SummaryItems::Decision;

namespace {

const QTimeZone berlin("Europe/Berlin");

QDateTime utcDate(int year, int month, int day, int hour = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC);
}

// 20 October 2025 and 15 December 2025, 10:00 in Berlin.
const QDateTime october20 = utcDate(2025, 10, 20, 8);
const QDateTime december15 = utcDate(2025, 12, 15, 9);

} // namespace

TEST(SummaryExtractorTest, EmptyMarker) {
    const std::pair<const char*, bool> cases[] = {
        {"Keine.", true},        {"keine", true},      {"KEINE", true},     {"None.", true},
        {"*Keine.*", true},      {"**Keine.**", true}, {"„Keine.“", true},  {"\"Keine\"", true},
        {" . keine . ", true},   {"* Keine.", true},   {"- Keine.", false}, {"Keine Aufgaben.", false},
        {"Keine!", false},       {"\tKeine.", false},  {"", false},         {"kein", false},
        {"\u00A0Keine.", false}, {"nichts", false},
    };
    for (const auto& [text, marker] : cases)
        EXPECT_EQ(SummaryExtractor::isEmptyMarker(QString::fromUtf8(text)), marker) << text;
}

TEST(SummaryExtractorTest, SectionKindFromHeading) {
    using Section = SummaryExtractor::Section;
    const std::pair<const char*, std::optional<Section>> cases[] = {
        {"## Aufgaben", Section::tasks},
        {"### AUFGABEN UND FRISTEN", Section::tasks},
        {"## Action Items", Section::tasks},
        {"## To-dos", Section::tasks},
        {"## Entscheidungen und Aufgaben", Section::tasks},
        {"## Entscheidungen", Section::decisions},
        {"## Vereinbarungen", Section::decisions},
        {"## Decisions", Section::decisions},
        {"## Nächste Schritte", std::nullopt},
        {"## Todos", std::nullopt},
        {"## Kurzfassung", std::nullopt},
    };
    for (const auto& [heading, kind] : cases)
        EXPECT_EQ(SummaryExtractor::section(QString::fromUtf8(heading)), kind) << heading;
}

TEST(SummaryExtractorTest, TaskLines) {
    struct Case {
        const char* line;
        std::optional<QString> person;
        QString text;
        std::optional<QDateTime> due;
    };
    const Case cases[] = {
        {"**Anna** – Angebot schicken – Do, 05.11.", "Anna", "Angebot schicken", utcDate(2025, 11, 5, 11)},
        {"**Offen** – Raum buchen (Verantwortliche Person nicht festgelegt)",
         std::nullopt,
         "Raum buchen",
         {}},
        {"**offen** – Raum buchen  (VERANTWORTLICHE Person nicht festgelegt) – 07.11.", std::nullopt,
         "Raum buchen", utcDate(2025, 11, 7, 11)},
        {"Offen – Raum (verantwortliche Person nicht festgelegt) buchen (verantwortliche Person nicht "
         "festgelegt)",
         std::nullopt,
         "Raum buchen (verantwortliche Person nicht festgelegt)",
         {}},
        {"@Bernd Maier – Vertrag prüfen – bis 05.11.25", "Bernd Maier", "Vertrag prüfen",
         utcDate(2025, 11, 5, 11)},
        {"Bernd – Vertrag prüfen", "Bernd", "Vertrag prüfen", {}},
        {"Bernd – Vertrag prüfen – Budget 2026", "Bernd", "Vertrag prüfen – Budget 2026", {}},
        {"Bernd — Vertrag **prüfen** — 10.12.2025", "Bernd", "Vertrag prüfen", utcDate(2025, 12, 10, 11)},
        {"__Bernd__ – Vertrag – prüfen – Release 1.2.3", "Bernd", "Vertrag – prüfen",
         utcDate(2026, 2, 1, 11)}, // 1 February 2025 lies more than 60 days before the meeting
        {"Bernd – Vertrag prüfen – 32.01.", "Bernd", "Vertrag prüfen – 32.01.", {}},
        {"Bernd – Vertrag prüfen – 05.13.", "Bernd", "Vertrag prüfen – 05.13.", {}},
        {"Bernd – Vertrag prüfen – 31.02.", "Bernd", "Vertrag prüfen – 31.02.", {}},
        {"Vertrag **prüfen** bis 05.11.", std::nullopt, "Vertrag prüfen bis 05.11.", {}},
        {"**Offen** – Raum buchen", std::nullopt, "Raum buchen", {}},
        {"**Offen**", std::nullopt, "Offen", {}},
        {"@ – Vertrag prüfen", QString(""), "Vertrag prüfen", {}},
        // Empty pieces do not count: one piece is left, so the whole line is the task.
        {" –  – Vertrag prüfen – ", std::nullopt, "–  – Vertrag prüfen –", {}},
    };
    for (const Case& c : cases) {
        const std::optional<Task> task = SummaryExtractor::task(QString::fromUtf8(c.line), october20, berlin);
        ASSERT_TRUE(task) << c.line;
        EXPECT_EQ(task->person, c.person) << c.line;
        EXPECT_EQ(task->text, c.text) << c.line;
        EXPECT_EQ(task->dueDate, c.due) << c.line;
    }
}

TEST(SummaryExtractorTest, DueDates) {
    struct Case {
        const char* text;
        QDateTime meetingStart;
        std::optional<QDateTime> due;
    };
    const Case cases[] = {
        {"Do, 05.11.", october20, utcDate(2025, 11, 5, 11)},
        {"05.07.", utcDate(2025, 6, 1, 8), utcDate(2025, 7, 5, 10)}, // summer time in Berlin
        {"bis 03.01.", december15, utcDate(2026, 1, 3, 11)},
        {"bis 05.01.2025", december15, utcDate(2025, 1, 5, 11)},
        {"5.1.25", december15, utcDate(2025, 1, 5, 11)},
        {"05.11.025", october20, utcDate(2025, 11, 5, 11)},
        {"05.11.125", october20, QDateTime(QDate(125, 11, 5), QTime(12, 0), berlin).toUTC()},
        // Exactly 60 days before the meeting stays; a day earlier moves on.
        {"16.10.", utcDate(2025, 12, 15, 10), utcDate(2025, 10, 16, 10)},
        {"15.10.", utcDate(2025, 12, 15, 10), utcDate(2026, 10, 15, 10)},
        {"29.02.", utcDate(2024, 3, 1, 8), utcDate(2024, 2, 29, 11)},
        {"29.02.", utcDate(2025, 3, 1, 8), std::nullopt},
        {"00.11.", october20, std::nullopt},
        {"Release 1.2.3", october20, utcDate(2026, 2, 1, 11)},
        {"2025-11-05", october20, std::nullopt},
        {"5. November", october20, std::nullopt},
        {"morgen", october20, std::nullopt},
        {"\u0660\u0665.11.", october20, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryExtractor::dueDate(QString::fromUtf8(c.text), c.meetingStart, berlin), c.due)
            << c.text;
    // Dates are read in the given zone: noon in Tokyo.
    EXPECT_EQ(SummaryExtractor::dueDate("05.11.", october20, QTimeZone("Asia/Tokyo")), utcDate(2025, 11, 5, 3));
}

TEST(SummaryExtractorTest, DecisionLines) {
    const std::tuple<const char*, const char*, std::optional<QString>> cases[] = {
        {"Wir nehmen Anbieter A (Anna).", "Wir nehmen Anbieter A", "Anna"},
        {"Budget freigegeben (Anna, Bernd)", "Budget freigegeben", "Anna"},
        {"Budget freigegeben (**Anna**; Bernd) .", "Budget freigegeben", "Anna"},
        {"Budget freigegeben (nach Rücksprache mit der Geschäftsführung)",
         "Budget freigegeben (nach Rücksprache mit der Geschäftsführung)", std::nullopt},
        {"Budget freigegeben (@Geschäftsführung Team Nord Süd)", "Budget freigegeben",
         "Geschäftsführung Team Nord Süd"},
        {"Budget (vorläufig) freigegeben", "Budget (vorläufig) freigegeben", std::nullopt},
        {"Budget freigegeben (Anna (Leitung))", "Budget freigegeben (Anna (Leitung))", std::nullopt},
        {"**Budget** freigegeben", "Budget freigegeben", std::nullopt},
        {"(Anna)", "", "Anna"},
    };
    for (const auto& [line, text, person] : cases) {
        const Decision decision = SummaryExtractor::decision(QString::fromUtf8(line));
        EXPECT_EQ(decision.text, QString::fromUtf8(text)) << line;
        EXPECT_EQ(decision.person, person) << line;
    }
}

TEST(SummaryExtractorTest, ItemsFromTheSectionsOfASummary) {
    const QString markdown =
        QStringLiteral("- **Anna** – Vor der ersten Überschrift\n"
                       "## Kurzfassung\n"
                       "- **Anna** – Kein Abschnitt für Aufgaben\n"
                       "## Aufgaben\n"
                       "Folgende Aufgaben wurden vereinbart:\n"
                       "- **Anna** – Angebot schicken – Do, 05.11.\n"
                       "  - Unterpunkt – mit Strich\n"
                       "\t- Tab – eingerückt\n"
                       "Bernd – Vertrag prüfen\n"
                       "* **Offen** – Raum buchen (Verantwortliche Person nicht festgelegt)\n"
                       "- Keine.\n"
                       "Keine\n"
                       "---\n"
                       "- ---\n"
                       "\n"
                       "## Entscheidungen\n"
                       "- Wir nehmen Anbieter A (Anna).\n"
                       "Budget freigegeben (Anna, Bernd)\n"
                       "  - eingerückt (Carla)\n"
                       "**Keine.**\n"
                       "## Nächste Schritte\n"
                       "- **Carla** – Nicht gelesen\n"
                       "### To-do\r\n"
                       "- Dora – Zweiter Abschnitt – 03.11.\r\n");
    const storage::SummaryItems items = SummaryExtractor::extract(markdown, october20, berlin);
    EXPECT_EQ(items.tasks, (QList<Task>{
                               {"Anna", "Angebot schicken", utcDate(2025, 11, 5, 11)},
                               {"Bernd", "Vertrag prüfen", std::nullopt},
                               {std::nullopt, "Raum buchen", std::nullopt},
                               {"Dora", "Zweiter Abschnitt", utcDate(2025, 11, 3, 11)},
                           }));
    EXPECT_EQ(items.decisions, (QList<Decision>{
                                   {"Wir nehmen Anbieter A", "Anna"},
                                   {"Budget freigegeben", "Anna"},
                               }));
    EXPECT_EQ(SummaryExtractor::extract({}, october20, berlin), storage::SummaryItems{});
}
