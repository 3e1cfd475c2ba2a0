/*
 * Sets up a complete library in a folder for Qt Quick tests of the after-meeting views and lets
 * them steer it from QML. The constructor writes the rows, builds settings, summary runner and
 * separation on top of them, and hands these to the shared service objects that the views read. A
 * started summary is parked in a hash until a test fails it, and separation states come from a
 * second hash that the test fills. The invokable methods take the short number of a meeting and
 * turn it into its id. The object has to outlive the views that use it, since the shared services
 * point into it.
 */
#pragma once

#include "App/Sources/AfterMeeting/AfterMeetingServices.h"
#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "ScriptedSecretBackend.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/APIKeys.h"
#include "Storage/Keychain/KeychainStore.h"
#include "storage/LibraryFixtures.h"

#include <QEventLoop>
#include <QObject>
#include <QSettings>
#include <QTimer>

// A real library file for the after-meeting views: #1 has no summary yet (a transcript, four
// speakers: Anna assigned, one marked unknown, two open), #2 has a summary with a short summary
// section, #3 notes and no speakers, #4 two assigned speakers not yet confirmed, #5 neither
// transcript nor notes. The summary runner has an own AI key and a summary service that answers
// only when told to fail (failSummary), so a started summary stays running; the separation state
// of each meeting can be set.
class FlowLibrary : public QObject {
    Q_OBJECT
public:
    // Builds from the bottom up, because the later objects take references to the earlier ones:
    // database, mirror, trash, settings, then summaries and separation. The shared services are
    // connected last. Database, mirror, recordings and settings files all lie in the given folder,
    // so each test needs a folder of its own.
    explicit FlowLibrary(const QString& folder) {
        database_ = storage::AppDatabase::open(folder + QStringLiteral("/library.sqlite"));
        mirror_ = std::make_unique<app::MirrorWriter>(
            database_, storage::MarkdownMirror(folder + QStringLiteral("/md")));
        // The rows are written before any service is installed, so the services start with a
        // filled library.
        database_->writer().write([](sql::Connection& c) {
            fixtures::script(c, QStringLiteral(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#20, 'Anna Berg', '2025-01-01 00:00:00.000'),
    (#21, 'Bernd Krause', '2025-01-01 00:00:00.000');
INSERT INTO template (id, name, purpose, sections) VALUES
    (#50, 'Kundentermin', '', '[]'), (#51, 'Interview', '', '[]');
INSERT INTO meeting (id, title, notes, startedAt, endedAt, status) VALUES
    (#1, 'Projektrunde', 'Budget klären', '2025-03-04 09:00:00.000', '2025-03-04 09:42:10.000', 'finished');
INSERT INTO meeting (id, title, notes, startedAt, endedAt, status) VALUES
    (#3, 'Ohne Transkript', 'Nur Notizen', '2025-03-06 09:00:00.000', '2025-03-06 09:20:00.000', 'finished');
INSERT INTO meeting (id, title, notes, startedAt, endedAt, status) VALUES
    (#4, 'Zwei Sprecher', '', '2025-03-07 09:00:00.000', '2025-03-07 09:20:00.000', 'finished');
INSERT INTO meeting (id, title, startedAt, endedAt, status) VALUES
    (#5, 'Leer', '2025-03-07 09:00:00.000', '2025-03-07 09:05:00.000', 'finished');
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#2, 'Planung Q2', '2025-03-05 09:00:00.000', '2025-03-05 09:30:00.000', 'finished', '## Kurzfassung
Wir planen das zweite Quartal mit @Anna Berg.

## Entscheidungen
- Start am 12.03.2025 (Anna Berg)

## Offene Fragen / Blocker
- Budget für das Messe-Team');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#40, #1, 'system', '1', #20, 0),
    (#41, #1, 'system', '2', NULL, 1),
    (#42, #1, 'system', '3', NULL, 0),
    (#43, #1, 'system', '4', NULL, 0),
    (#44, #4, 'system', '1', #20, 0),
    (#45, #4, 'system', '2', #21, 0);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#60, #1, 'system', #42, 0, 4000, 'Hallo zusammen, ich bin Bernd aus dem Vertrieb und übernehme heute das Protokoll für unsere Runde zum zweiten Quartal.', 'batch'),
    (#61, #1, 'system', #42, 5000, 6000, 'Gut, dann fangen wir an.', 'batch'),
    (#62, #1, 'system', #40, 7000, 9000, 'Danke Bernd. Das Budget steht noch nicht.', 'batch'),
    (#63, #1, 'system', #41, 9000, 9500, 'Ja.', 'batch'),
    (#64, #1, 'system', #43, 10000, 12000, 'Ich kümmere mich um die Messe.', 'batch'),
    (#65, #1, 'system', #42, 12000, 13000, 'Prima.', 'batch'),
    (#66, #4, 'system', #44, 0, 1000, 'Guten Morgen', 'batch'),
    (#67, #4, 'system', #45, 1000, 2000, 'Hallo Anna', 'batch');
)"));
        });
        // The summary runner and the separation don't exist yet, so only database, mirror and
        // clock can be handed over here. The second install below adds the other two.
        app::MeetingPageServices::install({database_, mirror_.get(), &support::Clock::system()});
        trash_ = std::make_unique<app::Trash>(database_,
                                              audiocapture::RecordingStore(folder + QStringLiteral("/rec")),
                                              mirror_.get(), [](const QUuid&) {});
        app::LibraryServices::shared().setTrash(trash_.get());

        // Both settings files are INI files in the test folder, which keeps the user's own
        // settings out of reach.
        defaults_ =
            std::make_shared<QSettings>(folder + QStringLiteral("/veskara.conf"), QSettings::IniFormat);
        shared_ = std::make_shared<QSettings>(folder + QStringLiteral("/shared.conf"), QSettings::IniFormat);
        const storage::APIKeys keys(QString(storage::KeltoIDs::veskara),
                                    QString(storage::APIKeys::sharedService), keychain_);
        // The key is stored before TranscriptionSettings is built, so its first loading already
        // finds it.
        keys.set(QStringLiteral("sk-test"), QStringLiteral("openrouter"), false);
        // The parts that would reach outside are left null or answer with a constant, and the
        // address points to the local machine.
        keltoui::ZenthState::Parts parts{
            storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain_),
            nullptr,
            shared_,
            nullptr,
            QUrl(QStringLiteral("http://127.0.0.1:9")),
            nullptr,
            [](const QUrl&) { return true; }};
        zenth_ = std::make_unique<keltoui::ZenthState>(std::move(parts));
        app::TranscriptionSettings::Engines engines;
        engines.clients = std::make_shared<Clients>();
        settings_ = std::make_unique<app::TranscriptionSettings>(keys, defaults_, shared_, *zenth_, engines);
        // Keys load in the background. settle() runs the event loop between the checks, so results
        // delivered as events can arrive. What is built afterwards can rely on the key being
        // there.
        while (!settings_->keysLoading().isFinished())
            settle(10);
        // Stands in for the model: it keeps the reply and returns, so the summary counts as
        // running until failSummary() answers it. The client passed in is ignored. A second
        // request for the same meeting replaces the reply kept before.
        auto service = [this](const intelligence::OpenRouterClient&, const app::Summaries::Request& request,
                              intelligence::AIReply<app::Summaries::Answer> reply) {
            pending_.insert(request.meetingId, std::move(reply));
        };
        summaries_ = std::make_unique<app::Summaries>(database_, *mirror_, *settings_, service);
        separation_ = std::make_unique<app::SpeakerSeparation>(
            database_, audiocapture::RecordingStore(folder + QStringLiteral("/rec")), *mirror_, *settings_);
        app::MeetingPageServices::install(
            {database_, mirror_.get(), &support::Clock::system(), summaries_.get(), separation_.get()});

        auto& flow = app::AfterMeetingServices::shared();
        flow.setSummaries(summaries_.get());
        // A meeting without an entry gives no value, which means that no separation is known for
        // it. That is not the same as an entry of kind done.
        flow.separationState = [this](const QUuid& id) -> std::optional<app::SeparationState> {
            const auto it = separations_.constFind(id);
            if (it == separations_.constEnd()) return std::nullopt;
            return *it;
        };
        // A retry from the page is only counted. The state shown doesn't change until the test
        // sets it with setSeparation().
        flow.runSeparation = [this](const QUuid& id, batchtranscription::BatchProvider) {
            ++separationRuns_;
            (void)id;
        };
    }
    // This body runs before the members are destroyed. The pointers and the lambdas that capture
    // this are taken back here, so the shared objects, which live on, cannot call into a destroyed
    // library.
    ~FlowLibrary() override {
        auto& flow = app::AfterMeetingServices::shared();
        flow.setSummaries(nullptr);
        flow.separationState = nullptr;
        flow.runSeparation = nullptr;
        app::LibraryServices::shared().setTrash(nullptr);
    }

    // Waits by running an event loop of its own, so timers and queued signals are handled
    // meanwhile. A plain sleep would hold them up.
    static void settle(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The id comes without braces, so a test comparing ids as text has to use the same form.
    Q_INVOKABLE QString meetingId(int n) const { return fixtures::id(n).toString(QUuid::WithoutBraces); }
    // kind: "running", "failed", "done" or "" for none.
    Q_INVOKABLE void setSeparation(int n, const QString& kind, const QString& text) {
        // An empty kind removes the entry. Any kind other than "running" and "failed" is stored as
        // done.
        if (kind.isEmpty())
            separations_.remove(fixtures::id(n));
        else
            separations_.insert(fixtures::id(n),
                                {kind == QLatin1String("running")  ? app::SeparationState::Kind::running
                                 : kind == QLatin1String("failed") ? app::SeparationState::Kind::failed
                                                                   : app::SeparationState::Kind::done,
                                 text});
        // The hash cannot announce its own changes, so the signal is sent by hand. It comes after
        // the change, so a listener that asks at once gets the new state.
        emit app::AfterMeetingServices::shared().changed(fixtures::id(n));
        // The transcript column reads the separation itself.
        QHash<QUuid, app::SpeakerSeparation::State> states = separation_->states();
        // Here done and none are the same: both drop the entry. After setSeparation(1, "done", "")
        // the after-meeting page knows a finished separation, while the transcript column has no
        // state for the meeting.
        if (kind == QLatin1String("running"))
            states.insert(fixtures::id(n), app::SpeakerSeparation::State::running(text));
        else if (kind == QLatin1String("failed"))
            states.insert(fixtures::id(n), app::SpeakerSeparation::State::failed(text));
        else
            states.remove(fixtures::id(n));
        // The changed copy is put back as a whole, so the states of the other meetings are kept.
        separation_->setStates(states);
    }
    // Counts the runs of all meetings together since the start or the last clearSeparationRuns().
    Q_INVOKABLE int separationRuns() const { return separationRuns_; }
    Q_INVOKABLE void clearSeparationRuns() { separationRuns_ = 0; }
    // Stores or removes the own AI key, as the settings do.
    Q_INVOKABLE void setKey(bool on) {
        if (on)
            settings_->keys().set(QStringLiteral("sk-test"), QStringLiteral("openrouter"), false);
        else
            settings_->keys().remove(QStringLiteral("openrouter"));
        // Open views learn of the stored or removed key through this call; it is needed in both
        // branches.
        settings_->keysEdited();
    }
    // Stores or removes an own key of the separation's provider (Soniox).
    Q_INVOKABLE void setBatchKey(bool on) {
        // This key is stored under its own provider name, so it can be switched without touching
        // the AI key that summaries need.
        if (on)
            settings_->keys().set(QStringLiteral("soniox-test"), QStringLiteral("soniox"), false);
        else
            settings_->keys().remove(QStringLiteral("soniox"));
        settings_->keysEdited();
    }
    // Asks the runner itself, not the parked replies, so it shows what the views see.
    Q_INVOKABLE bool summaryRunning(int n) const { return summaries_->isRunning(fixtures::id(n)); }
    // Answers the meeting's running summary as a model that returned nothing.
    Q_INVOKABLE void failSummary(int n) {
        // The reply is taken out of the hash, so it is answered once. If no summary was started,
        // or it was already failed, take() gives an empty reply and the call does nothing.
        const auto reply = pending_.take(fixtures::id(n));
        if (reply) reply(intelligence::AIFailure(intelligence::SummaryError::emptyAnswer()));
    }
    Q_INVOKABLE void speakersChanged(int n) { summaries_->speakersChanged(fixtures::id(n)); }
    // The meeting is dereferenced without a check, so the number must be that of a stored meeting.
    Q_INVOKABLE bool confirmed(int n) const {
        return database_->meeting(fixtures::id(n))->speakersConfirmedAt.has_value();
    }
    // Counts the speakers marked unknown, not the open ones. Meeting #1 starts with 1 (#41); once
    // confirming has marked #42 and #43 as well, it is 3.
    Q_INVOKABLE int unknownSpeakers(int n) const {
        int count = 0;
        for (const auto& s : database_->speakers(fixtures::id(n)))
            count += s.speaker.isUnknown ? 1 : 0;
        return count;
    }

private:
    // Keeps the settings away from real services: there is no transcriber for any provider and no
    // client for a signed-in account.
    class Clients : public app::PostMeetingClients {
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
        // A client is returned for any key, so a run can get as far as the summary service above,
        // which parks it.
        std::optional<intelligence::OpenRouterClient> openRouter(const QString& key) override {
            return intelligence::OpenRouterClient(key, nullptr);
        }
        std::optional<intelligence::OpenRouterClient> openRouterZenth(const QUrl&, const QString&) override {
            return std::nullopt;
        }
        void fetchZenthModels(const QUrl&, const QString&,
                              std::function<void(std::optional<QByteArray>)> done) override {
            // Called at once with no value, so the caller gets an answer and doesn't wait for a
            // list of models.
            done(std::nullopt);
        }
    };

    // Members are destroyed in reverse order of declaration. Separation and summaries therefore go
    // before the settings, the mirror and the database they refer to. Keep this order when adding
    // a member.
    std::shared_ptr<storage::AppDatabase> database_;
    std::unique_ptr<app::MirrorWriter> mirror_;
    std::unique_ptr<app::Trash> trash_;
    std::shared_ptr<QSettings> defaults_;
    std::shared_ptr<QSettings> shared_;
    // Declared before keychain_, whose initializer uses it.
    std::shared_ptr<testsupport::ScriptedSecretBackend> secrets_ =
        std::make_shared<testsupport::ScriptedSecretBackend>();
    std::shared_ptr<storage::Keychain> keychain_ = std::make_shared<storage::Keychain>(secrets_);
    std::unique_ptr<keltoui::ZenthState> zenth_;
    std::unique_ptr<app::TranscriptionSettings> settings_;
    std::unique_ptr<app::Summaries> summaries_;
    std::unique_ptr<app::SpeakerSeparation> separation_;
    // Holds the unanswered replies, at most one for each meeting.
    QHash<QUuid, intelligence::AIReply<app::Summaries::Answer>> pending_;
    QHash<QUuid, app::SeparationState> separations_;
    int separationRuns_ = 0;
};
