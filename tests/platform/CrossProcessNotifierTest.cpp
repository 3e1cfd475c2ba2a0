/*
 * Checks how a dotted notification name becomes a D-Bus signal and who hears it. The first test
 * looks at the mapping alone, without a bus. The others run on a session bus and follow a name
 * from CrossProcessNotifier::post to three kinds of listener: a monitor, observers in this process
 * on two connections, and observers of signals that dbus-send emits. Listeners are set up before
 * anything is sent, because D-Bus does not keep signals for late subscribers.
 */
#include "Platform/CrossProcessNotifier.h"

#include "Platform/CrossProcessObserver.h"
#include "SessionServices.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

namespace {

using platform::CrossProcessNotifier;
using platform::CrossProcessObserver;
using Address = CrossProcessNotifier::Address;

TEST(CrossProcessNotifierAddress, MapsNamesOntoPathInterfaceAndMember) {
    // The part of the name after the last dot becomes the member, the part before it both path and
    // interface. They are cleaned separately: a path element may start with a digit, an interface
    // element or a member may not, so "2fa" stays in the path and becomes "_fa" in the interface.
    struct Case {
        QString name;
        std::optional<Address> expected;
    };
    // An empty element becomes "_", as in "org..ä.x". The last two rejected names fail on the
    // interface rules: "single" has one element where D-Bus wants at least two, and "a." plus 300
    // letters is 302 characters where the limit is 255.
    const Case cases[] = {
        {"app.kelto.shared.dictionaryChanged",
         Address{"/app/kelto/shared", "app.kelto.shared", "dictionaryChanged"}},
        {"de.kelto.shared.indicatorChanged",
         Address{"/de/kelto/shared", "de.kelto.shared", "indicatorChanged"}},
        // Characters D-Bus forbids become "_", also a leading digit where D-Bus forbids one.
        {"com.my-corp.app.did-change", Address{"/com/my_corp/app", "com.my_corp.app", "did_change"}},
        {"org.2fa.tool.9lives", Address{"/org/2fa/tool", "org._fa.tool", "_lives"}},
        {"org..ä.x", Address{"/org/_/_", "org._._", "x"}},
        // No event, or a prefix D-Bus cannot take as an interface.
        {"nodots", std::nullopt},
        {"app.kelto.shared.", std::nullopt},
        {"single.event", std::nullopt},
        {"a." + QString(300, u'b') + ".event", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto address = CrossProcessNotifier::address(c.name);
        // A fatal check, so that the expected address is not read below when just one of the two
        // sides has a value.
        ASSERT_EQ(address.has_value(), c.expected.has_value());
        if (address) {
            EXPECT_EQ(address->path, c.expected->path);
            EXPECT_EQ(address->interface, c.expected->interface);
            EXPECT_EQ(address->member, c.expected->member);
        }
    }
}

class CrossProcessNotifierTest : public testsupport::SessionBusTest {};

// dbus-monitor, a separate client, sees exactly one argument-less signal per post, as mapped.
TEST_F(CrossProcessNotifierTest, PostSendsOneSignalWithoutArgumentsAtTheMappedAddress) {
    testsupport::SignalMonitor monitor;
    QString error;
    ASSERT_TRUE(monitor.start(&error)) << error.toStdString();

    // The second name has hyphens in its prefix and its event, so the replaced characters are
    // checked on the wire too.
    const QStringList names = {"app.kelto.shared.dictionaryChanged", "com.my-corp.app.did-change"};
    for (const QString& name : names)
        CrossProcessNotifier::post(name);

    // The filter takes interfaces as mapped, hence "my_corp" with an underscore.
    const auto seen = monitor.waitFor({"app.kelto.shared", "com.my_corp.app"}, 2);
    ASSERT_EQ(seen.size(), 2);
    // Signal i is compared with name i, so the order of the posts has to survive as well.
    for (int i = 0; i < 2; ++i) {
        const auto address = CrossProcessNotifier::address(names[i]);
        EXPECT_EQ(seen[i].path, address->path);
        EXPECT_EQ(seen[i].interface, address->interface);
        EXPECT_EQ(seen[i].member, address->member);
        EXPECT_EQ(seen[i].argumentLines, 0);
    }
}

TEST_F(CrossProcessNotifierTest, ThePosterAndOtherConnectionsHearTheNotification) {
    const QString name = QStringLiteral("app.kelto.shared.indicatorChanged");
    CrossProcessObserver own({name});
    // Qt keeps the connection under the name "second" for the whole process, so the test ends by
    // disconnecting that name.
    QDBusConnection second = QDBusConnection::connectToBus(testsupport::PrivateBus::address(), "second");
    ASSERT_TRUE(second.isConnected());
    CrossProcessObserver other({name}, second);
    ASSERT_EQ(own.registeredNames(), QStringList{name});
    QStringList ownHeard, otherHeard;
    QObject::connect(&own, &CrossProcessObserver::notified, [&](const QString& n) { ownHeard << n; });
    QObject::connect(&other, &CrossProcessObserver::notified, [&](const QString& n) { otherHeard << n; });

    CrossProcessNotifier::post(name);

    EXPECT_TRUE(
        testsupport::processEventsUntil([&] { return ownHeard.size() == 1 && otherHeard.size() == 1; }));
    EXPECT_EQ(ownHeard, QStringList{name});
    EXPECT_EQ(otherHeard, QStringList{name});
    QDBusConnection::disconnectFromBus("second");
}

// A notification from another process (dbus-send) reaches exactly the observers of its name.
TEST_F(CrossProcessNotifierTest, ObserversHearOtherProcessesByName) {
    if (const QString missing = testsupport::missingProgram({"dbus-send"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    // Both names have the same member and differ in path and interface, so a match on the member
    // alone could not tell them apart.
    const QStringList names = {"app.kelto.shared.dictionaryChanged", "de.kelto.shared.dictionaryChanged"};
    CrossProcessObserver both(names);
    // Here path and interface equal those of the first name and the member differs.
    CrossProcessObserver indicator({"app.kelto.shared.indicatorChanged"});
    QStringList bothHeard, indicatorHeard;
    QObject::connect(&both, &CrossProcessObserver::notified, [&](const QString& n) { bothHeard << n; });
    QObject::connect(&indicator, &CrossProcessObserver::notified,
                     [&](const QString& n) { indicatorHeard << n; });

    for (const char* signal : {"/app/kelto/shared app.kelto.shared.somethingElse",
                               "/de/kelto/shared de.kelto.shared.dictionaryChanged",
                               "/app/kelto/shared app.kelto.shared.dictionaryChanged"}) {
        // dbus-send takes the object path and then interface and member as one dotted word, so
        // each entry is split at its space.
        const QStringList parts = QString::fromLatin1(signal).split(u' ');
        testsupport::run("dbus-send", {"--session", "--type=signal", parts[0], parts[1]});
    }

    // The bus keeps the order of the sends, so "somethingElse" would have arrived by now.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return bothHeard.size() >= 2; }));
    // The "de" signal is sent before the "app" one; sorting brings the list into the order of
    // names.
    bothHeard.sort();
    EXPECT_EQ(bothHeard, (QStringList{names[0], names[1]}));
    EXPECT_TRUE(indicatorHeard.isEmpty());
}

} // namespace
