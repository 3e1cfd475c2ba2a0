#include "KeltoUI/Design/SystemAppearance.h"

#include "KeltoUI/Design/Tokens.h"
#include "SessionServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <gtest/gtest.h>

using namespace keltoui;
using namespace testsupport;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Just enough of the desktop portal's Settings interface, on a connection of its own. Like the
// portal's first version, Read wraps the value in a second variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Qt returns the existing connection when a name is already in use, so the portal and its
    // client each need a name of their own to talk over the bus like separate programs.
    explicit FakePortal(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(PrivateBus::address(), connectionName)) {}
    ~FakePortal() override { stop(); }

    bool start() {
        // The object is registered before the service name, so a client that sees the name appear
        // can call it straight away.
        return bus_.registerObject(portalPath, this, QDBusConnection::ExportAllSlots) &&
               bus_.registerService(portalService);
    }
    void stop() {
        bus_.unregisterService(portalService);
        bus_.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(bus_.name());
    }

    // Set these before start(), as a client may read them from then on. Assigning them later sends
    // no signal.
    uint colorScheme = 0;
    // While empty, Read answers this key with an error, like a portal that does not know it.
    std::optional<uint> reducedMotion;

    // Only sends the signal: the fields stay as they are, so a later Read would still return the
    // old value. The value is wrapped once here, not twice as in Read.
    void change(const QString& key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
        signal << QStringLiteral("org.freedesktop.appearance") << key
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        bus_.send(signal);
    }

public slots:
    // QtDBus fills in the trailing message parameter itself; callers pass only group and key.
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        if (group == "org.freedesktop.appearance" && key == "color-scheme") return wrap(colorScheme);
        if (group == "org.freedesktop.appearance" && key == "reduced-motion" && reducedMotion)
            return wrap(*reducedMotion);
        message.setDelayedReply(true); // the error below is the reply
        bus_.send(
            message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
        // Not sent, since the delayed reply switches off the automatic one.
        return {};
    }

private:
    // The value must stay a uint, as its C++ type decides its type on the bus.
    static QDBusVariant wrap(uint value) {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))));
    }
    QDBusConnection bus_;
};

class SystemAppearanceTest : public SessionBusTest {
protected:
    QDBusConnection client(const QString& name) {
        return QDBusConnection::connectToBus(PrivateBus::address(), name);
    }
};

} // namespace

TEST_F(SystemAppearanceTest, WithoutAPortalTheDesktopCountsAsLight) {
    SystemAppearance system(client("no-portal"));
    // Until the first answer is in, false means "not known yet", so the checks below wait for
    // settled().
    EXPECT_FALSE(system.settled());
    ASSERT_TRUE(processEventsUntil([&] { return system.settled(); }));
    EXPECT_FALSE(system.prefersDark());
    EXPECT_FALSE(system.reducedMotion());
}

TEST_F(SystemAppearanceTest, ReadsThePortalAndFollowsItsChanges) {
    FakePortal portal("portal-a");
    portal.colorScheme = 1;
    portal.reducedMotion = 1;
    ASSERT_TRUE(portal.start());

    SystemAppearance system(client("client-a"));
    Tokens tokens(nullptr);
    tokens.follow(&system);
    // The two settings are separate reads whose answers may come in different turns of the event
    // loop, so all conditions are awaited together.
    ASSERT_TRUE(processEventsUntil(
        [&] { return system.prefersDark() && system.reducedMotion() && system.settled(); }));
    EXPECT_TRUE(tokens.dark());
    EXPECT_TRUE(tokens.reduceMotion());

    portal.change("color-scheme", 2); // prefer light
    ASSERT_TRUE(processEventsUntil([&] { return !system.prefersDark(); }));
    EXPECT_FALSE(tokens.dark());

    portal.change("color-scheme", 1);
    ASSERT_TRUE(processEventsUntil([&] { return system.prefersDark(); }));
    // The desktop still prefers dark at this point; only the tokens change.
    tokens.apply(Appearance::light); // the user's own choice wins over the desktop
    EXPECT_FALSE(tokens.dark());
}

TEST_F(SystemAppearanceTest, APortalThatKnowsOnlyTheColourSchemeLeavesMotionOn) {
    FakePortal portal("portal-b");
    portal.colorScheme = 1;
    ASSERT_TRUE(portal.start());
    SystemAppearance system(client("client-b"));
    ASSERT_TRUE(processEventsUntil([&] { return system.prefersDark(); }));
    EXPECT_FALSE(system.reducedMotion());
}

TEST_F(SystemAppearanceTest, APortalThatAppearsLaterIsRead) {
    // Created while nobody owns the portal's name, so it has to notice the name appearing and read
    // then.
    SystemAppearance system(client("client-c"));
    FakePortal portal("portal-c");
    portal.colorScheme = 1;
    ASSERT_TRUE(portal.start());
    EXPECT_TRUE(processEventsUntil([&] { return system.prefersDark(); }));
}

TEST(SystemAppearanceRule, OnlyPreferDarkIsDark) {
    // The portal defines 0 as no preference, 1 as dark and 2 as light; a value it does not define,
    // such as 7, counts as light.
    EXPECT_FALSE(SystemAppearance::prefersDarkFrom(0));
    EXPECT_TRUE(SystemAppearance::prefersDarkFrom(1));
    EXPECT_FALSE(SystemAppearance::prefersDarkFrom(2));
    EXPECT_FALSE(SystemAppearance::prefersDarkFrom(7));
}

#include "SystemAppearanceTest.moc"
