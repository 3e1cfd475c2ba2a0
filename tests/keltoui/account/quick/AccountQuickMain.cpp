// Qt Quick Test of the account sheets against the account service's stand-in on 127.0.0.1. The
// context property "account" gives each test a fresh account state (TestAccount).
#include "FakeService.h"
#include "KeltoUI/Account/ZenthState.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/Keychain.h"
#include "ZenthAccess/HalvorexAccountService.h"
#include "storage/ScriptedSecretBackend.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

// A fresh account state per test: an in-memory keychain and device store, and the stand-in service
// acting as the account service.
class TestAccount : public QObject {
    Q_OBJECT
    Q_PROPERTY(keltoui::ZenthState* zenth READ zenth NOTIFY zenthChanged)
public:
    keltoui::ZenthState* zenth() const { return state_.get(); }

    bool start(QString* error) {
        if (!fake_.start(error)) return false;
        transport_ = std::make_unique<zenthaccess::NetworkTransport>();
        reset();
        return true;
    }

    Q_INVOKABLE void reset() {
        fake_.reset();
        fake_.enableAccounts();
        auto device = std::make_shared<zenthaccess::ZenthDevice>(
            std::make_shared<zenthaccess::MemoryZenthDeviceStore>(), transport_->sender(),
            support::Clock::system(), true);
        auto keychain =
            std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
        keltoui::ZenthState::Parts parts{storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain),
                                         device,
                                         nullptr,
                                         std::make_shared<zenthaccess::HalvorexAccountService>(
                                             device, fake_.base(), QStringLiteral("de"),
                                             QStringLiteral("veskara"), transport_->sender(),
                                             transport_->uploader()),
                                         fake_.base(),
                                         nullptr,
                                         [](const QUrl&) { return false; }};
        auto next = std::make_unique<keltoui::ZenthState>(std::move(parts));
        std::swap(state_, next);
        emit zenthChanged();
        // The old state goes once nothing refers to it any more.
        if (next) next.release()->deleteLater();
        bool loaded = false;
        state_->ready([&loaded] { loaded = true; });
        testsupport::processEventsUntil([&loaded] { return loaded; });
    }

    // The code of the last mail the service sent to the address.
    Q_INVOKABLE QString mailCode(const QString& email) {
        return fake_.mail(email).value(QLatin1String("code")).toString();
    }

    // Signs the state in without a sheet; false when that failed.
    Q_INVOKABLE bool signIn(const QString& email) {
        std::optional<std::optional<QString>> requested;
        state_->requestCode(email, [&](std::optional<QString> problem) { requested = problem; });
        testsupport::processEventsUntil([&] { return requested.has_value(); });
        if (!requested || *requested) return false;
        std::optional<std::optional<QString>> signedIn;
        state_->signIn(email, mailCode(email), [&](std::optional<QString> problem) { signedIn = problem; });
        testsupport::processEventsUntil([&] { return signedIn.has_value(); });
        return signedIn && !*signedIn && state_->hasAccount();
    }

    // The stand-in's accounts start over with these options (see fake_service.py, Accounts).
    Q_INVOKABLE void setAccountOptions(const QVariantMap& options) {
        fake_.enableAccounts(QJsonObject::fromVariantMap(options));
    }
    // Signs another device in to the account; its id at the service, empty when that failed.
    Q_INVOKABLE QString addDevice(const QString& email, const QString& name) {
        auto store = std::make_shared<zenthaccess::MemoryZenthDeviceStore>();
        auto device = std::make_shared<zenthaccess::ZenthDevice>(store, transport_->sender(),
                                                                 support::Clock::system(), true);
        device->setName(name);
        zenthaccess::HalvorexAccountService other(device, fake_.base(), QStringLiteral("de"),
                                                  QStringLiteral("veskara"), transport_->sender(),
                                                  transport_->uploader());
        bool requested = false;
        other.requestCode(email, [&](auto) { requested = true; });
        testsupport::processEventsUntil([&] { return requested; });
        std::optional<QString> id;
        other.signIn(email, mailCode(email), [&](auto outcome) {
            id = outcome.ok() ? outcome.value().deviceId.value_or(QString()) : QString();
        });
        testsupport::processEventsUntil([&] { return id.has_value(); });
        return id.value_or(QString());
    }
    // Scripted answers for a route (FakeService::script); `held` makes the first one wait.
    Q_INVOKABLE void script(const QString& method, const QString& route, const QVariantList& responses) {
        fake_.script(method, route, QJsonArray::fromVariantList(responses));
    }
    Q_INVOKABLE int held() { return fake_.held(); }
    Q_INVOKABLE void release() { fake_.release(); }
    // The requests the service received for a method and route.
    Q_INVOKABLE int requests(const QString& method, const QString& route) {
        int count = 0;
        for (const QJsonValue entry : fake_.log())
            if (entry[QLatin1String("method")] == method && entry[QLatin1String("route")] == route) ++count;
        return count;
    }

signals:
    void zenthChanged();

private:
    testsupport::FakeService fake_;
    std::unique_ptr<zenthaccess::NetworkTransport> transport_;
    std::unique_ptr<keltoui::ZenthState> state_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        keltoui::startUp(keltoui::Brand::veskara());
        QString error;
        if (!account_.start(&error)) qFatal("account service stand-in: %s", qPrintable(error));
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("account"), &account_);
    }

private:
    TestAccount account_;
};

QUICK_TEST_MAIN_WITH_SETUP(keltoui_account, Setup)

#include "AccountQuickMain.moc"
