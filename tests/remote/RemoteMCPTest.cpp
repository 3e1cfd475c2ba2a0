/*
 * Drives the RemoteMCP model through saving shares, pair codes, the client list and a full run
 * with an SDK client in a Node process. Tests about time use a ManualClock and move it by hand;
 * network answers are awaited by running the event loop until a flag such as pairing() or
 * loadingClients() falls. Several models opened one after another on the same path stand for
 * restarts of the application. The last test checks the fixed catalogue of applications.
 */
#include "App/Sources/Remote/MCPRemoteApp.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "LibraryFixture.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "RelayService.h"
#include "Storage/Database/AppDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

using app::RemoteMCP;

namespace remotemodeltest {

// Without an account, credential and device stay unset. The clock is passed as a pointer and must
// outlive the model, which is why the tests declare it first.
RemoteMCP::Services services(remotetest::SignedAccount* account, support::Clock& clock) {
    RemoteMCP::Services s;
    if (account) {
        // The credential is copied into the lambda. When the service is later told to expect
        // another one, the model goes on sending this copy and is refused.
        s.credential = [c = account->credential] { return std::optional(c); };
        s.device = account->device;
    }
    // The socket factory gets the system clock even if the model runs on a manual one.
    s.sockets = std::make_shared<livetranscription::BeastSocketFactory>(
        livetranscription::BeastSocketFactory::forLoopbackTests(support::Clock::system()));
    s.send = zenthaccess::NetworkTransport::shared().sender();
    s.clock = &clock;
    return s;
}

// A meeting shared and saved, then the library's folder turned into a file: the next write fails.
struct BlockedSave {
    testsupport::TempDir dir;
    support::ManualClock clock;
    // Initialised in declaration order: folder needs dir, and database needs folder.
    const QString folder = dir.file(QStringLiteral("data"));
    const QString database = folder + QStringLiteral("/veskara.sqlite");
    const QUuid meeting = QUuid::createUuid();

    BlockedSave() {
        {
            // The inner scope ends the model before its folder is taken away, so this save is
            // complete and nothing of it is left waiting.
            auto remote = open();
            remote->setSharedMeeting(true, meeting);
            EXPECT_FALSE(remote->saveProblem());
        }
        QDir(folder).removeRecursively();
        // A plain file in the folder's place makes writes below it fail even for root, whom
        // missing permissions would not stop.
        testsupport::writeFile(folder, "in the way");
    }
    // Each call builds a new model on the same path, which is how the tests restart the
    // application.
    std::unique_ptr<RemoteMCP> open() {
        return std::make_unique<RemoteMCP>(database, QUrl(QStringLiteral("https://relay.example/")),
                                           services(nullptr, clock));
    }
    // Only clears the way. The save itself is left to the model: one test moves the clock, the
    // other ends the model.
    void unblock() {
        QFile::remove(folder);
        QDir().mkpath(folder);
    }
};

TEST(RemoteMCPModel, AFailedSaveIsShownAndTriedAgainSoAnUnshareSurvivesARestart) {
    BlockedSave blocked;
    auto remote = blocked.open();
    remote->setSharedMeeting(false, blocked.meeting);
    EXPECT_TRUE(remote->scope().meetingIds.isEmpty()); // the server already sees the unshare
    ASSERT_TRUE(remote->saveProblem());
    EXPECT_TRUE(remote->saveProblem()->startsWith(QStringLiteral("Die Freigaben ließen sich nicht speichern")));

    blocked.unblock();
    // Moves exactly to the moment the retry is due. The next line looks without running the event
    // loop, so the save has to be done when advance() returns.
    blocked.clock.advance(std::chrono::seconds(RemoteMCP::saveRetrySeconds));
    EXPECT_FALSE(remote->saveProblem());
    EXPECT_TRUE(blocked.open()->settings().meetingIds.isEmpty());
}

TEST(RemoteMCPModel, AQuitBeforeTheRetrySavesWhatWasWaiting) {
    BlockedSave blocked;
    {
        auto remote = blocked.open();
        remote->setSharedMeeting(false, blocked.meeting);
        ASSERT_TRUE(remote->saveProblem());
        // Must come before the scope closes. The clock never moves here, so the end of the model
        // is what is left to bring about the waiting save.
        blocked.unblock();
        // Quit before the retry is due.
    }
    EXPECT_TRUE(blocked.open()->settings().meetingIds.isEmpty());
}

TEST(RemoteMCPModel, SharesPruningAndTheAnswerWithoutALibrary) {
    testsupport::TempDir dir;
    support::ManualClock clock;
    // The folder "none" does not exist: shares can still be saved there, but there is no library
    // for handle() to read.
    RemoteMCP remote(dir.file(QStringLiteral("none/veskara.sqlite")), QUrl(QStringLiteral("https://r.example")),
                     services(nullptr, clock));
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), t = QUuid::createUuid();
    remote.setSharedMeeting(true, a);
    remote.setSharedMeeting(true, b);
    remote.setSharedMeeting(true, a); // moves to the end
    remote.setSharedTemplate(true, t);
    EXPECT_EQ(remote.settings().meetingIds, (QList<QUuid>{b, a}));
    // The arguments name what still exists. Of the shares b, a and t only a is listed, so b and
    // the template t are dropped.
    remote.prune({a}, {});
    EXPECT_EQ(remote.settings().meetingIds, QList<QUuid>{a});
    EXPECT_TRUE(remote.settings().templateIds.isEmpty());
    // Reading the file back shows that the pruned state was written at once, not only held in
    // memory.
    EXPECT_EQ(mcpserver::MCPRemoteSettings::load(remote.fileURL()), remote.settings());
    // Compared byte for byte, so the order of the keys counts. The id is null although the request
    // carries 4.
    EXPECT_EQ(remote.handle(R"({"jsonrpc":"2.0","id":4,"method":"ping"})"),
              QByteArray(R"({"error":{"code":-32603,"message":"veskara kann die Datenbank gerade nicht lesen."},)"
                         R"("id":null,"jsonrpc":"2.0"})"));
    EXPECT_EQ(remote.remoteAddress().toString(), "https://r.example/mcp");
}

