#include "Platform/CrossProcessNotifier.h"
#include "Platform/CrossProcessObserver.h"
#include "Platform/LibsecretBackend.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

// Without any session bus: posting does nothing, observing registers nothing, every keychain call
// answers notAvailable, and nothing crashes. A process connects to its session bus once, so the
// checks run in a child process of this test program that has no bus at all.

namespace {

const char* const childMarker = "VESKARA_TEST_NO_SESSION_BUS_CHILD";

void checkWithoutBus() {
    platform::CrossProcessNotifier::post("app.kelto.shared.dictionaryChanged");
    platform::CrossProcessObserver observer({"app.kelto.shared.dictionaryChanged"});
    EXPECT_TRUE(observer.registeredNames().isEmpty());

    platform::LibsecretBackend backend;
    const platform::SecretQuery query{"veskara.test", "deepgram", "TEAM.veskara.test"};
    QByteArray data;
    EXPECT_EQ(backend.add(query, "key"), platform::SecretStatus::notAvailable);
    EXPECT_EQ(backend.copyMatching(query, &data), platform::SecretStatus::notAvailable);
    EXPECT_EQ(backend.remove(query), platform::SecretStatus::notAvailable);
}

TEST(NoSessionBus, NothingIsPostedObservedOrStoredAndNothingCrashes) {
    if (qEnvironmentVariableIsSet(childMarker)) {
        checkWithoutBus();
        return;
    }
    testsupport::TempDir empty;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childMarker, "1");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + empty.file("no-bus"));
    environment.insert("XDG_RUNTIME_DIR", empty.path());
    environment.remove("DISPLAY");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=NoSessionBus.NothingIsPostedObservedOrStoredAndNothingCrashes"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
