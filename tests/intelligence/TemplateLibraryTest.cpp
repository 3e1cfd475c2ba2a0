#include "Intelligence/TemplateLibrary.h"

#include "Intelligence/DefaultTemplate.h"
#include "Intelligence/SummaryExtractor.h"

#include <gtest/gtest.h>

using intelligence::DefaultTemplate;
using intelligence::TemplateLibrary;

namespace {

const storage::Template::Section& defaultSection(qsizetype index) {
    return DefaultTemplate::summaryTemplate().sections.at(index);
}

} // namespace

TEST(TemplateLibraryTest, FivePresetsWithFixedIds) {
    const std::tuple<const char*, const char*, QStringList> expected[] = {
        {"5E7A0C1D-0000-4000-8000-000000000011",
         "Kundentermin",
         {"Meeting-Details", "Kurzfassung", "Anliegen des Kunden", "Besprochene Punkte", "Entscheidungen",
          "Offene Fragen / Blocker", "Aufgaben"}},
        {"5E7A0C1D-0000-4000-8000-000000000012",
         "Mandantengespräch",
         {"Meeting-Details", "Kurzfassung", "Sachverhalt", "Ziele des Mandanten",
          "Besprochene Einschätzungen", "Benötigte Unterlagen", "Entscheidungen", "Aufgaben"}},
        {"5E7A0C1D-0000-4000-8000-000000000013",
         "Stand-up",
         {"Meeting-Details", "Je Person", "Blocker", "Aufgaben"}},
        {"5E7A0C1D-0000-4000-8000-000000000014",
         "1:1",
         {"Meeting-Details", "Kurzfassung", "Themen", "Feedback", "Entwicklung und Ziele", "Entscheidungen",
          "Aufgaben"}},
        {"5E7A0C1D-0000-4000-8000-000000000015",
         "Interview",
         {"Meeting-Details", "Kurzfassung", "Hintergrund", "Wichtige Aussagen", "Fragen der befragten Person",
          "Offene Fragen / Blocker", "Nächste Schritte (Aufgaben)"}},
    };
    const QList<storage::Template>& presets = TemplateLibrary::presets();
    ASSERT_EQ(presets.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const auto& [id, name, titles] = expected[i];
        const storage::Template& preset = presets.at(i);
        EXPECT_EQ(preset.id, QUuid(QString::fromLatin1(id))) << name;
        EXPECT_FALSE(preset.id.isNull());
        EXPECT_NE(preset.id, DefaultTemplate::id());
        EXPECT_EQ(preset.name, QString::fromUtf8(name));
        QStringList actual;
        for (const auto& section : preset.sections)
            actual.append(section.title);
        EXPECT_EQ(actual, titles) << name;
        EXPECT_TRUE(preset.purpose.startsWith("Zusammenfassung eines ")) << name;
        EXPECT_TRUE(
            preset.purpose.contains(". Schreibe die gesamte Zusammenfassung auf Deutsch. Grundregeln für "
                                    "alle Abschnitte: Verwende ausschließlich Informationen aus Kontext, "
                                    "Transkript oder meinen Notizen. Erfinde nichts und stelle keine "
                                    "Vermutungen als Fakten dar. Hat ein Abschnitt keinen Inhalt, schreibe "
                                    "genau: „Keine.“ Lass Smalltalk weg. Setze zwischen zwei Abschnitte "
                                    "jeweils eine Trennlinie (eine eigene Zeile mit ---), aber nicht nach "
                                    "dem letzten Abschnitt."))
            << name;
    }
    EXPECT_EQ(&TemplateLibrary::presets(), &presets) << "built once";

    EXPECT_EQ(presets[0].purpose.left(35), "Zusammenfassung eines Kundentermins");
    EXPECT_TRUE(presets[0].purpose.endsWith("aber nicht nach dem letzten Abschnitt."));
    EXPECT_TRUE(presets[1].purpose.startsWith("Zusammenfassung eines Mandantengesprächs. Schreibe"));
    EXPECT_TRUE(presets[1].purpose.endsWith("letzten Abschnitt. Gib keine eigene rechtliche, steuerliche "
                                            "oder medizinische Einschätzung ab; gib nur "
                                            "wieder, was im Gespräch gesagt wurde."));
    EXPECT_TRUE(presets[2].purpose.startsWith("Zusammenfassung eines kurzen Team-Stand-ups. "));
    EXPECT_TRUE(presets[3].purpose.startsWith("Zusammenfassung eines Einzelgesprächs (1:1). "));
    EXPECT_TRUE(presets[4].purpose.startsWith("Zusammenfassung eines Bewerbungs- oder Nutzerinterviews. "));
    EXPECT_TRUE(presets[4].purpose.endsWith("letzten Abschnitt. Bewerte die Person nicht selbst; gib "
                                            "Eindrücke nur wieder, wenn jemand im Gespräch sie "
                                            "geäußert hat."));
    EXPECT_NE(presets[0].purpose, DefaultTemplate::summaryTemplate().purpose);
}

TEST(TemplateLibraryTest, SectionsTakenFromTheDefaultTemplate) {
    const QList<storage::Template>& presets = TemplateLibrary::presets();
    // Title and description both, unchanged.
    EXPECT_EQ(presets[0].sections[6], defaultSection(5));
    EXPECT_EQ(presets[2].sections[3], defaultSection(5));
    EXPECT_EQ(presets[0].sections[0], defaultSection(0));
    EXPECT_EQ(presets[1].sections[1], defaultSection(1));
    EXPECT_EQ(presets[1].sections[6], defaultSection(3));
    EXPECT_EQ(presets[4].sections[5], defaultSection(4));
    EXPECT_EQ(presets[2].sections[0].description, defaultSection(0).description);
    EXPECT_EQ(presets[4].sections[6].description, defaultSection(5).description);
    EXPECT_EQ(
        presets[1].sections[5].description,
        "Unterlagen und Informationen, die beschafft werden sollen, je Punkt mit Person und Frist, falls "
        "genannt.");
    for (const storage::Template& preset : presets)
        for (const auto& section : preset.sections)
            EXPECT_NE(section, defaultSection(2)) << "no preset lists the topics section";
}

// A summary written under a preset's headings, with one task line under the section that carries the
// default task description: every preset's tasks are found.
TEST(TemplateLibraryTest, TasksUnderEveryPresetsTaskHeadingAreExtracted) {
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime start(QDate(2025, 10, 20), QTime(8, 0), Qt::UTC);
    for (const storage::Template& preset : TemplateLibrary::presets()) {
        QString markdown;
        for (const auto& section : preset.sections) {
            markdown += "## " + section.title + "\n";
            if (section.description == defaultSection(5).description)
                markdown += "- **Anna** – Angebot schicken – Do, 05.11.\n";
            else
                markdown += "- **Bernd** – Kein Auftrag\n";
            markdown += "\n---\n\n";
        }
        const storage::SummaryItems items = intelligence::SummaryExtractor::extract(markdown, start, berlin);
        EXPECT_EQ(items.tasks,
                  (QList<storage::SummaryItems::Task>{
                      {"Anna", "Angebot schicken", QDateTime(QDate(2025, 11, 5), QTime(11, 0), Qt::UTC)}}))
            << preset.name.toStdString();
    }
}
