/*
 * Drives the updater with a scripted status answer and a clock moved by hand, so that schedule,
 * offer and dismissal can be checked without a network or real waiting. The fixture owns the
 * clock, the settings file and the fake service; the updater from make() reads the credential and
 * the busy flag through lambdas, so a test can change them after construction. A status reaches
 * the updater either through the fetch, by check() or the schedule, or directly through apply().
 * The installed build is tested apart from the fixture, from a property of the application object.
 */
#include "KeltoUI/Updater/AppUpdater.h"

#include "KeltoUI/Updater/UpdateFeedBridge.h"
#include "TestSupport.h"

#include <QSettings>
#include <QTimeZone>
#include <gtest/gtest.h>

using keltoui::AppUpdater;
using keltoui::AppUpdates::Release;
using keltoui::AppUpdates::Status;
using namespace std::chrono_literals;

namespace {

// The status service as the updater's fetch sees it: every request recorded, one scripted answer.
struct FakeStatus {
    QList<zenthaccess::HttpRequest> requests;
    int status = 200;
    QByteArray body = R"({"latest": {"version": "2.4", "build": 240, "date": "2025-03-01"}})";
    bool fails = false;

    // The function captures this, so the FakeStatus has to outlive the updater that holds it. It
    // answers before it returns, which lets tests look at the result straight after check()
    // without an event loop.
    zenthaccess::SendFunction fetch() {
        return [this](const zenthaccess::HttpRequest& request, zenthaccess::TransportCallback done) {
            requests << request;
            if (fails)
                done(zenthaccess::TransportFailure{});
            else
                done(zenthaccess::HttpAnswer{body, status});
        };
    }
};

class AppUpdaterTest : public ::testing::Test {
protected:
    // The default of 239 is one below the scripted build 240, so a successful check makes an offer
    // unless a test asks for another build.
    std::unique_ptr<AppUpdater> make(qint64 installed = 239) {
        AppUpdater::Parts parts;
        parts.credential = [this] { return credential; };
        parts.defaults = defaults;
        parts.busy = [this] { return busy; };
        parts.fetch = service.fetch();
        parts.clock = &clock;
        parts.base = [] { return QUrl("https://api.halvorex.app/v1"); };
        parts.installed = installed;
        return std::make_unique<AppUpdater>(std::move(parts));
    }
    // The version is derived from the build, so latest(241) is called "v241" and can be told apart
    // from the "2.4" of a fetched status.
    static Status latest(qint64 build) {
        return {Release{"v" + QString::number(build), build,
                        QDateTime(QDate(2025, 3, 1), QTime(), QTimeZone::utc())}};
    }

    // Declared ahead of defaults, whose initialiser takes its file path from this folder.
    testsupport::TempDir dir;
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
    support::ManualClock clock;
    FakeStatus service;
    std::optional<QString> credential;
    bool busy = false;
};

} // namespace