TEST(RemoteMCPModel, PairCodesExpireOnTheClock) {
    QString error;
    remotetest::RelayService service;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    remotetest::SignedAccount account(service);
    testsupport::TempDir dir;
    // Starts at the real time because the service dates its codes by the real clock; from another
    // start, the 60 seconds of lifetime would mean nothing to the model.
    support::ManualClock clock(QDateTime::currentDateTimeUtc());
    RemoteMCP remote(dir.file(QStringLiteral("veskara.sqlite")), service.base(), services(&account, clock));
    service.command({{"cmd", "pair"}, {"units", "ms"}, {"lifetime", 60}});
    remote.newPairCode();
    // The flag is already up when newPairCode() returns, so the wait below cannot end before the
    // request has begun.
    EXPECT_TRUE(remote.pairing());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !remote.pairing(); }));
    ASSERT_TRUE(remote.validPairCode());
    // One second beyond the lifetime of 60.
    clock.advance(std::chrono::seconds(61));
    EXPECT_FALSE(remote.validPairCode());
    EXPECT_TRUE(remote.pairCode()); // kept, only hidden

    service.command({{"cmd", "credential"}, {"value", "another"}}); // the service no longer knows us
    remote.newPairCode();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !remote.pairing(); }));
    EXPECT_EQ(remote.pairProblem(),
              QStringLiteral("Gerade kein Code möglich. Prüfe die Internetverbindung und versuch es noch einmal."));
}

TEST(RemoteMCPModel, AListOverTheAnswersBoundIsSaidToBeTooLarge) {
    QString error;
    remotetest::RelayService service;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    remotetest::SignedAccount account(service);
    testsupport::TempDir dir;
    support::ManualClock clock(QDateTime::currentDateTimeUtc());
    RemoteMCP remote(dir.file(QStringLiteral("veskara.sqlite")), service.base(), services(&account, clock));
    // 2 << 20 is 2097152, enough for this one name to push the answer over the bound.
    service.command({{"cmd", "clients"}, {"name_size", 2 << 20}});
    remote.loadClients();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !remote.loadingClients(); }));
    EXPECT_EQ(remote.clientsProblem(), QStringLiteral("Die Antwort des Servers war zu groß. Später noch einmal versuchen."));
    // An answer within the bound is read again.
    service.command({{"cmd", "clients"}});
    remote.loadClients();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !remote.loadingClients(); }));
    // A good answer also clears the problem left by the one before.
    EXPECT_FALSE(remote.clientsProblem());
}

