/*
 * Checks the settings window's state: the sidebar list with its search, the highlight that lights
 * a row after a jump, and the frame's stored selection. SettingsPanes says which sections and rows
 * exist, the sidebar model builds its rows from that, and activating a result sets the selection
 * and hands the row's anchor to SettingsHighlight. The highlight tests move time by hand with a
 * ManualClock, so delays are exact to the millisecond. The frame tests use QSettings in temporary
 * directories, where the key settingsPane carries the chosen area from whoever writes it to the
 * frame.
 */
#include "KeltoUI/Settings/SettingsFrameState.h"
#include "KeltoUI/Settings/SettingsHighlight.h"
#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Settings/SettingsSidebarModel.h"
#include "KeltoUI/Shell/ShellCommands.h"
#include "KeltoUI/Shell/AppShell.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

using namespace keltoui;
using namespace std::chrono_literals;

namespace {

class SettingsSidebarTest : public ::testing::Test {
protected:
    SettingsSidebarTest() {
        highlight.setClock(clock);
        // Every area has a pane holding the rows the kit's built-in entries name.
        for (const SettingsArea area : allSettingsAreas) {
            QStringList anchors;
            // Entries without an anchor name no row, so they add nothing to the area's list.
            for (const SettingsSearchEntry& entry : SettingsSearchEntry::shared())
                if (entry.area == area && entry.anchor) anchors << *entry.anchor;
            panes.addSection(area, QUrl("qrc:/stand-in/" + toString(area) + ".qml"), 0, {}, anchors);
        }
        model.setPanes(&panes);
        model.setHighlight(&highlight);
    }

    // Reads one role from each row as text, top to bottom; booleans come out as "true" and
    // "false".
    QStringList column(int role) const {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row), role).toString();
        return values;
    }
    QStringList titles() const { return column(SettingsSidebarModel::TitleRole); }

    // Members are destroyed in reverse order: the model, which was given pointers to panes and
    // highlight, goes first and the clock last. Keep the declarations in this order.
    support::ManualClock clock;
    SettingsHighlight highlight{nullptr};
    SettingsPanes panes{nullptr};
    SettingsSidebarModel model;
};

} // namespace

TEST_F(SettingsSidebarTest, AreaListWithGroupGapsAndBlankQueries) {
    // A query of nothing but white space counts as no query, and the no-break space is white space
    // here too.
    for (const QString query : {"", "   ", "\t \u00a0"}) {
        model.setQuery(query);
        EXPECT_FALSE(model.searching()) << query.toStdString();
        EXPECT_FALSE(model.noResults());
        EXPECT_EQ(titles(),
                  (QStringList{"Konto", "Allgemein", "Design", "Einrichtung", "Transkription", "KI",
                               "Vorlagen", "Wörterbuch", "Tags", "Integrationen", "Nutzung", "Über"}));
    }
    // A gap opens each group after the first. The gaps at rows 1, 4, 6, 9 and 10 split the twelve
    // areas into groups of 1, 3, 2, 3, 1 and 2.
    EXPECT_EQ(column(SettingsSidebarModel::GapBeforeRole),
              (QStringList{"false", "true", "false", "false", "true", "false", "true", "false", "false",
                           "true", "true", "false"}));

    // A footer stands for the account area.
    model.setHasFooter(true);
    EXPECT_EQ(titles().first(), "Allgemein");
    // Allgemein had a gap while it was the second row; as the first row it has none, since nothing
    // stands above it.
    EXPECT_EQ(column(SettingsSidebarModel::GapBeforeRole).first(), "false");
    EXPECT_EQ(model.rowCount(), 11);
}

