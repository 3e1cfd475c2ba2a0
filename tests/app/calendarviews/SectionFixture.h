/*
 * Builds a calendar lookup whose surroundings are scripted: secrets sit in a hash, HTTP answers
 * come from a lambda, and the time is a manual clock. The constructor fills a bundle of services,
 * moves it into the lookup and publishes the raw pointer in the shared application services, where
 * the destructor clears it again. The lambdas capture the fixture itself, so changing
 * `graphAnswer` or `windowsReadable` later affects the calls that follow. Answers are posted
 * rather than given at once, so the caller has to process events to receive them, as
 * readMicrosoft() does.
 */
#pragma once

#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/Startup/Services.h"
#include "Platform/SecretBackend.h"
#include "Storage/Keychain/Keychain.h"

#include <QSettings>
#include <QTemporaryDir>

// The "Kalender" section over a real lookup: keychain items in memory, a transport whose answers
// the fixture scripts (every ICS link fails, Graph answers what `graphAnswer` says), no browser.
namespace calendarviews {

// Only the account of a query is looked at; whatever else the query carries does not keep two
// entries apart.
class MemoryItems : public platform::SecretBackend {
public:
    QHash<QString, QByteArray> items;
    std::int32_t copyMatching(const platform::SecretQuery& query, QByteArray* data) override {
        if (!items.contains(query.account))
            return platform::SecretStatus::itemNotFound;
        // A null `data` asks just whether the item exists; the status is the same as for a full
        // read.
        if (data)
            *data = items.value(query.account);
        return platform::SecretStatus::success;
    }
    std::int32_t update(const platform::SecretQuery& query, const QByteArray& data) override {
        // An account not stored yet is created here, so update and add behave alike and neither
        // reports a missing or duplicate item.
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t add(const platform::SecretQuery& query, const QByteArray& data) override {
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const platform::SecretQuery& query) override {
        items.remove(query.account);
        return platform::SecretStatus::success;
    }
};

struct SectionFixture {
    // Members are destroyed in reverse order, so the lookup goes before the clock, the items and
    // this folder, which holds its defaults.ini.
    QTemporaryDir home;
    std::shared_ptr<MemoryItems> items = std::make_shared<MemoryItems>();
    support::ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC)};
    QByteArray graphAnswer = R"({"value": []})";
    QList<QUrl> opened;
    std::unique_ptr<app::CalendarLookup> lookup;

    int accountSettingsOpened = 0;
    // Whether the session shows other programs' window titles (not so on Wayland).
    bool windowsReadable = true;

    // `accountSettings`: whether the desktop has a place to add accounts (GNOME's online accounts).
    explicit SectionFixture(bool signedIn,
                            const QString& clientID = QStringLiteral("6731de76-14a6-49ae-97bc-6eba6914391e"),
                            bool accountSettings = true) {
        if (signedIn)
            items->items.insert(QStringLiteral("microsoft.graph"),
                                R"({"accessToken":"at","refreshToken":"rt","expiresAt":900000000,"account":"ana@contoso.example"})");
        auto keychain = std::make_shared<storage::Keychain>(items);
        auto send = [this](const zenthaccess::HttpRequest& request, zenthaccess::TransportCallback done) {
            if (request.url.host() == QLatin1String("graph.test")) {
                // `graphAnswer` is read when the posted call runs, not when the request is sent,
                // so a test can still change it in between. The status is 200 whatever the text
                // says.
                zenthaccess::post([this, done] { done(zenthaccess::HttpAnswer{graphAnswer, 200}); });
                return;
            }
            // Every other host ends here, login.test included, so a request to the identity origin
            // fails with host not found.
            zenthaccess::post([done] {
                zenthaccess::TransportFailure failure;
                failure.code = QNetworkReply::HostNotFoundError;
                done(failure);
            });
        };
        app::CalendarLookup::Services services;
        services.defaults = std::make_shared<QSettings>(home.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        // The links and the Microsoft calendar get copies of the same `send` and share one
        // keychain, so both see the same items and the same routing by host.
        services.links = std::make_unique<app::CalendarLinks>(storage::KeychainStore(QStringLiteral("app.kelto.veskara"), keychain),
                                                              send, clock);
        app::MicrosoftCalendar::Services microsoft;
        microsoft.config.clientID = clientID;
        microsoft.config.graphOrigin = QUrl(QStringLiteral("https://graph.test"));
        microsoft.config.identityOrigin = QUrl(QStringLiteral("https://login.test"));
        microsoft.keychain = keychain;
        microsoft.send = send;
        microsoft.clock = &clock;
        microsoft.openBrowser = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        microsoft.copyText = [](const QString&) {};
        services.microsoft = std::make_unique<app::MicrosoftCalendar>(std::move(microsoft));
        services.windows = [] { return QList<calendarsources::MeetingWindow>{}; };
        services.windowsReadable = [this] { return windowsReadable; };
        services.accountSettings = app::CalendarLookup::AccountSettings{};
        if (accountSettings)
            services.accountSettings = app::CalendarLookup::AccountSettings{QStringLiteral("Online-Konten öffnen"), [this] {
                ++accountSettingsOpened;
                return true;
            }};
        lookup = std::make_unique<app::CalendarLookup>(std::move(services));
        // The lookup stays owned by the fixture; the shared services hold a plain pointer. A
        // second fixture would replace it, and the first to end sets it to null.
        app::Services::shared().calendar = lookup.get();
    }
    // Runs first when the fixture ends, so that a view can let go of the lookup.
    std::function<void()> beforeEnd;
    // The hook runs while the lookup and the shared pointer are both still valid. The pointer is
    // then cleared before the members go, so it does not outlive the lookup.
    ~SectionFixture() {
        if (beforeEnd)
            beforeEnd();
        app::Services::shared().calendar = nullptr;
    }

    // Reads the Microsoft calendar once, so that `graphAnswer` decides its problem.
    void readMicrosoft() {
        // The callback writes to this local by reference, which holds because the loop does not
        // leave before it has run. With the clock unmoved, the range asked for is 08:00 to 09:00
        // UTC.
        bool done = false;
        lookup->microsoft()->events(clock.now(), clock.now().addSecs(3600), [&](auto) { done = true; });
        while (!done)
            QCoreApplication::processEvents();
    }
};

} // namespace calendarviews
