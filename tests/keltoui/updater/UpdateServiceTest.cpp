// The updater against a local stand-in of the update service (update_server.py), over the real
// network transport; packages are signed by Python's `cryptography`, not by our own code.
#include "KeltoUI/Updater/AppUpdater.h"
#include "KeltoUI/Updater/UpdateController.h"
#include "KeltoUI/Updater/UpdateFeedBridge.h"
#include "KeltoUI/Updater/UpdateSignature.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using keltoui::AppUpdater;
using namespace std::chrono_literals;

namespace {

// The macro has to expand to a string literal, since it is joined to the path by literal
// concatenation.
const QString here = QStringLiteral(VESKARA_TEST_SOURCE_DIR "/keltoui/updater/");

// One update_server.py over a folder of its own.
class UpdateServer {
public:
    // Has to succeed before root(), log() or another control call is used, as they build their
    // address from port_.
    bool start() {
        QString error;
        port_ = testsupport::startStandIn(process_, {here + "update_server.py", dir_.path()},
                                          QStringLiteral("update server"), &error);
        return port_ > 0;
    }
    // The destructor's body runs before the members are destroyed, so the process is ended while
    // its folder still exists.
    ~UpdateServer() {
        testsupport::endStandIn(process_);
    }
    int port() const { return port_; }
    QString root(const char* host = "127.0.0.1") const {
        return QStringLiteral("http://%1:%2").arg(host).arg(port_);
    }
    // Files can be added or replaced while the server runs. A name ending in .redirect, .size or
    // .trickle changes how the path before that ending is answered.
    void put(const QString& path, const QByteArray& bytes) {
        const QString file = dir_.file(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        testsupport::writeFile(file, bytes);
    }
    QString file(const QString& path) const { return dir_.file(path); }
    // Every request so far: {path, host, authorization}.
    QJsonArray log() { return QJsonDocument::fromJson(call("GET", "/_log")).array(); }
    void resetLog() { call("POST", "/_reset"); }
    // One more byte of every "<name>.trickle" answer under way.
    void sendByte() { call("POST", "/_byte"); }

private:
    // Control calls use a Python process of their own and not the transport under test, so they
    // carry no credential. Tests compare log().size() with exact counts, which requires that these
    // calls stay out of the log. Without output, log() yields an empty array.
    QByteArray call(const char* method, const char* path) {
        // With -c, sys.argv[0] is "-c" itself, so the method is argument 1 and the address
        // argument 2. The method is named outright because urllib would send a request without a
        // body as GET.
        static const char* script = "import sys, urllib.request\n"
                                    "r = urllib.request.Request(sys.argv[2], method=sys.argv[1])\n"
                                    "sys.stdout.write(urllib.request.urlopen(r).read().decode())\n";
        return testsupport::run(testsupport::python(), {"-c", script, method, root() + path}).out;
    }

    testsupport::TempDir dir_;
    QProcess process_;
    int port_ = 0;
};

// Resident memory at its peak so far, in MiB.
long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. The value never falls, so a difference of two readings shows
    // only growth beyond the earlier peak.
    return usage.ru_maxrss / 1024;
}

QString python(const QStringList& arguments) {
    // Trimmed because a printed key or signature ends in a line break, which must not get into the
    // feed.
    return QString::fromUtf8(testsupport::run(testsupport::python(), arguments).out).trimmed();
}

// Two servers run side by side: the updater's base points at service, and elsewhere is a second
// origin on a port of its own. A test usually publishes and signs with offer(), builds a started
// updater with make() and runs it to its end with updateNow(). It then judges the outcome by the
// install phase, the paths handed to open, the servers' logs and what is left in the download
// folder.
class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(elsewhere.start());
        // The script keeps the signing key in the file and prints the public key as base64. The
        // size check below catches a failed run, since an Ed25519 public key has 32 bytes.
        publicKey = QByteArray::fromBase64(
            python({here + "update_keys.py", "new", keys.file("maker.key")}).toLatin1());
        ASSERT_EQ(publicKey.size(), 32);
        service.put("api/updates/veskara/linux/status.json",
                    R"({"latest": {"version": "2.4", "build": 240, "date": "2025-03-01"}})");
        ::chmod(QFile::encodeName(downloads.path()).constData(), 0700);
    }

    // A package at `path` of `server`, signed with `key` (none: unsigned), named in the appcast as
    // build `build`; the appcast is signed with `feedKey` (none: unsigned).
    void offer(UpdateServer& server, const QString& host, const QString& path, const char* key,
               const QByteArray& bytes = "the package of build 240\n", const char* feedKey = "maker.key",
               int build = 240) {
        // The package goes to the chosen server but the feed always to service, which is how a
        // feed comes to name a package on another host.
        server.put(path, bytes);
        QString signature;
        // Signs the file as it lies in the server's folder, so it has to be written first, and a
        // later put() with other bytes breaks the signature.
        if (key) signature = python({here + "update_keys.py", "sign", keys.file(key), server.file(path)});
        const QString url = QStringLiteral("http://%1:%2/%3").arg(host).arg(server.port()).arg(path);
        // For an unsigned package the attribute is left out altogether, not written with an empty
        // value.
        const QString signatureAttribute =
            signature.isEmpty() ? QString() : QStringLiteral(" sparkle:edSignature=\"%1\"").arg(signature);
        const QString feed = "api/updates/veskara/linux/appcast.xml";
        // Each arg() fills the lowest marker still left, so the calls have to stay in the order
        // address, length, signature attribute, build. Build 220 comes first and lies below the
        // installed 239, so taking the first item instead of the newest would be noticed.
        service.put(feed, QStringLiteral(R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>2.2</title><enclosure url="%1.old" sparkle:version="220" length="1"/></item>
<item><title>%4</title><enclosure url="%1" sparkle:version="%4" sparkle:shortVersionString="2.4"
 length="%2" type="application/vnd.debian.binary-package"%3/></item>
</channel></rss>
)")
                              .arg(url)
                              .arg(bytes.size())
                              .arg(signatureAttribute)
                              .arg(build)
                              .toUtf8());
        // Signing comes last because the signature covers the finished text. It is added as an XML
        // comment after the closing tags, and changing the feed from here on makes it invalid.
        if (feedKey) python({here + "update_keys.py", "sign-feed", keys.file(feedKey), service.file(feed)});
    }

    // A transport passed in has to outlive the updater, so tests declare it first.
    std::unique_ptr<AppUpdater> make(zenthaccess::NetworkTransport* through = nullptr) {
        AppUpdater::Parts parts;
        parts.credential = [this] { return credential; };
        parts.defaults = std::make_shared<QSettings>(keys.file("veskara.conf"), QSettings::IniFormat);
        parts.fetch = (through ? *through : transport).sender();
        parts.base = [this] { return QUrl(service.root() + "/api"); };
        parts.installed = 239;
        // Copied at this point, so a test that wants another key has to change publicKey before it
        // calls make().
        parts.publicKey = publicKey;
        parts.downloadFolder = downloads.path();
        // Takes the place of the desktop's handler: it notes the path and reports the scripted
        // result, and nothing is launched.
        parts.open = [this](const QString& path) {
            opened << path;
            return openSucceeds;
        };
        // Both servers are reached by plain http on the loopback interface.
        parts.allowLoopback = true;
        auto updater = std::make_unique<AppUpdater>(std::move(parts));
        // Needed because updateNow() does nothing before start(). The first scheduled check is 20
        // s away, so tests call check() themselves.
        updater->start();
        return updater;
    }

    // Checks, offers and runs "Jetzt aktualisieren" to its end.
    void updateNow(AppUpdater& updater) {
        // A failed ASSERT leaves only this helper and not the test that called it, so callers
        // check the phase afterwards.
        bool checked = false;
        updater.check([&] { checked = true; });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
        ASSERT_TRUE(updater.available());
        updater.updateNow();
        // The end of installing() says nothing about success; installPhase() tells the outcomes
        // apart.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !updater.installing(); }));
    }

    // Gives "host:port/path authorization" for each request that carried a credential, in the
    // order of the log. An empty list means that none of the logged requests had one.
    QStringList authorizedPaths(UpdateServer& server) {
        QStringList paths;
        for (const QJsonValue& entry : server.log())
            if (!entry[QStringLiteral("authorization")].isNull())
                paths << entry[QStringLiteral("host")].toString() + entry[QStringLiteral("path")].toString() +
                             " " + entry[QStringLiteral("authorization")].toString();
        return paths;
    }

    UpdateServer service;
    UpdateServer elsewhere;
    testsupport::TempDir keys;
    testsupport::TempDir downloads;
    QByteArray publicKey;
    zenthaccess::NetworkTransport transport;
    QStringList opened;
    bool openSucceeds = true;
    // Tests run signed in unless they reset this.
    std::optional<QString> credential = QStringLiteral("secret-credential");
};

} // namespace

