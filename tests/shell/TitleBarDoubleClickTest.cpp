/*
 * Checks how a double click on a self-drawn title bar is turned into an action: from the
 * application's settings, from the desktop's value, by window and position, and finally through
 * the installed handler. The first three parts are called directly with tables of inputs; the last
 * sends real mouse events to a window and looks at its state and at what its content received. The
 * control test and the application's settings are shared by the whole process, so the tests that
 * change them put them back.
 */
#include "KeltoUI/Shell/TitleBarDoubleClick.h"

#include "TestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QWindow>
#include <gtest/gtest.h>

namespace TitleBarDoubleClick = keltoui::TitleBarDoubleClick;

namespace {
// A window that counts the double clicks its content receives.
class CountingWindow : public QWindow {
public:
    // Stays unchanged when a double click is consumed before it reaches the window.
    int doubleClicks = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};
} // namespace
using Action = TitleBarDoubleClick::Action;

TEST(TitleBarDoubleClickTest, PreferenceOfTheSettings) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("global.conf"), QSettings::IniFormat);
    // An empty optional means the key is not written at all, which differs from a key holding
    // false.
    struct Case {
        std::optional<QVariant> action;
        std::optional<QVariant> miniaturize;
        Action expected;
    };
    // A known action wins over the miniaturize flag: "None" with true gives none. Matching is
    // case-sensitive, so "minimize" counts as unknown and the flag decides: true gives minimize,
    // no flag gives zoom. With neither key the result is zoom.
    const Case cases[] = {
        {"Minimize", {}, Action::minimize},
        {"None", true, Action::none},
        {"Maximize", true, Action::zoom},
        {"Fill", {}, Action::zoom},
        {"minimize", true, Action::minimize},
        {"minimize", {}, Action::zoom},
        {{}, true, Action::minimize},
        {{}, false, Action::zoom},
        {{}, {}, Action::zoom},
    };
    for (const Case& c : cases) {
        // Without this, a key written for one row would still be there for a later row that leaves
        // it out.
        settings.clear();
        if (c.action) settings.setValue("AppleActionOnDoubleClick", *c.action);
        // Tests whether the row has a value, not whether it is true, so the row with false does
        // write the key.
        if (c.miniaturize) settings.setValue("AppleMiniaturizeOnDoubleClick", *c.miniaturize);
        EXPECT_EQ(TitleBarDoubleClick::action(settings), c.expected)
            << c.action.value_or("-").toString().toStdString() << " / "
            << c.miniaturize.value_or("-").toString().toStdString();
    }
}

TEST(TitleBarDoubleClickTest, PreferenceOfTheDesktop) {
    EXPECT_EQ(TitleBarDoubleClick::fromDesktop("toggle-maximize"), Action::zoom);
    EXPECT_EQ(TitleBarDoubleClick::fromDesktop("toggle-maximize-vertically"), Action::zoom);
    EXPECT_EQ(TitleBarDoubleClick::fromDesktop("minimize"), Action::minimize);
    // These values are recognised and mean that nothing happens, which is a different answer from
    // having no value, as below.
    for (const char* value : {"none", "lower", "menu", "toggle-shade"})
        EXPECT_EQ(TitleBarDoubleClick::fromDesktop(value), Action::none) << value;
    EXPECT_FALSE(TitleBarDoubleClick::fromDesktop(""));
    // The desktop's spelling is lower case, the reverse of the settings, where "Minimize" is the
    // known form. An unknown value gives no action at all, so the caller can tell it from none.
    EXPECT_FALSE(TitleBarDoubleClick::fromDesktop("Minimize"));
}

TEST(TitleBarDoubleClickTest, OnlyTheBandOfWindowsThatDrawTheirOwnTitleBar) {
    // The one window that meets every condition: an ordinary window, frameless and marked with the
    // property. Each of the three others misses exactly one of them.
    QWindow own;
    own.setFlags(Qt::Window | Qt::FramelessWindowHint);
    own.setProperty("drawsOwnTitleBar", true);
    own.resize(800, 600);
    QWindow managed; // the window manager draws its title bar
    managed.setProperty("drawsOwnTitleBar", true);
    QWindow panel;
    panel.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel.setProperty("drawsOwnTitleBar", true);
    QWindow unmarked;
    unmarked.setFlags(Qt::Window | Qt::FramelessWindowHint);

    EXPECT_TRUE(TitleBarDoubleClick::qualifies(&own, {400, 10}));
    // The band includes y = 52 and ends before 53.
    EXPECT_TRUE(TitleBarDoubleClick::qualifies(&own, {400, 52}));
    EXPECT_FALSE(TitleBarDoubleClick::qualifies(&own, {400, 53}));
    EXPECT_FALSE(TitleBarDoubleClick::qualifies(&managed, {400, 10}));
    EXPECT_FALSE(TitleBarDoubleClick::qualifies(&panel, {400, 10}));
    EXPECT_FALSE(TitleBarDoubleClick::qualifies(&unmarked, {400, 10}));

    // A control in the band keeps its double click.
    TitleBarDoubleClick::setControlTest([](QWindow*, const QPointF& at) { return at.x() < 100; });
    // x = 50 is below the 100 of the control test, so the click belongs to the control; x = 400 at
    // the same height still qualifies.
    EXPECT_FALSE(TitleBarDoubleClick::qualifies(&own, {50, 10}));
    EXPECT_TRUE(TitleBarDoubleClick::qualifies(&own, {400, 10}));
    // An empty function takes the test out again, so that it does not affect later tests.
    TitleBarDoubleClick::setControlTest({});
}

TEST(TitleBarDoubleClickTest, InstalledADoubleClickInTheBandActsAndIsConsumed) {
    // No portal here: the application's settings decide.
    QSettings().setValue("AppleActionOnDoubleClick", "Minimize");
    // No window is passed, so the handler works for the whole application, including the window
    // created after it.
    TitleBarDoubleClick::install();
    CountingWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setProperty("drawsOwnTitleBar", true);
    window.resize(400, 300);
    window.show();
    const auto doubleClick = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, window.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns and passes the application's event filters, so the
        // state can be checked without running the event loop.
        QCoreApplication::sendEvent(&window, &event);
    };
    doubleClick({200, 100}); // below the band: passed on
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_EQ(window.doubleClicks, 1);
    doubleClick({200, 20});
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_EQ(window.doubleClicks, 1); // consumed

    // Leaves the minimized state, so that the next checks show the effect of the next click alone.
    window.showNormal();
    // The handler is not installed again: the preference is read anew for a double click.
    QSettings().setValue("AppleActionOnDoubleClick", "None");
    doubleClick({200, 20});
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(window.doubleClicks, 1); // "None" does nothing and does not reach the content either
    // Without the key the default applies, so the same click now maximizes the window.
    QSettings().remove("AppleActionOnDoubleClick");
    doubleClick({200, 20});
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowMaximized));
}
