#pragma once

#include "App/Sources/AfterMeeting/AfterMeetingServices.h"
#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Recorder/LaterServices.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "app/OfflineSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "LibraryFixtures.h"
#include "ScriptedSecretBackend.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/APIKeys.h"
#include "Storage/Keychain/KeychainStore.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

namespace aftermeeting {

// AI clients that are never asked: the scripted summary service answers in their place.
class QuietClients : public app::PostMeetingClients {
public:
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatch(const QString&, const batchtranscription::Poller&) override {
        return nullptr;
    }
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatchZenth(const QUrl&, const QString&, const batchtranscription::Poller&) override {
        return nullptr;
    }
    std::unique_ptr<batchtranscription::BatchTranscriber> localBatch() override { return nullptr; }
    std::optional<intelligence::OpenRouterClient> openRouter(const QString& apiKey) override {
        if (endpoint.isValid()) return intelligence::OpenRouterClient(apiKey, http, endpoint);
        return intelligence::OpenRouterClient(apiKey, nullptr);
    }
    // Set: gateway clients go to this endpoint through `http`.
    zenthaccess::SendFunction http;
    QUrl endpoint;
    std::optional<intelligence::OpenRouterClient> openRouterZenth(const QUrl& endpoint,
                                                                  const QString& license) override {
        return intelligence::OpenRouterClient::zenth(endpoint, license, nullptr, nullptr);
    }
    void fetchZenthModels(const QUrl&, const QString&,
                          std::function<void(std::optional<QByteArray>)> done) override {
        done(std::nullopt);
    }
};

// The summary service as a script: it keeps every request and its reply until the test answers.
struct ScriptedService {
    struct Call {
        app::Summaries::Request request;
        bool viaRelay = false;
        intelligence::AIReply<app::Summaries::Answer> reply;
    };
    std::vector<Call> calls;
    // Stores `markdown` as the summary before answering, as the real service does.
    std::shared_ptr<storage::AppDatabase> database;

    app::Summaries::Service service() {
        return [this](const intelligence::OpenRouterClient& client, const app::Summaries::Request& request,
                      intelligence::AIReply<app::Summaries::Answer> reply) {
            calls.push_back({request, client.license.has_value(), std::move(reply)});
        };
    }
    void succeed(std::size_t call, const QString& markdown, const std::optional<QUuid>& templateId,
                 app::Summaries::Answer answer) {
        const QUuid meetingId = calls.at(call).request.meetingId;
        database->saveSummary(markdown, templateId, meetingId, std::nullopt);
        calls.at(call).reply(std::move(answer));
    }
    void fail(std::size_t call, intelligence::AIFailure failure) { calls.at(call).reply(std::move(failure)); }
};

class AfterMeetingTest : public ::testing::Test {
protected:
    AfterMeetingTest() {
        defaults = std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
        sharedDefaults = std::make_shared<QSettings>(dir.file("shared.conf"), QSettings::IniFormat);
        mirror =
            std::make_unique<app::MirrorWriter>(database, storage::MarkdownMirror(dir.file("Mirror")), clock);
        service.database = database;
    }

    // As at a new start: no keys, no account, new settings and runner, the same library.
    void restart() {
        summaries_.reset();
        settings_.reset();
        zenth.reset();
        secrets = std::make_shared<testsupport::ScriptedSecretBackend>();
        keychain = std::make_shared<storage::Keychain>(secrets);
        service.calls.clear();
    }
    // Puts an AI key into the keychain; before the first settings() call.
    void storeKey(const QString& account, const QString& key) {
        storage::APIKeys(QString(storage::KeltoIDs::veskara), QString(storage::APIKeys::sharedService),
                         keychain)
            .set(key, account, false);
    }
    // Signs the account in, so the relay can be used; before the first settings() call.
    void signIn() {
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain)
            .setValue(QStringLiteral("credential-1"), QString(keltoui::ZenthState::tokenItem));
    }
    app::TranscriptionSettings& settings() {
        if (settings_) return *settings_;
        app::TranscriptionSettings::Engines engines;
        engines.clients = clients;
        settings_ = testsupport::offlineSettings(keychain, defaults, sharedDefaults, clock, engines, zenth);
        return *settings_;
    }
    app::Summaries& summaries() {
        if (!summaries_)
            summaries_ = std::make_unique<app::Summaries>(
                database, *mirror, settings(),
                realService ? app::Summaries::summaryService(database, clock) : service.service(), clock);
        return *summaries_;
    }
    // The services every after-meeting view finds, over this fixture's parts.
    void installServices() {
        auto& services = app::AfterMeetingServices::shared();
        services.database = database;
        services.mirror = mirror.get();
        services.clock = &clock;
        services.setSummaries(&summaries());
        services.separationState = [this](const QUuid& id) -> std::optional<app::SeparationState> {
            const auto it = separations.find(id);
            if (it == separations.end()) return std::nullopt;
            return it->second;
        };
        services.runSeparation = [this](const QUuid& id, batchtranscription::BatchProvider provider) {
            separationRuns.push_back({id, provider});
        };
        services.nameSuggestions = nullptr;
        services.extractItems = nullptr;
        services.contacts = nullptr;
    }
    ~AfterMeetingTest() override {
        auto& services = app::AfterMeetingServices::shared();
        services.setSummaries(nullptr);
        services.database.reset();
        services.mirror = nullptr;
        services.clock = nullptr;
        services.separationState = nullptr;
        services.runSeparation = nullptr;
        services.nameSuggestions = nullptr;
        services.extractItems = nullptr;
        services.contacts = nullptr;
    }
    void script(const QString& sql) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, sql); });
    }
    qint64 count(const QString& query) {
        return database->writer().read([&](sql::Connection& c) { return fixtures::count(c, query); });
    }

    testsupport::TempDir dir;
    support::ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<testsupport::ScriptedSecretBackend> secrets =
        std::make_shared<testsupport::ScriptedSecretBackend>();
    std::shared_ptr<storage::Keychain> keychain = std::make_shared<storage::Keychain>(secrets);
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    std::unique_ptr<app::MirrorWriter> mirror;
    std::shared_ptr<QSettings> defaults;
    std::shared_ptr<QSettings> sharedDefaults;
    std::unique_ptr<keltoui::ZenthState> zenth;
    std::unique_ptr<app::TranscriptionSettings> settings_;
    ScriptedService service;
    std::shared_ptr<QuietClients> clients = std::make_shared<QuietClients>();
    // The meeting intelligence's summary service instead of the script.
    bool realService = false;
    std::map<QUuid, app::SeparationState> separations;
    std::vector<std::pair<QUuid, batchtranscription::BatchProvider>> separationRuns;
    std::unique_ptr<app::Summaries> summaries_;
};

} // namespace aftermeeting