// The whole way: the application's model with its relay, the stand-in's web side, and the SDK.
TEST(RemoteMCPModel, TheSdkClientReadsOnlySharedMeetingsThroughTheRelay) {
    QString error;
    remotetest::RelayService service;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    remotetest::SignedAccount account(service);
    testsupport::TempDir dir;
    const QString database = dir.file(QStringLiteral("veskara.sqlite"));
    mcpfixture::Library ids;
    {
        // The scope closes the library before the model opens the same file.
        auto library = storage::AppDatabase::open(database);
        ids = mcpfixture::fill(*library);
    }
    // Runs on the system clock, since the service and the Node process live in real time.
    RemoteMCP remote(database, service.base(), services(&account, support::Clock::system()));
    remote.setSharedMeeting(true, ids.planning);
    remote.setEnabled(true);
    ASSERT_TRUE(service.waitForConnections(1));
    remote.newPairCode();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return remote.validPairCode().has_value(); }));

    QProcess node;
    node.setWorkingDirectory(QStringLiteral(VESKARA_TEST_SOURCE_DIR "/mcp-client"));
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script takes its arguments by position: port, pair code, the shared meeting, then one
    // that was never shared.
    node.start(QStringLiteral("node"),
               {QStringLiteral("remote_sdk_test.mjs"), QString::number(service.port()), remote.validPairCode()->code,
                mcpserver::uuidText(ids.planning), mcpserver::uuidText(ids.untitled)});
    QByteArray out;
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            // Output can arrive in pieces, so it is collected before the search for READY. The
            // wait also ends when Node stops or never starts, which spares the 90 seconds; the
            // assertion after it tells the two cases apart.
            out += node.readAllStandardOutput();
            return out.contains("READY") || node.state() == QProcess::NotRunning;
        },
        90000));
    ASSERT_TRUE(out.contains("READY")) << out.toStdString();
    // The unshare comes first and the line to the script second, so whatever the script reads
    // after that line meets the withdrawn share.
    remote.setSharedMeeting(false, ids.planning);
    node.write("unshared\n");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return node.state() == QProcess::NotRunning; }, 90000));
    // Nothing was read during the second wait, so this picks up all output since READY, with DONE
    // in it.
    out += node.readAllStandardOutput();
    EXPECT_EQ(node.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("DONE")) << out.toStdString();
    // Neither the unshare nor the end of the client may cost the relay its connection.
    EXPECT_EQ(remote.relay().state().kind, app::MCPRelay::State::Kind::connected);
    EXPECT_EQ(remote.relay().lastClient(), QStringLiteral("Gemini"));
    EXPECT_TRUE(service.connection(0).value("canonical").toBool());

    remote.loadClients();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !remote.loadingClients(); }));
    ASSERT_EQ(remote.clients().size(), 1);
    EXPECT_EQ(remote.clients().at(0).name, "Gemini");
    remote.disconnect(remote.clients().at(0));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return remote.clients().isEmpty(); }));
    EXPECT_FALSE(remote.clientsProblem());
}

TEST(RemoteAppCatalogue, SixAppsWithThreeStepsEach) {
    const auto& apps = app::MCPRemoteApp::all();
    QStringList ids;
    for (const auto& a : apps) {
        ids << a.id;
        EXPECT_EQ(a.steps.size(), 3) << a.id.toStdString();
        // Exactly one application has no requirement; a new entry without one fails here.
        EXPECT_EQ(a.requirement.has_value(), a.id != QLatin1String("claude-web")) << a.id.toStdString();
    }
    EXPECT_EQ(ids, (QStringList{"claude-web", "chatgpt-web", "gemini", "grok", "le-chat", "m365-copilot"}));
    // The indexes rely on the order just checked: the third and fourth entries end with the same
    // step.
    EXPECT_EQ(apps.at(2).steps.at(2), apps.at(3).steps.at(2));
    EXPECT_EQ(apps.at(0).steps.at(0),
              "Auf claude.ai Einstellungen › Connectors öffnen und „Benutzerdefinierten Connector hinzufügen“ wählen.");
}

} // namespace remotemodeltest