TEST_F(UpdateServiceTest, SignedPackageIsVerifiedThenHandedToTheDesktop) {
    offer(service, "127.0.0.1", "packages/veskara_2.4_amd64.deb", "maker.key");
    auto updater = make();
    updateNow(*updater);
    EXPECT_EQ(updater->installPhase(), "opened");
    ASSERT_EQ(opened.size(), 1);
    // The local name is formed from the build and not from the name on the server,
    // veskara_2.4_amd64.deb.
    EXPECT_EQ(opened[0], downloads.file("veskara-update-240.deb"));
    QFile file(opened[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the package of build 240\n");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(opened[0]).constData(), &info), 0);
    // Only the owner may read and write the package, and nobody may execute it.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_FALSE(info.st_mode & S_IXUSR);
    // The finished package is the sole entry, so no partial download or other helper file remains.
    EXPECT_EQ(testsupport::entries(downloads.path()), QStringList{"veskara-update-240.deb"});
}

TEST_F(UpdateServiceTest, WithoutTheDesktopsHandlerThePackageStaysAndTheLineSaysWhere) {
    offer(service, "127.0.0.1", "packages/veskara_2.4_amd64.deb", "maker.key");
    // A handler that declines does not undo the update: the package has been verified, so it is
    // kept and the phase is "saved". The text then needs the full path, because the user has to
    // open the file.
    openSucceeds = false;
    auto updater = make();
    updateNow(*updater);
    EXPECT_EQ(updater->installPhase(), "saved");
    EXPECT_TRUE(updater->installText().contains(downloads.file("veskara-update-240.deb")));
}

TEST_F(UpdateServiceTest, PackagesWithoutAValidSignatureAreNeverOfferedForInstall) {
    ASSERT_FALSE(python({here + "update_keys.py", "new", keys.file("stranger.key")}).isEmpty());
    struct Case {
        const char* name;
        const char* key;
        bool tamper;
    };
    // The feed carries the maker's signature in each row, so a refusal can only come from the
    // package.
    const Case cases[] = {{"unsigned", nullptr, false},
                          {"foreign key", "stranger.key", false},
                          {"changed after signing", "maker.key", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        offer(service, "127.0.0.1", "packages/veskara_2.4_amd64.deb", c.key);
        // The last character is the letter O in place of the zero. The length stays the same and
        // still matches the feed, so only the signature can reveal the change.
        if (c.tamper) service.put("packages/veskara_2.4_amd64.deb", "the package of build 24O\n");
        auto updater = make();
        updateNow(*updater);
        EXPECT_EQ(updater->installPhase(), "refused");
        // A refusal blocks the installation but leaves the offer standing, and the text says
        // something about it.
        EXPECT_FALSE(updater->canInstall());
        EXPECT_TRUE(updater->available());
        EXPECT_FALSE(updater->installText().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        // The refused package is not left on disk.
        EXPECT_TRUE(testsupport::entries(downloads.path()).isEmpty());
    }
}

TEST_F(UpdateServiceTest, WithoutABuiltInKeyNothingVerifies) {
    offer(service, "127.0.0.1", "packages/veskara_2.4_amd64.deb", "maker.key");
    // Done after offer() and before make(): feed and package are properly signed, but the updater
    // receives no key to check them with.
    publicKey.clear();
    // A build with a key of its own does not meet the condition tested here.
    if (!keltoui::UpdateSignature::builtInKey().isEmpty()) GTEST_SKIP() << "this build has a maker's key";
    auto updater = make();
    updateNow(*updater);
    EXPECT_EQ(updater->installPhase(), "refused");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateServiceTest, TheCredentialGoesOnlyToTheServicesOwnHost) {
    struct Case {
        const char* name;
        UpdateServer* server;
        const char* host;
    };
    // Host and port both have to match. "localhost" reaches the same process under another name,
    // and elsewhere shares the address but not the port. The package is still fetched and opened
    // in each row, only without the credential where one of the two differs.
    const Case cases[] = {{"same host and port", &service, "127.0.0.1"},
                          {"other host name, same port", &service, "localhost"},
                          {"same host, other port", &elsewhere, "127.0.0.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared in full below, so requests of the previous row must not remain in
        // either log.
        service.resetLog();
        elsewhere.resetLog();
        offer(*c.server, c.host, "packages/veskara_2.4_amd64.deb", "maker.key");
        auto updater = make();
        updateNow(*updater);
        EXPECT_EQ(updater->installPhase(), "opened");
        const QString base = QStringLiteral("127.0.0.1:%1").arg(service.port());
        // Status and feed come from the base in each row and carry the credential; only the
        // package changes its place.
        QStringList expected{base + "/api/updates/veskara/linux/status.json Token secret-credential",
                             base + "/api/updates/veskara/linux/appcast.xml Token secret-credential"};
        if (c.server == &service && QLatin1String(c.host) == QLatin1String("127.0.0.1"))
            expected << base + "/packages/veskara_2.4_amd64.deb Token secret-credential";
        EXPECT_EQ(authorizedPaths(service), expected);
        EXPECT_EQ(authorizedPaths(elsewhere), QStringList());
    }
}

TEST_F(UpdateServiceTest, ARedirectElsewhereDoesNotTakeTheCredentialAlong) {
    // The content of a .redirect file is the address to which the server sends a request for
    // status.json.
    service.put("api/updates/veskara/linux/status.json.redirect", elsewhere.root().toUtf8() + "/status.json");
    elsewhere.put("status.json", R"({"latest": {"version": "2.4", "build": 240, "date": "2025-03-01"}})");
    auto updater = make();
    bool checked = false;
    updater->check([&] { checked = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
    EXPECT_EQ(authorizedPaths(elsewhere), QStringList());
    // Not followed with the credential: the check failed, silently.
    EXPECT_FALSE(updater->available());

    // Signed out, the same redirect is followed.
    credential.reset();
    checked = false;
    updater->check([&] { checked = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
    EXPECT_TRUE(updater->available());
    // The log was not reset in between, so the one entry belongs to the check made signed out. The
    // first check did not reach this server at all, not even without a credential.
    EXPECT_EQ(elsewhere.log().size(), 1);
}

TEST_F(UpdateServiceTest, ARedirectWithinTheServiceKeepsTheCredential) {
    service.put("api/updates/veskara/linux/status.json.redirect",
                service.root().toUtf8() + "/moved/status.json");
    service.put("moved/status.json", R"({"latest": {"version": "2.4", "build": 240, "date": "2025-03-01"}})");
    auto updater = make();
    bool checked = false;
    updater->check([&] { checked = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
    EXPECT_TRUE(updater->available());
    const QString base = QStringLiteral("127.0.0.1:%1").arg(service.port());
    // The target has the host and port of the base, so both the first request and the redirected
    // one carry the credential.
    EXPECT_EQ(authorizedPaths(service),
              (QStringList{base + "/api/updates/veskara/linux/status.json Token secret-credential",
                           base + "/moved/status.json Token secret-credential"}));
}

// A package the maker really signed stays bound to the build the maker's feed names: an old one
// listed as a newer build in a feed that is not the maker's is never fetched, let alone opened.
TEST_F(UpdateServiceTest, OnlyTheMakersFeedNamesTheBuildOfASignedPackage) {
    ASSERT_FALSE(python({here + "update_keys.py", "new", keys.file("stranger.key")}).isEmpty());
    const QString package = "packages/veskara_2.3_amd64.deb";
    const QByteArray old = "the package of build 230\n";
    struct Case {
        const char* name;
        const char* feedKey;
        int build;
        std::function<void()> tamper;
        const char* phase;
    };
    const QString feed = service.file("api/updates/veskara/linux/appcast.xml");
    // Changes the published feed in place, after offer() has signed it. Without the contains()
    // check a text that is not found would leave the feed intact, and the row would pass or fail
    // for the wrong reason.
    const auto edit = [feed](const QByteArray& from, const QByteArray& to) {
        QFile file(feed);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        EXPECT_TRUE(bytes.contains(from));
        bytes.replace(from, to);
        testsupport::writeFile(feed, bytes);
    };
    // The package is properly signed in each row, so the outcome depends on the feed alone. A feed
    // whose signature does not hold gives "refused"; a genuine one with nothing above the
    // installed 239 gives "noUpdate". The status still announces build 240 throughout, which is
    // why updateNow() gets as far as the feed.
    const Case cases[] = {
        {"the old package listed as build 240 in an unsigned feed", nullptr, 240, {}, "refused"},
        {"the same in a feed signed by someone else", "stranger.key", 240, {}, "refused"},
        {"the maker's feed with the build changed after signing", "maker.key", 230,
         [&] { edit("sparkle:version=\"230\"", "sparkle:version=\"240\""); }, "refused"},
        {"the maker's feed with a line added after its signature", "maker.key", 230,
         [&] { edit("</channel></rss>\n<!--", "</channel></rss>\n<x/><!--"); }, "refused"},
        {"the maker's feed naming the old build as it is", "maker.key", 230, {}, "noUpdate"},
        {"the maker's feed whose newest build is the running one", "maker.key", 239, {}, "noUpdate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        service.resetLog();
        offer(service, "127.0.0.1", package, "maker.key", old, c.feedKey, c.build);
        // Has to follow offer(), which would overwrite the edited feed and sign it afresh.
        if (c.tamper) c.tamper();
        auto updater = make();
        updateNow(*updater);
        EXPECT_EQ(updater->installPhase(), c.phase);
        EXPECT_FALSE(updater->installText().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(testsupport::entries(downloads.path()).isEmpty());
        // The decision falls on the feed, before the package is asked for.
        for (const QJsonValue& entry : service.log())
            EXPECT_NE(entry[QStringLiteral("path")].toString(), "/" + package) << "the package was fetched";
    }
}

// A feed far larger than any real one is not read to its end, and the window goes on while the
// facility works.
TEST_F(UpdateServiceTest, AnOversizedFeedIsRefusedWithoutStoppingTheWindow) {
    offer(service, "127.0.0.1", "packages/veskara_2.4_amd64.deb", "maker.key");
    // The server answers the feed with this many bytes: 128 << 20 is 134217728, or 128 MiB.
    service.put("api/updates/veskara/linux/appcast.xml.size", QByteArray::number(128 << 20));
    auto updater = make();
    // The steps of updateNow() are written out here so that measuring can begin between the check
    // and the update.
    bool checked = false;
    updater->check([&] { checked = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
    ASSERT_TRUE(updater->available());

    QElapsedTimer sinceTick;
    qint64 longestStop = 0;
    QTimer ticker;
    // The timer runs on the thread that processes the updater's events. The gap between two ticks,
    // normally about 10 ms, therefore grows by the time for which the event loop is held up.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStop = std::max(longestStop, sinceTick.restart());
    });
    ticker.start(10);
    // restart() needs a timer that is already running, so this comes before events are processed.
    sinceTick.start();
    const long before = peakMiB();
    updater->updateNow();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !updater->installing(); }, 30000));
    ticker.stop();
    EXPECT_EQ(updater->installPhase(), "failed");
    EXPECT_EQ(updater->installText(), "Die Update-Liste ist zu gro\u00DF und wird nicht gelesen.");
    EXPECT_TRUE(opened.isEmpty());
    // Holding the whole feed in memory would raise the peak by about 128 MiB, twice the limit.
    EXPECT_LT(peakMiB() - before, 64);
    EXPECT_LT(longestStop, 250) << "the window stood still";
}

// A service that sends the status a byte every 14 seconds, inside the idle time-out: the check
// ends once the deadline has passed since it asked, on the transport's clock, and offers nothing.
TEST_F(UpdateServiceTest, ATricklingStatusEndsTheCheckAtItsDeadline) {
    service.put("api/updates/veskara/linux/status.json.trickle",
                R"({"latest": {"version": "2.4", "build": 240, "date": "2025-03-01"}})");
    // Time-outs follow this clock while the bytes travel over a real connection. Each step
    // therefore has to wait for its byte to arrive before time moves on.
    support::ManualClock clock;
    zenthaccess::NetworkTransport slow(clock);
    int moved = 0;
    QObject::connect(&slow, &zenthaccess::NetworkTransport::dataMoved, [&] { ++moved; });
    auto updater = make(&slow);
    bool checked = false;
    updater->check([&] { checked = true; });
    // A byte can only be sent into an answer under way, so the request has to have reached the
    // server first.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service.log().size() == 1; }));
    service.sendByte();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return moved > 0; }));
    std::chrono::milliseconds elapsed{0};
    // Each byte that arrives keeps the idle time-out from ending the request, so only the total
    // deadline can. The loop stops short of it: were it 60 s, four steps would lead to 56 s, as a
    // fifth would reach 70 s.
    while (elapsed + 14s < keltoui::UpdateController::feedDeadline) {
        clock.advance(14s);
        elapsed += 14s;
        ASSERT_FALSE(checked) << elapsed.count();
        const int before = moved;
        service.sendByte();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return moved > before; })) << elapsed.count();
    }
    // Moves to one millisecond before the deadline, measured from the request, since the clock
    // stood still until the first byte had arrived.
    clock.advance(keltoui::UpdateController::feedDeadline - elapsed - 1ms);
    // Gives a premature end 200 ms of real time to show itself. Running out of time is the
    // expected result, so the return value is not used.
    testsupport::processEventsUntil([&] { return checked; }, 200);
    ASSERT_FALSE(checked);
    clock.advance(1ms);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
    EXPECT_FALSE(updater->available());
}

// The feed and the package, each sent a byte at a time just inside its idle time-out: the update
// ends once that request's deadline has passed on the transport's clock, says so in German, and
// leaves nothing behind.
TEST_F(UpdateServiceTest, ATricklingFeedOrPackageEndsTheUpdateAtItsDeadline) {
    const QString feed = "api/updates/veskara/linux/appcast.xml";
    const QString package = "packages/veskara_2.4_amd64.deb";
    // The counts include the trickled request itself: status and feed make 2, and the package is
    // the third.
    const struct {
        const char* name;
        QString trickled;
        std::chrono::seconds step;
        std::chrono::milliseconds deadline;
        int requestsBefore; // until the trickled one has been asked for
    } table[] = {{"the feed", feed, 14s, keltoui::UpdateController::feedDeadline, 2},
                 {"the package", package, 59s, keltoui::UpdateController::packageDeadline, 3}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // One byte is sent per step, so 200 bytes at 59 s each last for more than three hours and
        // the package does not end by running out.
        offer(service, "127.0.0.1", package, "maker.key", QByteArray(200, 'p'));
        QFile whole(service.file(row.trickled));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        // The trickled answer has the bytes of the real, signed file, so slowness is all that sets
        // it apart from a good one.
        service.put(row.trickled + ".trickle", whole.readAll());
        // The wait for requestsBefore compares exact counts, so each row has to begin with an
        // empty log.
        service.resetLog();

        // Clock and transport are new for each row and declared before the updater, so they are
        // destroyed after it.
        support::ManualClock clock;
        zenthaccess::NetworkTransport slow(clock);
        int moved = 0;
        QObject::connect(&slow, &zenthaccess::NetworkTransport::dataMoved, [&] { ++moved; });
        auto updater = make(&slow);
        bool checked = false;
        updater->check([&] { checked = true; });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return checked; }));
        ASSERT_TRUE(updater->available());
        updater->updateNow();
        ASSERT_TRUE(
            testsupport::processEventsUntil([&] { return service.log().size() == row.requestsBefore; }));
        int before = moved;
        service.sendByte();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return moved > before; }));
        std::chrono::milliseconds elapsed{0};
        // The clock has not moved since the updater was made, so elapsed counts from the trickled
        // request even where status and feed came before it.
        while (elapsed + row.step < row.deadline) {
            clock.advance(row.step);
            elapsed += row.step;
            ASSERT_TRUE(updater->installing()) << elapsed.count();
            before = moved;
            service.sendByte();
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return moved > before; })) << elapsed.count();
        }
        clock.advance(row.deadline - elapsed - 1ms);
        testsupport::processEventsUntil([&] { return !updater->installing(); }, 200);
        ASSERT_TRUE(updater->installing());
        clock.advance(1ms);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !updater->installing(); }));
        EXPECT_EQ(updater->installPhase(), "failed");
        EXPECT_EQ(updater->installText(), "Das Update konnte nicht geladen werden.");
        EXPECT_TRUE(opened.isEmpty());
        // The part of the package already received is removed together with the failed update.
        EXPECT_TRUE(testsupport::entries(downloads.path()).isEmpty());
        // Otherwise the feed would still trickle in the second row, and the package would not be
        // asked for.
        QFile::remove(service.file(row.trickled + ".trickle"));
    }
}
