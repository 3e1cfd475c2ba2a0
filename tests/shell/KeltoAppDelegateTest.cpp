#include "App/Sources/Shell/KeltoAppDelegate.h"

#include "App/Sources/Shell/LinkChannel.h"
#include "FakeIdentityCheck.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/AppPresence.h"
#include "KeltoUI/Shell/AppShell.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace keltoui;
using app::KeltoAppDelegate;
using testsupport::processEventsUntil;
using namespace std::chrono_literals;

namespace {

class KeltoAppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppShell::resetForTest();
        AppShell::hooks().terminate = [this] { ++terminations; };
        QSettings().remove("appPresence");
    }
    void TearDown() override {
        delegate.reset();
        AppShell::resetForTest();
        QSettings().remove("appPresence");
    }
    KeltoAppDelegate& launch(KeltoAppDelegate::Options options = {}) {
        options.handleSignals = false;
        delegate = std::make_unique<KeltoAppDelegate>(*qApp, options);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }
    static std::unique_ptr<QWindow> window(const QString& name) {
        auto w = std::make_unique<QWindow>();
        w->setObjectName(name);
        w->resize(320, 200);
        return w;
    }

    std::unique_ptr<KeltoAppDelegate> delegate;
    int terminations = 0;
};

TEST_F(KeltoAppDelegateTest, AnOrdinaryTerminateRequestClosesTheWindowsAndKeepsTheProcess) {
    const std::pair<const char*, ActivationPolicy> cases[] = {
        {"both", ActivationPolicy::accessory},
        {"menuBar", ActivationPolicy::accessory},
        {"dock", ActivationPolicy::regular},
    };
    for (const auto& [presence, policy] : cases) {
        SCOPED_TRACE(presence);
        QSettings().setValue("appPresence", presence);
        launch();
        delegate->setActivationPolicy(ActivationPolicy::regular);
        auto main = window("main");
        auto settings = window("settings");
        main->show();
        settings->show();
        EXPECT_FALSE(delegate->applicationShouldTerminate());
        EXPECT_FALSE(main->isVisible());
        EXPECT_FALSE(settings->isVisible());
        EXPECT_EQ(delegate->activationPolicy(), policy);
        EXPECT_FALSE(qApp->quitOnLastWindowClosed());
    }
}

TEST_F(KeltoAppDelegateTest, TheQuitSequenceAndTheSessionsEndLetTheProcessEnd) {
    launch();
    AppShell::quit();
    ASSERT_TRUE(processEventsUntil([&] { return terminations == 1; }));
    EXPECT_TRUE(delegate->applicationShouldTerminate());

    AppShell::resetForTest();
    launch();
    // The session manager waits while the recording is stopped over several turns of the loop.
    bool saved = false;
    AppShell::hooks().beforeQuit = [&](AppShell::Action done) {
        QTimer::singleShot(0, [&saved, done] {
            saved = true;
            done();
        });
    };
    EXPECT_FALSE(delegate->applicationShouldTerminate());
    delegate->sessionEnding();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(delegate->applicationShouldTerminate());
}

TEST_F(KeltoAppDelegateTest, TheStatusItemsMenuOpensTheSettingsAndQuits) {
    int general = 0;
    AppShell::hooks().showGeneralSettings = [&] { ++general; };
    launch();
    QStringList texts;
    for (const QAction* action : delegate->statusMenu()->actions())
        texts << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(texts, QStringList({"Einstellungen …", "—", "veskara_ beenden"}));
    EXPECT_EQ(delegate->statusItem()->toolTip(), "veskara_");
    delegate->statusMenu()->actions().front()->trigger();
    EXPECT_EQ(general, 1);
    delegate->statusMenu()->actions().back()->trigger();
    EXPECT_TRUE(processEventsUntil([&] { return terminations == 1; }));
}

TEST_F(KeltoAppDelegateTest, ReopenAndLinks) {
    int general = 0;
    AppShell::hooks().showGeneralSettings = [&] { ++general; };
    QList<QUrl> opened;
    AppShell::hooks().onOpenURL = [&](const QUrl& url) { opened << url; };
    launch();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(general, 1);
    AppShell::hooks().reopenOpensSettings = false;
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(general, 1);

    app::LinkChannel channel(QDBusConnection(QStringLiteral("no bus")));
    delegate->follow(&channel);
    int reopened = 0;
    QObject::connect(delegate.get(), &KeltoAppDelegate::reopenRequested, [&] { ++reopened; });
    emit channel.activated(); // a second start without links
    EXPECT_EQ(reopened, 1);
    AppShell::hooks().reopenOpensSettings = true;
    emit channel.activated();
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(general, 2);
    emit channel.linksOpened({QUrl("veskara://login?t=1"), QUrl("veskara://auth/apple?state=s")});
    EXPECT_EQ(opened, QList<QUrl>({QUrl("veskara://login?t=1"), QUrl("veskara://auth/apple?state=s")}));
}

TEST_F(KeltoAppDelegateTest, AFocusedWindowBringsTheTaskBarBackUnlessTrayOnly) {
    for (const char* presence : {"both", "menuBar"}) {
        SCOPED_TRACE(presence);
        QSettings().setValue("appPresence", presence);
        launch();
        delegate->setActivationPolicy(ActivationPolicy::accessory);
        auto main = window("main");
        main->show();
        main->requestActivate();
        ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == main.get(); }));
        EXPECT_EQ(delegate->activationPolicy(),
                  QByteArray(presence) == "both" ? ActivationPolicy::regular : ActivationPolicy::accessory);
    }
}

TEST_F(KeltoAppDelegateTest, WithoutATaskBarEntryAMinimisedWindowIsPutAway) {
    launch();
    auto main = window("main");
    main->show();
    main->showMinimized();
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(main->isVisible()); // in the task bar: minimised as usual
    delegate->setActivationPolicy(ActivationPolicy::accessory);
    main->showNormal();
    main->showMinimized();
    EXPECT_TRUE(processEventsUntil([&] { return !main->isVisible(); }));
    EXPECT_FALSE(main->windowStates() & Qt::WindowMinimized);
}

// A window opened while the application has been away longer than the delay (through a link, say)
// finds the lock closed before it shows anything.
TEST_F(KeltoAppDelegateTest, EveryWindowChecksTheLockWhenShown) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("veskara.conf"), QSettings::IniFormat);
    settings.setValue("appLock.enabled", true);
    FakeIdentityCheck check;
    support::ManualClock clock;
    AppLock lock(settings, check, clock);
    lock.unlock();
    lock.submitPassword("pw");
    check.answer(IdentityCheck::Outcome::confirmed);
    // The wall clock the windows read runs on while the lock's timer waits (as during sleep).
    support::ManualClock wall(clock.now());
    launch({.lock = &lock, .clock = &wall});
    lock.appResignedActive(clock.now());
    wall.set(clock.now().addSecs(60).addMSecs(-1)); // the delay not over yet
    auto early = window("main");
    early->show();
    EXPECT_FALSE(lock.isLocked());
    early->hide();
    wall.set(wall.now().addMSecs(1)); // over, but the timer has not had its turn
    auto late = window("main-2");
    late->show(); // the lock's own clock has not moved: only the shown window can have closed it
    EXPECT_TRUE(lock.isLocked());
}

} // namespace