TEST_F(SettingsSidebarTest, SearchingListsResultsWithTheirAreaWhenItDiffers) {
    model.setSelection(SettingsArea::account);
    model.setQuery("konto");
    ASSERT_TRUE(model.searching());
    // The area's own row comes first with an empty subtitle, because its title already names the
    // area; the entries below it carry the area as their subtitle.
    EXPECT_EQ(titles(), (QStringList{"Konto", "Angemeldet als", "Geräte", "Sync"}));
    EXPECT_EQ(column(SettingsSidebarModel::SubtitleRole), (QStringList{"", "Konto", "Konto", "Konto"}));
    // Every row of the selected area is tinted.
    EXPECT_EQ(column(SettingsSidebarModel::SelectedRole), (QStringList{"true", "true", "true", "true"}));

    model.setQuery("zzz");
    EXPECT_TRUE(model.noResults());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(SettingsSidebarTest, ReturnJumpsToTheFirstResultAndKeepsTheQuery) {
    model.setSelection(SettingsArea::general);
    model.setQuery("zzz");
    // With no results there is nothing to jump to, so the selection stays where it was.
    model.submitQuery();
    EXPECT_EQ(model.selection(), SettingsArea::general);
    clock.advance(3s);
    EXPECT_EQ(highlight.anchor(), "");

    model.setQuery("erschein");
    model.submitQuery();
    EXPECT_EQ(model.selection(), SettingsArea::design);
    EXPECT_EQ(model.query(), "erschein");
    EXPECT_TRUE(model.searching());
    // The jump passes the entry's anchor to the highlight, which publishes it only after 150 ms.
    clock.advance(150ms);
    EXPECT_EQ(highlight.anchor(), "design.appearance");

    // A click on a result without anchor only selects its area.
    model.setQuery("kosten");
    model.activate(0);
    EXPECT_EQ(model.selection(), SettingsArea::costs);
    // design.appearance was lit a moment ago and had nearly 2 s left: a jump without an anchor
    // puts the old light out at once.
    EXPECT_EQ(highlight.anchor(), "");
    // One second is past the 150 ms delay and inside the 2 s a row stays lit, so an anchor still
    // pending would show here.
    clock.advance(1s);
    EXPECT_EQ(highlight.anchor(), "");
}

TEST_F(SettingsSidebarTest, ArrowKeysMoveOverAllAreasWithoutWrapping) {
    struct Case {
        SettingsArea from;
        int step;
        SettingsArea to;
        bool footer;
    };
    using A = SettingsArea;
    // The first two cases stop at the ends of the list. With a footer, account has no row in the
    // sidebar, yet one step up from general still reaches it.
    const Case cases[] = {
        {A::account, -1, A::account, false},     {A::about, 1, A::about, false},
        {A::setup, 1, A::transcription, false},  {A::general, -1, A::account, true},
        {A::library, 1, A::integrations, false},
    };
    for (const auto& c : cases) {
        // All cases share one model, so the footer is set again for each of them.
        model.setHasFooter(c.footer);
        model.setSelection(c.from);
        model.move(c.step);
        EXPECT_EQ(model.selection(), c.to) << toString(c.from).toStdString() << " " << c.step;
    }
    // Also while results are shown.
    model.setQuery("sync");
    model.setSelection(A::design);
    // The step goes through the areas, not the listed results: from design to setup, whatever
    // "sync" has found.
    model.move(1);
    EXPECT_EQ(model.selection(), A::setup);
    // Without a selection there is no place to step from, so the key does nothing.
    model.setSelection(std::nullopt);
    model.move(1);
    EXPECT_EQ(model.selection(), std::nullopt);
}

TEST_F(SettingsSidebarTest, RegisteredEntriesFollowTheBuiltInOnes) {
    panes.addSection(
        SettingsArea::transcription, QUrl("qrc:/pane.qml"), 0,
        {{SettingsArea::transcription, "Live-Anbieter", "Soniox Deepgram", "transcription.live"}});
    // The word stands in the entry's keywords, not in its title, and matches regardless of case.
    // The section was added after the model got its panes, so later registrations must reach the
    // search as well.
    model.setQuery("soniox");
    EXPECT_EQ(titles(), (QStringList{"Live-Anbieter"}));
    EXPECT_EQ(column(SettingsSidebarModel::AnchorRole), (QStringList{"transcription.live"}));
}

// An entry is listed only once a pane holds its row: no result opens an empty pane.
TEST(SettingsSidebarReachTest, EntriesLeadOnlyToRowsOfRegisteredSections) {
    // The fixture is not used here: it gives every area a pane and would hide the rule under test.
    SettingsPanes panes(nullptr);
    SettingsSidebarModel model;
    model.setPanes(&panes);
    // Each call leaves its query set in the model, so a check after it, such as noResults() below,
    // speaks of the last query.
    const auto titles = [&](const QString& query) {
        model.setQuery(query);
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row), SettingsSidebarModel::TitleRole).toString();
        return values;
    };
    // The kit's own panes: appearance and About.
    EXPECT_EQ(titles("erschein"), (QStringList{"Erscheinungsbild"}));
    EXPECT_EQ(titles("lizenzen"), (QStringList{"Lizenzen"}));
    // Empty panes: neither the area nor its entries.
    EXPECT_EQ(titles("konto"), QStringList());
    EXPECT_EQ(titles("kosten"), QStringList());
    EXPECT_TRUE(model.noResults());

    // A profile section in the account pane: its row, not the devices or sync rows it lacks.
    panes.addSection(SettingsArea::account, QUrl("qrc:/app/Account.qml"), 0, {},
                     {QStringLiteral("account.profile")});
    // With all rows present the same query gives four results; here Geräte and Sync drop out
    // because no section names their anchors.
    EXPECT_EQ(titles("konto"), (QStringList{"Konto", "Angemeldet als"}));
    EXPECT_EQ(titles("geräte"), QStringList());
    // A section's own entries name its rows; an entry added on its own names a row of the pane.
    panes.addSection(SettingsArea::transcription, QUrl("qrc:/app/Keys.qml"), 0,
                     {{SettingsArea::transcription, "Soniox-Schlüssel", "API-Key", "transcription.soniox"}});
    // The language entry is listed although no section named its anchor, because its area has a
    // pane. The budget entry stays hidden, since costs has none.
    panes.addEntries({{SettingsArea::transcription, "Sprache", "Deutsch", "transcription.language"},
                      {SettingsArea::costs, "Budget", "Monat", "costs.budget"}});
    EXPECT_EQ(titles("soniox"), (QStringList{"Soniox-Schlüssel"}));
    EXPECT_EQ(titles("deutsch"), (QStringList{"Sprache"}));
    EXPECT_EQ(titles("budget"), QStringList());
}

