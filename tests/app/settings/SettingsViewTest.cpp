/*
 * Tests the settings from their search entries down to the states behind single rows. The entry
 * tests compare the application's list with what the search and the sidebar model return for a
 * query. The state tests share a fixture that empties QSettings and installs a test clock, then
 * change a state object and read the result back from the store, the database or a counter. The
 * recorder tests send key events straight to a window and watch which of them are swallowed.
 */
#include "App/Sources/Settings/GeneralRetentionState.h"
#include "App/Sources/Settings/SettingsView.h"
#include "App/Sources/Settings/ShareFooterState.h"
#include "App/Sources/MainWindow/ShortcutRecorderState.h"
#include "App/Sources/LivePage/LiveContext.h"
#include "App/Sources/LivePage/OverlaySettingsState.h"
#include "App/Sources/MainWindow/HotKey.h"
#include "KeltoUI/Settings/SettingsHighlight.h"
#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Settings/SettingsSidebarModel.h"
#include "KeltoUI/Design/UiClock.h"
#include "RecorderFixture.h"
#include "Storage/Reports/MeetingExport.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using keltoui::SettingsArea;
using keltoui::SettingsSearchEntry;

namespace {

// Positions (1-based) in the application's list of the entries a query finds.
QList<int> found(const QString& query, const QList<SettingsSearchEntry>& entries) {
    // The results can also hold rows that are not in the application's list, such as an area's own
    // row; indexOf() gives -1 for those and they are left out. Sorting makes the comparison
    // independent of the order in which the search ranks its hits.
    const auto results = SettingsSearchEntry::results(query, entries, keltoui::SettingsAreaNames::veskara());
    QList<int> numbers;
    for (const auto& result : results) {
        const auto at = entries.indexOf(result);
        if (at >= 0) numbers << int(at) + 1;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TEST(SettingsEntriesTest, ThirtyOneEntriesEachAnchorOnceAreaFirst) {
    const auto entries = app::SettingsView::entries();
    ASSERT_EQ(entries.size(), 31);
    EXPECT_EQ(entries.first().anchor, "general.audio");
    // Index 23 is the 24th entry. It has no anchor, as it leads to an area and not to a row.
    EXPECT_EQ(entries.at(23).title, "Vorlagen");
    EXPECT_EQ(entries.at(23).anchor, std::nullopt);
    EXPECT_EQ(entries.last().anchor, "about.database");
    QStringList anchors;
    for (const auto& entry : entries) {
        if (!entry.anchor) continue;
        EXPECT_FALSE(anchors.contains(*entry.anchor)) << entry.anchor->toStdString();
        anchors << *entry.anchor;
        // The prefix ties an anchor to its area: "general.audio" has to begin with "general.".
        EXPECT_TRUE(entry.anchor->startsWith(keltoui::toString(entry.area) + u'.')) << entry.anchor->toStdString();
    }
    // 27 anchors among 31 entries leave four without one, which the loop skips.
    EXPECT_EQ(anchors.size(), 27);
    // No entry names the kit's own rows.
    for (const auto& builtIn : SettingsSearchEntry::shared())
        if (builtIn.anchor) {
            // A shared anchor would make two rows answer to the same search hit.
            EXPECT_FALSE(anchors.contains(*builtIn.anchor));
        }
}

TEST(SettingsEntriesTest, QueriesFindTheirEntriesWithOrWithoutUmlauts) {
    const auto entries = app::SettingsView::entries();
    // Both spellings must give the same positions, so the search treats "ö" and "o" alike.
    EXPECT_EQ(found("löschen", entries), (QList<int>{1, 8, 9}));
    EXPECT_EQ(found("loschen", entries), (QList<int>{1, 8, 9}));
    EXPECT_EQ(found("automatisch", entries), (QList<int>{5, 15, 22, 27}));
    // Vorlagen: the area's own row stands for the entry (same area, no anchor), so choosing it
    // switches to the area and flashes nothing.
    const auto templates = SettingsSearchEntry::results("Vorlagen", entries, keltoui::SettingsAreaNames::veskara());
    // Exactly one hit: area row and entry share the title and would otherwise appear twice.
    ASSERT_EQ(templates.size(), 1);
    EXPECT_EQ(templates.first().area, SettingsArea::content);
    EXPECT_EQ(templates.first().anchor, std::nullopt);
}

// The registered sections and entries as the sidebar lists them: an entry only once its row
// exists; later panes' entries appear when their sections name their anchors.
TEST(SettingsEntriesTest, TheSearchListsWhatTheRegisteredSectionsHold) {
    keltoui::SettingsPanes panes(nullptr);
    app::SettingsView::registerSections(panes);
    keltoui::SettingsSidebarModel model;
    model.setPanes(&panes);
    // Sets the query on the model and collects the titles of all rows it then shows. The checks
    // below mostly ask whether a title is among them, since a query may find other rows too.
    const auto ids = [&](const QString& query) {
        model.setQuery(query);
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row), keltoui::SettingsSidebarModel::TitleRole).toString();
        return values;
    };
    // Built here: retention, overlay, setup rows, footer, database folder.
    EXPECT_TRUE(ids("Datenschutz Speicher").contains("Audio aufbewahren"));
    EXPECT_TRUE(ids("Overlay").contains("Anzeige während der Aufnahme"));
    EXPECT_TRUE(ids("Shortcut").contains("Tastenkürzel"));
    EXPECT_TRUE(ids("Fußzeile").contains("Hinweis „Erstellt mit veskara_“ anhängen"));
    EXPECT_TRUE(ids("Speicherort").contains("Datenbank und Aufnahmen"));
    // The panes of transcription and AI bring their rows.
    EXPECT_TRUE(ids("Live-Transkription").contains("Live-Transkription"));
    EXPECT_TRUE(ids("Detailgrad").contains("Detailgrad der Zusammenfassung"));
    // Each entry once, even with a second section that repeats its entry.
    panes.addSection(SettingsArea::setup, QUrl("qrc:/x/Consent.qml"), app::SettingsView::Order::setupConsentCard,
                     {{SettingsArea::setup, "Teilnehmende informieren", "Hinweis", QStringLiteral("setup.consentCard")}});
    EXPECT_EQ(ids("Zwischenablage").count("Teilnehmende informieren"), 1);
}

TEST(DatabaseFolderTest, TheHomeFolderIsWrittenTildeOnlyWhereItIsTheHome) {
    struct Case {
        QString file, home, shown;
    };
    // The second case is the trap: "/home/anna" begins with the text "/home/ann" but is another
    // folder, so the match has to end at a path separator. The third has a slash at the end of the
    // home path already and must not lose or double one. In the last the home is the root itself,
    // and the folder stays "/" instead of becoming "~/".
    const Case cases[] = {
        {"/home/ann/.local/share/veskara/veskara.sqlite", "/home/ann", "~/.local/share/veskara/"},
        {"/home/anna/.local/share/veskara/veskara.sqlite", "/home/ann", "/home/anna/.local/share/veskara/"},
        {"/home/ann/.local/share/veskara/veskara.sqlite", "/home/ann/", "~/.local/share/veskara/"},
        {"/srv/data/veskara.sqlite", "/home/ann", "/srv/data/"},
        {"/veskara.sqlite", "/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::DatabaseFolderState::folderText(c.file, c.home), c.shown) << c.file.toStdString();
}

// Fixture for the states behind the settings rows. What it installs is process-wide, so whatever
// points into a single test is taken out again in TearDown().
class SettingsStatesTest : public recordertest::RecorderTest {
protected:
    void SetUp() override {
        // The tests of one run share the same settings file, so each starts from the defaults.
        QSettings().clear();
        keltoui::setUiClock(&clock);
        // Each call opens a new QSettings on the application's default store, the one the tests
        // read and write directly.
        livepage::LiveContext::shared().settings = [] { return std::make_unique<QSettings>(); };
    }
    void TearDown() override {
        keltoui::setUiClock(nullptr);
        // The overlay test stores a lambda here that refers to its local counter, which is gone
        // once the test ends.
        livepage::LiveContext::shared().refreshOverlay = nullptr;
    }
    // A finished meeting `days` old with a summary.
    QUuid oldMeeting(int days) {
        // The age is counted from the test clock, so it does not depend on the day of the run.
        const QUuid id = storedMeeting(clock.now().addDays(-days), 600, QStringLiteral("Alt"));
        db().saveSummary(QStringLiteral("# Zusammenfassung"), std::nullopt, id, std::nullopt, clock);
        return id;
    }
    // False for a missing meeting as well as for an absent or empty summary.
    bool hasSummary(const QUuid& id) {
        const auto meeting = db().meeting(id);
        return meeting && meeting->summaryMarkdown && !meeting->summaryMarkdown->isEmpty();
    }
};

TEST_F(SettingsStatesTest, AShorterContentPeriodAsksWithTheCountAndStoresOnlyWhenConfirmed) {
    const QUuid older = oldMeeting(120), oldest = oldMeeting(200), recent = oldMeeting(10);
    app::GeneralRetentionState state;
    state.use(&settings(), &recorder(), database);
    EXPECT_EQ(state.contentDays(), 0);
    // Never: stored without a question.
    state.chooseContent(730);
    // The oldest meeting is 200 days old, so a period of 730 days would delete nothing and there
    // is no count to confirm.
    EXPECT_EQ(settings().contentRetentionDays(), 730);
    EXPECT_EQ(state.pendingCount(), 0);
    state.chooseContent(90);
    // Of the ages 120, 200 and 10 days, two lie beyond 90. The choice is held as pending and the
    // store keeps 730 until confirm(); cancel() drops it, so it has to be chosen again.
    EXPECT_EQ(state.pendingCount(), 2);
    EXPECT_TRUE(state.confirmation().contains(" 2 älteren Meeting(s) sofort gelöscht"));
    EXPECT_EQ(settings().contentRetentionDays(), 730);
    state.cancel();
    EXPECT_EQ(state.pendingCount(), 0);
    EXPECT_EQ(settings().contentRetentionDays(), 730);
    state.chooseContent(90);
    state.confirm();
    EXPECT_EQ(settings().contentRetentionDays(), 90);
    // The purge ran at once: the two old meetings lost their summaries, the recent one kept it.
    EXPECT_FALSE(hasSummary(older));
    EXPECT_FALSE(hasSummary(oldest));
    EXPECT_TRUE(hasSummary(recent));
    // Back to never: no question.
    state.chooseContent(0);
    // 0 stands for never, so although the number is smaller than 90 the period gets longer and
    // nothing is due for deletion.
    EXPECT_EQ(settings().contentRetentionDays(), 0);
}

TEST_F(SettingsStatesTest, AFailedCountStoresNothing) {
    oldMeeting(120);
    app::GeneralRetentionState state;
    state.use(&settings(), &recorder(), database);
    // With the table renamed, the query that counts the affected meetings fails.
    database->writer().write([](sql::Connection& c) { c.execute(QStringLiteral("ALTER TABLE meeting RENAME TO gone")); });
    state.chooseContent(90);
    // Without a count the user cannot be told what would be lost, so the period stays at its
    // default of 0, no question is pending and the state reports a problem.
    EXPECT_EQ(settings().contentRetentionDays(), 0);
    EXPECT_EQ(state.pendingCount(), 0);
    EXPECT_FALSE(state.problem().isEmpty());
}

TEST_F(SettingsStatesTest, TheOverlaySettingsStoreRefreshAndListTheCustomPlaceOnlyWhileStored) {
    int refreshed = 0;
    livepage::LiveContext::shared().refreshOverlay = [&] { ++refreshed; };
    livepage::OverlaySettingsState state;
    EXPECT_TRUE(state.enabled());
    EXPECT_EQ(state.position(), "topCenter");
    EXPECT_EQ(state.screen(), "builtIn");
    EXPECT_EQ(state.positions().size(), 6);
    // Written past the state object, straight into the store. The list has a seventh place right
    // away, so positions() reads the stored value on each call.
    QSettings().setValue("overlayPosition", "custom");
    EXPECT_EQ(state.positions().size(), 7);
    EXPECT_EQ(state.positions().last().toMap().value("title"), "Eigene Position");
    state.setPosition("topRight");
    EXPECT_EQ(QSettings().value("overlayPosition").toString(), "topRight");
    EXPECT_EQ(state.positions().size(), 6);
    // The direct write did not count; setPosition() refreshed the overlay once.
    EXPECT_EQ(refreshed, 1);
    // Garbage reads as the default and cannot be chosen.
    QSettings().setValue("overlayPosition", "\u0000middle\u00a0of nowhere");
    EXPECT_EQ(state.position(), "topCenter");
    // An unknown name and "custom" are both turned down without a refresh. The custom place can be
    // listed while it is stored, yet not picked by this setter.
    state.setPosition("nowhere");
    state.setPosition("custom");
    EXPECT_EQ(refreshed, 1);
    state.setEnabled(false);
    EXPECT_FALSE(state.enabled());
    state.setScreen("main");
    EXPECT_EQ(QSettings().value("overlayScreen").toString(), "main");
    // One refresh from the position, one from the switch and one from the screen.
    EXPECT_EQ(refreshed, 3);
}

TEST_F(SettingsStatesTest, TheShareFooterSwitchIsWhatTheRenderingsRead) {
    app::ShareFooterState footer;
    EXPECT_TRUE(footer.enabled());
    footer.setEnabled(false);
    // MeetingExport is given no reference to the footer state, so the choice has to reach it
    // through what is stored.
    EXPECT_FALSE(storage::MeetingExport::footerEnabled());
    footer.setEnabled(true);
    EXPECT_TRUE(storage::MeetingExport::footerEnabled());
    EXPECT_TRUE(footer.note().contains("mit Link auf "));
}

// Key presses as the window system delivers them: to the focused window.
void press(QWindow& window, int key, Qt::KeyboardModifiers modifiers, quint32 keysym, const QString& text) {
    // The keysym goes in as the native virtual key; scan code and native modifiers stay 0.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, keysym, 0, text);
    // sendEvent() delivers before it returns, so the recorder can be checked on the next line, and
    // the event may live on the stack.
    QCoreApplication::sendEvent(&window, &event);
}

TEST_F(SettingsStatesTest, TheRecorderTakesACombinationAndSwallowsKeysWhileListening) {
    app::HotKeyController& hotKey = app::HotKeyController::shared();
    // The controller is shared by the whole process, so the test sets the standard shortcut first
    // and restores it at the end.
    hotKey.change(app::Shortcut());
    QWindow window;
    window.show();
    window.requestActivate();
    // Focus changes arrive through the event loop, so the test waits until the window really has
    // it.
    testsupport::processEventsUntil([&] { return QGuiApplication::focusWindow() == &window; });
    app::ShortcutRecorderState recorder;
    EXPECT_TRUE(recorder.isStandard());
    recorder.toggle();
    EXPECT_TRUE(recorder.listening());
    EXPECT_EQ(recorder.text(), "Kürzel drücken …");
    // A letter alone, Shift with a letter, F5, Shift alone: nothing, still listening.
    press(window, Qt::Key_K, Qt::NoModifier, 'k', "k");
    press(window, Qt::Key_K, Qt::ShiftModifier, 'K', "K");
    press(window, Qt::Key_F5, Qt::NoModifier, 0xffc2, {});
    press(window, Qt::Key_Shift, Qt::ShiftModifier, 0xffe1, {});
    EXPECT_TRUE(recorder.listening());
    EXPECT_EQ(hotKey.shortcut(), app::Shortcut());
    // With Ctrl held, the text of K is the control character 0x0b. The stored key is still
    // expected to read "K", so it cannot be taken from the text as it is.
    press(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 'K', "\x0b");
    EXPECT_FALSE(recorder.listening());
    EXPECT_EQ(hotKey.shortcut().keyCode, 40u);
    EXPECT_EQ(hotKey.shortcut().modifiers, 0x300u);
    EXPECT_EQ(hotKey.shortcut().key, "K");
    EXPECT_FALSE(recorder.isStandard());
    // Escape ends listening without a change.
    recorder.toggle();
    press(window, Qt::Key_Escape, Qt::NoModifier, 0xff1b, "\x1b");
    EXPECT_FALSE(recorder.listening());
    // Still the combination recorded before, so Escape was neither stored nor did it reset
    // anything.
    EXPECT_EQ(hotKey.shortcut().keyCode, 40u);
    recorder.setStandard();
    EXPECT_TRUE(recorder.isStandard());
}

TEST_F(SettingsStatesTest, ListeningEndsWhenTheWindowLosesTheKeyboardOrTheRecorderGoes) {
    QWindow window, other;
    window.show();
    other.show();
    window.requestActivate();
    testsupport::processEventsUntil([&] { return QGuiApplication::focusWindow() == &window; });
    app::ShortcutRecorderState recorder;
    recorder.toggle();
    other.requestActivate();
    testsupport::processEventsUntil([&] { return QGuiApplication::focusWindow() == &other; });
    // Neither a key nor a second toggle() came in between; the change of focus alone ended
    // listening.
    EXPECT_FALSE(recorder.listening());
    // Keys reach the window again.
    int seen = 0;
    // Counts the key presses that get as far as the window. Returning false lets the event go on,
    // so the counter itself swallows nothing.
    struct Counter : QObject {
        int* seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++*seen;
            return false;
        }
    } counter;
    counter.seen = &seen;
    other.installEventFilter(&counter);
    press(other, Qt::Key_A, Qt::NoModifier, 'a', "a");
    EXPECT_EQ(seen, 1);
    {
        // This recorder is destroyed while it is still listening. Inside the block it swallows the
        // press and the count stays at 1; after the block the same press arrives and makes it 2,
        // so its destruction has to release the keyboard.
        app::ShortcutRecorderState gone;
        gone.toggle();
        press(other, Qt::Key_A, Qt::NoModifier, 'a', "a");
        EXPECT_EQ(seen, 1);
    }
    press(other, Qt::Key_A, Qt::NoModifier, 'a', "a");
    EXPECT_EQ(seen, 2);
}

} // namespace
