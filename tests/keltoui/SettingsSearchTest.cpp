#include "KeltoUI/Design/Icons.h"
#include "KeltoUI/Settings/SettingsArea.h"
#include "KeltoUI/Settings/SettingsSearchEntry.h"

#include <gtest/gtest.h>

using namespace keltoui;

namespace {

QStringList titles(const QList<SettingsSearchEntry>& entries) {
    QStringList list;
    for (const auto& entry : entries)
        list << entry.title;
    return list;
}

QStringList resultTitles(const QString& query, const QList<SettingsSearchEntry>& extra = {}) {
    return titles(SettingsSearchEntry::results(query, SettingsSearchEntry::shared() + extra,
                                               SettingsAreaNames::veskara()));
}

} // namespace

TEST(SettingsAreaTest, RawValuesGroupsAndNames) {
    QList<SettingsArea> flattened;
    for (const auto& group : settingsAreaGroups())
        flattened << group;
    EXPECT_EQ(flattened, QList<SettingsArea>(allSettingsAreas.begin(), allSettingsAreas.end()));
    EXPECT_EQ(settingsAreaGroups().size(), 6);

    const QStringList raw = {"account", "general",    "design",  "setup",        "transcription", "ai",
                             "content", "dictionary", "library", "integrations", "costs",         "about"};
    for (qsizetype i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(toString(allSettingsAreas[i]), raw[i]);
        EXPECT_EQ(fromString(raw[i], std::type_identity<SettingsArea>{}), allSettingsAreas[i]);
    }
    for (const char* other : {"", "General", "settings", " general"})
        EXPECT_EQ(fromString(other, std::type_identity<SettingsArea>{}), std::nullopt) << other;

    // This application's fourth group.
    const auto names = SettingsAreaNames::veskara();
    QStringList fourth;
    for (const SettingsArea area : settingsAreaGroups()[3])
        fourth << names.title(area) + "/" + names.symbol(area);
    EXPECT_EQ(fourth, (QStringList{"Vorlagen/doc.text", "Wörterbuch/character.book.closed", "Tags/tag"}));
}

TEST(SettingsAreaTest, EveryAreaSymbolAndTheSearchSymbolsAreInTheIconSet) {
    const auto names = SettingsAreaNames::veskara();
    for (const SettingsArea area : allSettingsAreas)
        EXPECT_TRUE(Icons::file(names.symbol(area))) << names.symbol(area).toStdString();
    for (const char* name : {"magnifyingglass", "xmark.circle.fill", "arrow.up.right"})
        EXPECT_TRUE(Icons::file(name)) << name;
}

TEST(SettingsSearchTest, IdentityIsAreaAndAnchorElseTitle) {
    const auto shared = SettingsSearchEntry::shared();
    ASSERT_EQ(shared.size(), 13);
    EXPECT_EQ(shared[0].id(), "account/account.profile");
    EXPECT_EQ(shared[9].id(), "costs/Kosten");
    EXPECT_EQ((SettingsSearchEntry{SettingsArea::general, "Allgemein", "", std::nullopt}.id()),
              "general/Allgemein");
}

TEST(SettingsSearchTest, WordsAreFoldedAndSplitAtAnyWhiteSpace) {
    EXPECT_EQ(SettingsSearchEntry::words("  Geräte\tÖFFNEN \n\u2028x x "),
              (QStringList{"gerate", "offnen", "x", "x"}));
    EXPECT_TRUE(SettingsSearchEntry::words(" \t\n\u00a0").isEmpty());
}

// The examples of the search's own description, with only the built-in entries.
TEST(SettingsSearchTest, BuiltInEntries) {
    const QStringList konto = {"Konto", "Angemeldet als", "Geräte", "Sync"};
    struct Case {
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {"   ", {}},
        {"\n \n", {}},
        {"konto", konto},
        {"GERÄTE", {"Geräte", "Sync"}},
        {"geräte", {"Geräte", "Sync"}},
        {"gerate", {"Geräte", "Sync"}},
        {"app sperren", {"App sperren"}},
        {"30", {"Kosten"}},
        {"angemeldetals", {}},
        {"design", {"Design", "Erscheinungsbild"}},
        // Inside a longer word ("Konto"; the description's own "ton" is no substring of it).
        {"nto", konto},
        {"worterbuch", {"Wörterbuch"}},
        // Title matches first, then area rank: "Lizenzen" (about) has "open" in its keywords only,
        // "Bei der Anmeldung starten" (general) has "öffnen" in its keywords.
        {"offn", {"Bei der Anmeldung starten"}},
        {"open", {"Lizenzen"}},
        {"datenschutz", {"App sperren", "Impressum"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultTitles(c.query), c.expected) << c.query.toStdString();
}

TEST(SettingsSearchTest, RepeatedIdentitiesAreDroppedAndOrderFollowsTitleThenAreaThenList) {
    using A = SettingsArea;
    const QList<SettingsSearchEntry> extra = {
        // Same area and anchor as a built-in entry: hidden.
        {A::design, "Erscheinungsbild der App", "Farbe", QStringLiteral("design.appearance")},
        // Titled like its area, without anchor: hidden behind the area entry.
        {A::transcription, "Transkription", "Anbieter Sprache", std::nullopt},
        // Two titles holding the word, in different areas and in list order.
        {A::ai, "Sprache der Zusammenfassung", "", QStringLiteral("ai.language")},
        {A::transcription, "Sprache der Aufnahme", "", QStringLiteral("transcription.language")},
        {A::general, "Sprache der Hinweise", "", QStringLiteral("general.hints")},
    };
    EXPECT_EQ(resultTitles("erscheinungsbild", extra), (QStringList{"Erscheinungsbild"}));
    // Only kept candidates hide later ones: alone, the application's entry is found.
    EXPECT_EQ(resultTitles("farbe", extra), (QStringList{"Erscheinungsbild der App"}));
    EXPECT_EQ(resultTitles("transkription", extra), (QStringList{"Transkription", "Sprache der Aufnahme"}));
    // Title holds "sprache": built-in general entry, then the application's general one, then the
    // transcription and AI ones by area rank; "Transkription" matches only through its keywords.
    EXPECT_EQ(resultTitles("sprache", extra),
              (QStringList{"Sprache der App", "Sprache der Hinweise", "Sprache der Aufnahme",
                           "Sprache der Zusammenfassung", "Transkription"}));
}

TEST(SettingsSearchTest, AreaEntriesUseTheApplicationsNamesAndCoverEveryArea) {
    SettingsAreaNames names{{"Schablonen", "doc.text"}, {"Marken", "tag"}};
    const auto found = SettingsSearchEntry::results("marken", {}, names);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].area, SettingsArea::library);
    EXPECT_EQ(found[0].anchor, std::nullopt);
    EXPECT_TRUE(SettingsSearchEntry::results("tags", {}, names).isEmpty());
}