TEST(SettingsHighlightTest, PublishesAfterAMomentAndClearsTwoSecondsLater) {
    support::ManualClock clock;
    SettingsHighlight highlight(nullptr);
    highlight.setClock(clock);

    // The 2 s count from publishing, not from the call: lit at 150 ms, cleared at 2150 ms.
    highlight.flash(QStringLiteral("design.appearance"));
    EXPECT_EQ(highlight.anchor(), "");
    clock.advance(149ms);
    EXPECT_EQ(highlight.anchor(), "");
    clock.advance(1ms);
    EXPECT_EQ(highlight.anchor(), "design.appearance");
    clock.advance(1999ms);
    EXPECT_EQ(highlight.anchor(), "design.appearance");
    clock.advance(1ms);
    EXPECT_EQ(highlight.anchor(), "");

    // Two jumps less than 0.15 s apart: only the second is lit.
    QStringList seen;
    // Records each published value, so the order and number of changes are checked and not just
    // the final state.
    QObject::connect(&highlight, &SettingsHighlight::anchorChanged, [&] { seen << highlight.anchor(); });
    highlight.flash(QStringLiteral("general.login"));
    clock.advance(100ms);
    // This cancels the first jump 50 ms before it would show. The second waits its own full 150
    // ms, and general.login never appears in the record.
    highlight.flash(QStringLiteral("general.name"));
    clock.advance(3s);
    EXPECT_EQ(seen, (QStringList{"general.name", ""}));

    // The lit row again: off at once, back 0.15 s later, lit for a further 2 s.
    seen.clear();
    highlight.flash(QStringLiteral("general.name"));
    clock.advance(1s);
    // The row has been lit for 850 ms. Clearing it first makes the same anchor a change again, so
    // listeners are notified a second time, and the 2 s start afresh.
    highlight.flash(QStringLiteral("general.name"));
    EXPECT_EQ(highlight.anchor(), "");
    clock.advance(150ms);
    EXPECT_EQ(highlight.anchor(), "general.name");
    clock.advance(1999ms);
    EXPECT_EQ(highlight.anchor(), "general.name");
    clock.advance(1ms);
    EXPECT_EQ(seen, (QStringList{"general.name", "", "general.name", ""}));

    // flash(nil) clears at once and cancels what is pending.
    highlight.flash(QStringLiteral("general.login"));
    clock.advance(500ms);
    highlight.flash(std::nullopt);
    EXPECT_EQ(highlight.anchor(), "");
    // This time the cancel comes before anything was published; no timer may be left waiting
    // either.
    highlight.flash(QStringLiteral("general.name"));
    highlight.flash(std::nullopt);
    clock.advance(5s);
    EXPECT_EQ(highlight.anchor(), "");
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(SettingsPanesTest, SectionsByOrderThenRegistration) {
    SettingsPanes panes(nullptr);
    EXPECT_EQ(panes.sections(SettingsArea::design),
              (QList<QUrl>{QUrl("qrc:/qt/qml/KeltoUI/AppearanceSection.qml")}));
    panes.addSection(SettingsArea::about, QUrl("qrc:/app/DatabaseFolderSection.qml"),
                     SettingsPanes::aboutApplicationOrder);
    // Order -1 puts a section before the kit's own. After.qml with order 0 comes behind it, since
    // equal orders keep the order of registration.
    panes.addSection(SettingsArea::design, QUrl("qrc:/app/Before.qml"), -1);
    panes.addSection(SettingsArea::design, QUrl("qrc:/app/After.qml"), 0);
    EXPECT_EQ(panes.sections(SettingsArea::about),
              (QList<QUrl>{QUrl("qrc:/qt/qml/KeltoUI/AboutVersionSection.qml"),
                           QUrl("qrc:/app/DatabaseFolderSection.qml"),
                           QUrl("qrc:/qt/qml/KeltoUI/AboutLicencesSection.qml")}));
    EXPECT_EQ(panes.sections(SettingsArea::design),
              (QList<QUrl>{QUrl("qrc:/app/Before.qml"), QUrl("qrc:/qt/qml/KeltoUI/AppearanceSection.qml"),
                           QUrl("qrc:/app/After.qml")}));
    EXPECT_TRUE(panes.sections(SettingsArea::costs).isEmpty());
    // An area given by name can be unknown; the section is then refused and the result is false.
    EXPECT_FALSE(panes.addSection(QStringLiteral("nowhere"), QUrl("qrc:/x.qml")));
}

TEST(SettingsFrameStateTest, TheSelectionIsTheStoredRawValueElseGeneral) {
    testsupport::TempDir dir;
    auto settings = std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
    SettingsPanes panes(nullptr);
    struct Case {
        QVariant stored;
        SettingsArea expected;
    };
    // An absent key, an empty value and a name in the wrong case all lead to general; the
    // comparison is case-sensitive.
    const Case cases[] = {{QVariant(), SettingsArea::general},
                          {QString(), SettingsArea::general},
                          {QStringLiteral("Account"), SettingsArea::general},
                          {QStringLiteral("account"), SettingsArea::account},
                          {QStringLiteral("about"), SettingsArea::about}};
    for (const auto& c : cases) {
        // A null QString still makes a valid QVariant, so the second case stores an empty value,
        // while only the first removes the key.
        if (c.stored.isValid())
            settings->setValue("settingsPane", c.stored);
        else
            settings->remove("settingsPane");
        // A new state for each case, because the constructor is what reads the key here.
        SettingsFrameState state(settings, &panes);
        EXPECT_EQ(state.selection(), c.expected) << c.stored.toString().toStdString();
    }

    SettingsFrameState state(settings, &panes);
    state.setSelectionText("design");
    EXPECT_EQ(settings->value("settingsPane").toString(), "design");
    EXPECT_EQ(state.title(), "Design");
    EXPECT_EQ(state.sections().size(), 1);
    // An unknown name passed to the setter is ignored and keeps design, whereas an unknown name
    // found in the settings falls back to general.
    state.setSelectionText("nowhere");
    EXPECT_EQ(state.selection(), SettingsArea::design);

    // Another part of the application writes the key to open a pane.
    settings->setValue("settingsPane", "account");
    state.reload();
    EXPECT_EQ(state.selection(), SettingsArea::account);
}

// A notice that names a settings area opens the window on it: the area is stored where the
// window's frame reads it, and the shell opens (or fronts) the window with that area kept.
TEST(SettingsFrameStateTest, OpeningAnAreaStoresItForTheFrame) {
    testsupport::TempDir dir;
    // Must come before the first QSettings of this test is made, as the path has no effect on
    // existing objects. It also keeps the user's real settings out of the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    // QSettings objects made without arguments find their file through these two names, so the
    // frame's object and the one made for the check below share the same store.
    QCoreApplication::setOrganizationName("kelto-test");
    QCoreApplication::setApplicationName("settings-area");
    AppShell::resetForTest();
    int opened = 0;
    // The hook refers to a local variable and is reached through static functions, so it must not
    // be called after this test has returned.
    AppShell::hooks().settingsCommand = [&] { ++opened; };
    AppShell::hooks().showGeneralSettings = [] { ADD_FAILURE() << "the area was not kept"; };
    auto settings = std::make_shared<QSettings>();
    SettingsPanes panes(nullptr);
    SettingsFrameState state(settings, &panes);
    ASSERT_EQ(state.selection(), SettingsArea::general);

    ShellCommands::openSettingsArea("transcription");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(QSettings().value("settingsPane").toString(), "transcription");
    state.reload(); // the window does so when it is shown or comes to the front
    EXPECT_EQ(state.selection(), SettingsArea::transcription);

    ShellCommands::openSettingsArea("nowhere");
    state.reload();
    // The frame ends on general, not on the transcription area it showed before.
    EXPECT_EQ(state.selection(), SettingsArea::general);
    AppShell::resetForTest();
}
