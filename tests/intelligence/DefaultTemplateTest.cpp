/*
 * Pins the content of the built-in summary template and the condition under which it is stored.
 * The first test compares identity, wording and section order with literal values, so an edit to
 * the template has to be repeated here. The second stores it through AppDatabase::ensureTemplate
 * in an in-memory database and checks that a further call adds nothing.
 */
#include "Intelligence/DefaultTemplate.h"

#include "Storage/Database/AppDatabase.h"

#include <gtest/gtest.h>

using intelligence::DefaultTemplate;

TEST(DefaultTemplateTest, FixedIdentityAndSections) {
    const storage::Template& value = DefaultTemplate::summaryTemplate();
    EXPECT_EQ(DefaultTemplate::id(),
              QUuid::fromString(QStringLiteral("5E7A0C1D-0000-4000-8000-000000000001")));
    EXPECT_EQ(value.id, DefaultTemplate::id());
    EXPECT_EQ(value.name, "Meeting-Zusammenfassung");
    EXPECT_TRUE(value.purpose.startsWith("Zusammenfassung eines Arbeitsmeetings. "));
    EXPECT_TRUE(
        value.purpose.endsWith("(eine eigene Zeile mit ---), aber nicht nach dem letzten Abschnitt."));
    QStringList titles;
    for (const auto& section : value.sections)
        titles.append(section.title);
    // The later checks address sections by position, 0 for the details and 5 for the tasks, so
    // they depend on this order.
    EXPECT_EQ(titles, (QStringList{"Meeting-Details", "Kurzfassung", "Besprochene Themen", "Entscheidungen",
                                   "Offene Fragen / Blocker", "Aufgaben"}));
    // Only the first description has line breaks: the lead-in and two list items.
    EXPECT_EQ(
        value.sections.at(0).description.split('\n'),
        (QStringList{"Aufzählung mit genau zwei Punkten:",
                     "- **Datum:** aus der Zeitangabe im Kontext im Format TT.MM.JJJJ, HH:MM–HH:MM Uhr.",
                     "- **Teilnehmende:** aus der Teilnehmerliste im Kontext, kommagetrennt, mit Funktion in "
                     "Klammern, falls angegeben. Nicht zugewiesene Sprecher als „Sprecher A“ usw."}));
    EXPECT_FALSE(value.name.contains('\n') || value.purpose.contains('\n'));
    // Starts at 1 because section 0 is the one whose description may span several lines.
    for (qsizetype i = 1; i < value.sections.size(); ++i)
        EXPECT_FALSE(value.sections.at(i).description.contains('\n')) << i;
    EXPECT_TRUE(value.sections.at(5).description.endsWith("Gab es keine Aufgaben: „Keine.“"));
    // Compares addresses, not contents: a second call has to return the same object.
    EXPECT_EQ(&DefaultTemplate::summaryTemplate(), &value) << "built once";
}

TEST(DefaultTemplateTest, EnsuredOnlyIntoALibraryWithoutTemplates) {
    const auto database = storage::AppDatabase::inMemory();
    ASSERT_TRUE(database->templates().isEmpty());
    database->ensureTemplate(DefaultTemplate::summaryTemplate());
    EXPECT_EQ(database->templates(), QList<storage::Template>{DefaultTemplate::summaryTemplate()})
        << "stored as it is, sections in order";
    // The copy differs in id and name, so neither could match the stored template. The unchanged
    // list shows that having any template in the library is enough to prevent the insert.
    storage::Template changed = DefaultTemplate::summaryTemplate();
    changed.id = QUuid::createUuid();
    changed.name = QStringLiteral("Anders");
    const QList<storage::Template> stored = database->templates();
    database->ensureTemplate(changed);
    EXPECT_EQ(database->templates(), stored);
}
