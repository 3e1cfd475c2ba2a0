#include "App/Sources/Shell/LinkChannel.h"

#include "SessionServices.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using app::LinkChannel;

TEST(LinkChannelLinks, OnlyLinksOfTheApplicationsScheme) {
    const QList<QUrl> links = LinkChannel::links(
        {"--verbose", "veskara://login?t=abc", "https://example.org/login?t=x",
         "VESKARA://auth/apple?state=s&code=c", "/home/ada/veskara:x", "veskara-date:2025-03-04", ""});
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0], QUrl("veskara://login?t=abc"));
    EXPECT_EQ(links[1].host(), "auth");
}

// The running instance on a private session bus; other programs reach it as the desktop would.
class LinkChannelTest : public testsupport::SessionBusTest {
protected:
    // Runs a program with the private bus and a private home; returns its exit code.
    int run(const QString& program, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", testsupport::PrivateBus::address());
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.file("config"));
        environment.insert("XDG_DATA_HOME", home.file("data"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // The instance answers from this event loop while the program waits for it.
        testsupport::processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
        output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    testsupport::TempDir home;
    QByteArray output;
};

TEST_F(LinkChannelTest, GLibsClientOpensLinksInTheRunningInstance) {
    if (testsupport::missingProgram({"gdbus"}).size())
        GTEST_SKIP() << "gdbus is not installed (libglib2.0-bin)";
    LinkChannel instance(QDBusConnection::sessionBus());
    ASSERT_TRUE(instance.claim());
    QSignalSpy opened(&instance, &LinkChannel::linksOpened);

    EXPECT_EQ(run("gdbus", {"call", "--session", "--dest", "app.kelto.veskara", "--object-path",
                            "/app/kelto/veskara", "--method", "org.freedesktop.Application.Open",
                            "['veskara://login?t=abc', 'https://example.org/']", "{}"}),
              0)
        << output.toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<QList<QUrl>>(), QList<QUrl>{QUrl("veskara://login?t=abc")});

    // A second instance does not get the name.
    LinkChannel second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second"));
    EXPECT_FALSE(second.claim());
}

TEST_F(LinkChannelTest, TheProgramHandsItsLinkToTheRunningInstance) {
    // Nobody runs yet: the program says so and does not go on to open the library.
    EXPECT_EQ(run(VESKARA_PROGRAM, {"veskara://login?t=abc"}), 1);
    EXPECT_TRUE(output.contains("laufendes veskara")) << output.toStdString();
    EXPECT_FALSE(QFile::exists(home.file("data/veskara/veskara.sqlite")));
    // It registered its scheme on the way.
    EXPECT_TRUE(QFile::exists(home.file("data/applications/veskara.desktop")));

    LinkChannel instance(QDBusConnection::sessionBus());
    ASSERT_TRUE(instance.claim());
    QSignalSpy opened(&instance, &LinkChannel::linksOpened);
    EXPECT_EQ(run(VESKARA_PROGRAM, {"veskara://login?t=abc"}), 0) << output.toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<QList<QUrl>>(), QList<QUrl>{QUrl("veskara://login?t=abc")});
    EXPECT_FALSE(output.contains("abc")) << output.toStdString();
}

} // namespace