TEST_F(AppUpdaterTest, ChecksTwentySecondsAfterStartThenEveryDay) {
    auto updater = make();
    updater->start();
    clock.advance(19'999ms);
    EXPECT_TRUE(service.requests.isEmpty());
    clock.advance(1ms);
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests[0].url.toString(),
              "https://api.halvorex.app/v1/updates/veskara/linux/status.json");
    EXPECT_EQ(service.requests[0].method, "GET");
    EXPECT_EQ(service.requests[0].timeout, 15s);
    EXPECT_TRUE(updater->available());
    EXPECT_EQ(updater->version(), "2.4");
    // The day counts from the first check, not from start(): the second request is due at 20 s +
    // 24 h.
    clock.advance(24h - 1ms);
    EXPECT_EQ(service.requests.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(service.requests.size(), 2);
}

TEST_F(AppUpdaterTest, BusyProbeSkipsTheCheckUntilTheNextDay) {
    auto updater = make();
    busy = true;
    updater->start();
    // The slot at 20 s passes unused and is not made up for when busy ends; the next one is a full
    // day later.
    clock.advance(20s);
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_FALSE(updater->available());
    busy = false;
    clock.advance(24h - 1s);
    EXPECT_TRUE(service.requests.isEmpty());
    clock.advance(1s);
    EXPECT_EQ(service.requests.size(), 1);
}

TEST_F(AppUpdaterTest, StartedTwiceHasOneBridgeAndOneSchedule) {
    auto updater = make();
    updater->start();
    keltoui::UpdateFeedBridge* bridge = updater->feedBridge();
    clock.advance(10s);
    updater->start();
    EXPECT_EQ(updater->feedBridge(), bridge);
    // This is 29 s after the first start() and 19 s after the second. No request yet means that
    // the second call began the 20 s wait anew and the first wait was dropped.
    clock.advance(19s);
    EXPECT_TRUE(service.requests.isEmpty());
    clock.advance(1s);
    EXPECT_EQ(service.requests.size(), 1);
    // Two more days bring exactly two more requests; a second schedule running alongside would
    // bring four.
    clock.advance(48h);
    EXPECT_EQ(service.requests.size(), 3);
    // The facility never checks or downloads by itself.
    EXPECT_FALSE(bridge->controller().automaticallyChecksForUpdates());
    EXPECT_FALSE(bridge->controller().automaticallyDownloadsUpdates());
}

TEST_F(AppUpdaterTest, OffersOnlyBuildsAboveTheInstalledAndTheDismissed) {
    struct Case {
        qint64 installed;
        std::optional<QVariant> dismissed;
        qint64 latest;
        bool offered;
    };
    // A build is offered only when it is above both the installed and the dismissed one. A
    // dismissed value that is no number counts as none, while "240" as text works like 240, since
    // an INI file hands values back as strings.
    const Case cases[] = {
        {239, {}, 240, true},
        {240, {}, 240, false},
        {241, {}, 240, false},
        {0, {}, 1, true},
        {0, QVariant(240), 240, false},
        {0, QVariant(240), 241, true},
        {0, QVariant("not a number"), 240, true},
        {0, QVariant("240"), 240, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << " / " << c.latest);
        // The rows share one settings object, so a build dismissed in one row would otherwise
        // decide the next.
        defaults->clear();
        if (c.dismissed) defaults->setValue(AppUpdater::dismissedBuildKey, *c.dismissed);
        auto updater = make(c.installed);
        updater->apply(latest(c.latest));
        EXPECT_EQ(updater->available(), c.offered);
    }
}

TEST_F(AppUpdaterTest, DismissStoresTheBuildAndOnlyAHigherOneIsOfferedAgain) {
    auto updater = make();
    int changes = 0;
    QObject::connect(updater.get(), &AppUpdater::hintChanged, [&] { ++changes; });
    // With nothing on offer there is no build to remember, so the key stays absent and no signal
    // is sent.
    updater->dismiss();
    EXPECT_FALSE(defaults->contains(AppUpdater::dismissedBuildKey));
    EXPECT_EQ(changes, 0);

    updater->apply(latest(240));
    updater->apply(latest(240)); // equal: no second notification
    EXPECT_EQ(changes, 1);
    updater->dismiss();
    EXPECT_FALSE(updater->available());
    // A separate settings object on the same path finds the value, so the dismissal is not held in
    // the updater alone.
    QSettings reread(dir.file("veskara.conf"), QSettings::IniFormat);
    EXPECT_EQ(reread.value(AppUpdater::dismissedBuildKey).toLongLong(), 240);

    updater->apply(latest(240));
    EXPECT_FALSE(updater->available());
    updater->apply(latest(241));
    EXPECT_TRUE(updater->available());
    EXPECT_EQ(updater->version(), "v241");
}

TEST_F(AppUpdaterTest, FailedChecksKeepTheOfferAndAnEmptyStatusClearsIt) {
    auto updater = make();
    updater->apply(latest(240));
    // An answer of 204 counts as a failed check just like 401 and 500, so it does not withdraw the
    // offer.
    for (int status : {401, 500, 204}) {
        service.status = status;
        updater->check();
        EXPECT_TRUE(updater->available()) << status;
    }
    service.status = 200;
    // Without a build the document is no usable release. The offer made by apply() stays,
    // recognisable by its name "v240".
    service.body = "{\"latest\": {\"version\": \"2.5\"}}";
    updater->check();
    EXPECT_EQ(updater->version(), "v240");
    service.fails = true;
    updater->check();
    EXPECT_EQ(updater->version(), "v240");
    service.fails = false;
    service.body = R"({"latest": {"version": "2.5", "build": 250, "date": "2025-04-01"}})";
    updater->check();
    EXPECT_EQ(updater->version(), "2.5");
    // An empty object is a valid answer that names no release, and so it clears the offer where a
    // failure would not.
    service.body = "{}";
    updater->check();
    EXPECT_FALSE(updater->available());
}

TEST_F(AppUpdaterTest, CredentialOnlyWhenSignedIn) {
    auto updater = make();
    updater->check();
    // The credential is asked for at each request, so signing in takes effect with the next check
    // of the same updater.
    credential = "tok.en";
    updater->check();
    ASSERT_EQ(service.requests.size(), 2);
    EXPECT_FALSE(service.requests[0].header("Authorization"));
    EXPECT_EQ(service.requests[1].header("Authorization"), "Token tok.en");
}

TEST_F(AppUpdaterTest, UpdateNowBeforeStartDoesNothing) {
    auto updater = make();
    updater->apply(latest(240));
    // An offer is present here, so it is the lack of start() alone that keeps the phase at "idle".
    updater->updateNow();
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_EQ(updater->installPhase(), "idle");
}

TEST(InstalledBuildTest, FromTheApplicationsBuildProperty) {
    struct Case {
        QVariant value;
        qint64 build;
    };
    // Only a string holding a whole number that fits into 64 bits counts; the rest gives 0. The
    // integer 87 is refused because it is not a string, and the twenty-digit value exceeds the
    // qint64 maximum of about 9.2e18.
    const Case cases[] = {{QVariant("87"), 87}, {QVariant("+87"), 87}, {QVariant(""), 0},
                          {QVariant("8.7"), 0}, {QVariant(87), 0},     {QVariant("99999999999999999999"), 0},
                          {QVariant(), 0}};
    for (const Case& c : cases) {
        QCoreApplication::instance()->setProperty("buildVersion", c.value);
        EXPECT_EQ(AppUpdater::installedBuild(), c.build) << c.value.toString().toStdString();
    }
    // An invalid QVariant removes a dynamic property, so later tests in this process find none,
    // whatever the order of the rows.
    QCoreApplication::instance()->setProperty("buildVersion", QVariant());
}
