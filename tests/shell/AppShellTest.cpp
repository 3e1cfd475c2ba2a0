/*
 * Tests quitting and opening the settings window through the static functions of AppShell, with
 * hooks in place of the real actions. The terminate hook merely counts, so the test process
 * survives a quit. The shell's state is shared by the whole process and is therefore reset around
 * each test. Quitting runs from the event loop, so a test processes events before it reads the
 * counters.
 */
#include "KeltoUI/Shell/AppShell.h"

#include "FakeShellPlatform.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace keltoui;
using testsupport::processEventsUntil;

namespace {

class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Before the hooks are set, since the reset also drops hooks left from an earlier run.
        AppShell::resetForTest();
        terminations = 0;
        generalSelected = 0;
        AppShell::hooks().terminate = [this] { ++terminations; };
        AppShell::hooks().showGeneralSettings = [this] { ++generalSelected; };
    }
    // The hooks capture the fixture and locals of the test, so they must not stay installed once
    // those are gone.
    void TearDown() override { AppShell::resetForTest(); }

    int terminations = 0;
    int generalSelected = 0;
    LogCapture log;
};

TEST_F(AppShellTest, QuitWaitsForTheHookBeforeTheProcessEnds) {
    AppShell::Action finishHook;
    int hookRuns = 0;
    AppShell::hooks().beforeQuit = [&](AppShell::Action done) {
        ++hookRuns;
        // Kept instead of called, which holds the quit open so that the state in between can be
        // checked.
        finishHook = done;
    };
    AppShell::quit();
    EXPECT_EQ(hookRuns, 0); // from the event loop, not inside the caller
    ASSERT_TRUE(processEventsUntil([&] { return hookRuns == 1; }));
    AppShell::quit(); // a second request while the hook works starts nothing new
    // The condition is never met, so this just processes events for 50 ms, time for a wrongly
    // queued second run to show itself.
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_FALSE(AppShell::isQuitting());
    EXPECT_EQ(terminations, 0);

    finishHook();
    EXPECT_TRUE(AppShell::isQuitting());
    EXPECT_EQ(terminations, 1);
    finishHook(); // a hook that reports twice still ends the process once
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(
        log.lines().filter("veskara.app"),
        QStringList({"veskara.app quit requested", "veskara.app quit requested", "veskara.app terminating"}));
}

TEST_F(AppShellTest, WithoutAHookQuitEndsOnTheNextTurn) {
    AppShell::quit();
    EXPECT_EQ(terminations, 0);
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    EXPECT_TRUE(AppShell::isQuitting());
}

struct OpenCase {
    const char* what;
    const char* window; // "visible", "minimised", "hidden" or "none"
    // True keeps the area the settings window is on, so the general settings must not be selected.
    bool keepArea;
    bool withOpen;
    bool withCommand;
    bool opens; // the open action (or command) is used
    bool logsNoWay;
};

TEST_F(AppShellTest, OpeningTheSettingsWindow) {
    const OpenCase cases[] = {
        {"shown", "visible", false, true, false, false, false},
        {"minimised", "minimised", false, true, false, false, false},
        {"hidden", "hidden", true, true, false, true, false},
        {"none, the caller opens it", "none", true, true, false, true, false},
        {"none, the settings command", "none", false, false, true, true, false},
        {"no way at all", "none", true, false, false, false, true},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh shell: the settings command installed for the fifth row would
        // otherwise give the last row a way to open the window.
        SetUp();
        std::unique_ptr<QWindow> settings;
        const auto make = [&] {
            settings = std::make_unique<QWindow>();
            settings->setObjectName("settings-1");
            settings->resize(300, 200);
        };
        QWindow main; // another window first in the list
        main.setObjectName("main");
        if (QByteArray(c.window) != "none") {
            make();
            if (QByteArray(c.window) == "visible") settings->show();
            if (QByteArray(c.window) == "minimised") {
                settings->show();
                settings->showMinimized();
            }
        }
        int opened = 0;
        const AppShell::Action open = [&] {
            ++opened;
            // The action makes a window but does not show it, and leaves a hidden one as it is.
            // Bringing it to the front is up to the shell, which the end of the loop checks.
            if (!settings) make();
        };
        if (c.withCommand) AppShell::hooks().settingsCommand = open;
        AppShell::openSettings(c.keepArea, c.withOpen ? open : AppShell::Action());

        EXPECT_EQ(generalSelected, c.keepArea ? 0 : 1);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        // The log lives as long as the whole test, not one row, so the row that expects the
        // message stands last.
        EXPECT_EQ(log.all().contains("settings: no way to open the window"), c.logsNoWay);
        if (settings) {
            // Fronted at once, or on the next turn when it was just made.
            EXPECT_TRUE(processEventsUntil([&] { return settings->isVisible(); }));
            EXPECT_FALSE(settings->windowStates() & Qt::WindowMinimized);
        }
    }
}

} // namespace
