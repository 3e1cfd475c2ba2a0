#include "Storage/Database/KeltoIDs.h"

#include "Platform/CrossProcessObserver.h"
#include "SessionServices.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using storage::KeltoIDs;

TEST(KeltoIDs, IdentifiersKeepTheRelationsBothApplicationsRelyOn) {
    const QString shared = KeltoIDs::shared;
    EXPECT_EQ(QString(KeltoIDs::appGroup), "group." + shared);
    const QString keychainGroup = KeltoIDs::keychainGroup;
    EXPECT_TRUE(keychainGroup.endsWith("." + shared));
    EXPECT_TRUE(QRegularExpression("^[A-Z0-9]{10}$").match(keychainGroup.section(u'.', 0, 0)).hasMatch());

    // Current identifiers under one maker domain, legacy ones under another, all distinct.
    const QStringList current = {KeltoIDs::veskara, KeltoIDs::tarnello, KeltoIDs::shared};
    const QStringList legacy = {KeltoIDs::Legacy::veskara, KeltoIDs::Legacy::tarnello,
                                KeltoIDs::Legacy::shared};
    const auto domain = [](const QString& id) { return id.section(u'.', 0, 1); };
    for (const QString& id : current)
        EXPECT_EQ(domain(id), domain(current[0])) << id.toStdString();
    for (const QString& id : legacy)
        EXPECT_EQ(domain(id), domain(legacy[0])) << id.toStdString();
    EXPECT_NE(domain(current[0]), domain(legacy[0]));
    EXPECT_EQ(QSet<QString>(current.begin(), current.end()).size(), 3);
    EXPECT_EQ(QSet<QString>(legacy.begin(), legacy.end()).size(), 3);
}

class KeltoIDsPostTest : public testsupport::SessionBusTest {};

// dbus-monitor sees both names on the bus, the current prefix first, as argument-less signals; an
// observer of notificationNames hears both, this process's own posts included (Qt D-Bus may hand
// signals of different match rules to the slot in another order, so only the bus order is checked).
TEST_F(KeltoIDsPostTest, PostSendsTheCurrentNameThenTheLegacyOne) {
    testsupport::SignalMonitor monitor;
    QString error;
    ASSERT_TRUE(monitor.start(&error)) << error.toStdString();
    platform::CrossProcessObserver observer(KeltoIDs::notificationNames("dictionaryChanged"));
    QStringList heard;
    QObject::connect(&observer, &platform::CrossProcessObserver::notified,
                     [&](const QString& n) { heard << n; });

    KeltoIDs::post("dictionaryChanged");

    const auto seen = monitor.waitFor({KeltoIDs::shared, KeltoIDs::Legacy::shared}, 2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].interface, QString(KeltoIDs::shared));
    EXPECT_EQ(seen[0].path, "/" + QString(KeltoIDs::shared).replace(u'.', u'/'));
    EXPECT_EQ(seen[1].interface, QString(KeltoIDs::Legacy::shared));
    EXPECT_EQ(seen[1].path, "/" + QString(KeltoIDs::Legacy::shared).replace(u'.', u'/'));
    for (const auto& s : seen) {
        EXPECT_EQ(s.member, "dictionaryChanged");
        EXPECT_EQ(s.argumentLines, 0);
    }
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return heard.size() == 2; }));
    QStringList expected = KeltoIDs::notificationNames("dictionaryChanged");
    heard.sort();
    expected.sort();
    EXPECT_EQ(heard, expected);
}

} // namespace
