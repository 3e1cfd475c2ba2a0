#include "KeltoUI/Sync/SyncController.h"

#include "ZenthAccess/DeviceIdentity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>

namespace keltoui {

using syncing::SyncProblem;

namespace {

constexpr auto passDelay = std::chrono::seconds(3);
constexpr auto period = std::chrono::seconds(300);
constexpr auto pollDelay = std::chrono::seconds(5);
// An owed rotation is tried again after 5 s, then twice as long each time, at most 300 s apart.
constexpr int owedFirstDelay = 5;
constexpr int pollAttempts = 360;
const QString enabledKey = QStringLiteral("sync.enabled");

} // namespace

SyncController::Content SyncController::Content::veskara() {
    return Content{tr("Meetings, Personen, Aufgaben und Vorlagen gleichen sich zwischen deinen Geräten ab. "
                      "Verschlüsselt, bevor sie dieses Gerät verlassen. Auch wir können sie nicht lesen."),
                   std::nullopt};
}

QString SyncController::parkedFile(const QString& scope) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return data + QStringLiteral("/kelto/sync-waiting.") + scope + QStringLiteral(".json");
}

SyncController::SyncController(SyncAccount* account, Stores stores, std::function<bool()> recordingActive,
                               Parts parts, QObject* parent)
    : QObject(parent), account_(account), recordingActive_(std::move(recordingActive)),
      content_(std::move(parts.content)), defaults_(std::move(parts.defaults)),
      ownDefaults_(std::move(parts.ownDefaults)), clock_(parts.clock ? *parts.clock : support::Clock::system()),
      deviceName_(std::move(parts.deviceName)), libraryAvailable_(parts.libraryAvailable) {
    if (content_.optional && ownDefaults_)
        optionalOn_ = ownDefaults_->value(content_.optional->defaultsKey, false).toBool();
    client_ = std::make_shared<syncing::SyncClient>(
        [this] {
            std::lock_guard guard(credentialLock_);
            return credential_;
        },
        std::move(parts.identity), std::move(parts.secrets), std::move(parts.base), std::move(parts.send),
        QUuid::createUuid().toString(QUuid::WithoutBraces).left(6), std::move(parts.scope), clock_,
        std::move(parts.library), std::move(parts.syncClock));
    auto client = client_;
    support::Clock* clock = &clock_;
    const Stamp stamp = [client, clock] { return client->clock().tick(clock->now().toMSecsSinceEpoch()); };
    if (parts.parkedFile && !parts.parkedFile->isEmpty()) {
        // The parked records are library content: a folder only the user reads.
        const QString folder = QFileInfo(*parts.parkedFile).absolutePath();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const Space space = [client] {
        try {
            return client->spaceMark();
        } catch (const SyncProblem&) {
            return std::optional<QString>();
        }
    };
    QString sequences = parts.sequenceFolder.value_or(QString());
    if (sequences.isEmpty() && parts.parkedFile && !parts.parkedFile->isEmpty())
        sequences = QFileInfo(*parts.parkedFile).absolutePath();
    client_->setSequenceFolder(sequences);
    // What was taken per record stays known across launches, beside the sequence map.
    client_->setFreshnessFolder(sequences);
    engine_ = std::make_unique<syncing::SyncEngine>(
        client_, stores ? stores(stamp, space) : std::vector<std::shared_ptr<syncing::SyncStore>>{}, parts.parkedFile);
    worker_.setMaxThreadCount(1);
    marks_.setMaxThreadCount(1);
    followCredential();
    if (account_) connect(account_, &SyncAccount::changed, this, &SyncController::accountChanged);
}

SyncController::~SyncController() {
    worker_.clear();
    // A request under way waits for the transport on this thread. Without an event loop any
    // more (the process ends) it may never come back: the engine is then left to the process.
    QDeadlineTimer deadline(30000);
    while (!worker_.waitForDone(20)) {
        if (deadline.hasExpired() || !QCoreApplication::instance()) {
            (void)engine_.release();
            return;
        }
        QCoreApplication::processEvents();
    }
}

void SyncController::followCredential() {
    std::lock_guard guard(credentialLock_);
    credential_ = account_ ? account_->credential() : std::nullopt;
}

bool SyncController::signedIn() const {
    std::lock_guard guard(credentialLock_);
    return credential_ && !credential_->isEmpty();
}

QString SyncController::signedOutText() {
    return tr("Melde dich an, damit der Abgleich weiterläuft.");
}

void SyncController::accountChanged() {
    followCredential();
    if (!isEnabled() || !account_ || account_->loading() || busy_) return;
    const std::optional<QString> lid = account_->licenseId();
    if (!signedIn()) {
        // Signed out: nothing can be asked of the service, and no approval can arrive for an
        // account that is not there. Sync rests until an account is back.
        if (waitingForAccount_) return;
        stopTasks();
        waitingForAccount_ = true;
        setPhase(Phase::off);
        setProblem(signedOutText());
        return;
    }
    // Signed in again, or as another account: its own state decides where sync stands.
    if (waitingForAccount_ || lid != startedFor_) {
        stopTasks();
        waitingForAccount_ = false;
        if (problem_ == signedOutText()) setProblem({});
        start();
    }
}

void SyncController::stopTasks() {
    owedRetry_.reset();
    timer_.reset();
    waitTask_.reset();
    pollLoop_.reset();
    debounce_.reset();
}

void SyncController::run(std::function<void()> work, std::function<void()> done, Failed failed) {
    QPointer<SyncController> self(this);
    worker_.start([self, client = client_, work = std::move(work), done = std::move(done), failed = std::move(failed)] {
        std::optional<SyncProblem> problem;
        try {
            work();
        } catch (const SyncProblem& p) {
            problem = p;
        } catch (const std::exception&) {
            problem = SyncProblem::unreachable();
        }
        // Whatever failed, a removal or renewal still owed is tried again by itself.
        bool owed = false;
        if (problem && problem->kind() != SyncProblem::Kind::forked) {
            try {
                owed = client->owesRotation();
            } catch (const SyncProblem&) {
            }
        }
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, done, failed, problem, owed] {
                if (problem) {
                    self->owed_ = owed;
                    // Waiting for another device's key is tried again like an owed rotation.
                    if (owed || problem->kind() == SyncProblem::Kind::awaitingKeys) self->retryOwed();
                    if (failed) failed(*problem);
                } else if (done) {
                    done();
                }
            },
            Qt::QueuedConnection);
    });
}

bool SyncController::isEnabled() const {
    return defaults_ && defaults_->value(enabledKey, false).toBool();
}

std::shared_ptr<syncing::SyncClient> SyncController::files() const {
    return isEnabled() && libraryAvailable_ ? client_ : nullptr;
}

QString SyncController::lastSyncedText() const {
    if (!lastSynced_.isValid()) return {};
    const qint64 seconds = lastSynced_.secsTo(clock_.now());
    QString when;
    if (seconds < 60)
        when = tr("gerade eben");
    else if (seconds < 3600)
        when = seconds < 120 ? tr("vor 1 Minute") : tr("vor %1 Minuten").arg(seconds / 60);
    else if (seconds < 86400)
        when = seconds < 7200 ? tr("vor 1 Stunde") : tr("vor %1 Stunden").arg(seconds / 3600);
    else
        when = seconds < 172800 ? tr("vor 1 Tag") : tr("vor %1 Tagen").arg(seconds / 86400);
    return tr("Zuletzt abgeglichen: ") + when;
}

QString SyncController::text(const SyncProblem& problem) {
    switch (problem.kind()) {
    case SyncProblem::Kind::server:
        return tr("Der Server hat den Abgleich abgelehnt (%1 %2). Er versucht es gleich noch einmal.")
            .arg(problem.status())
            .arg(problem.error());
    case SyncProblem::Kind::offline:
        return tr("Kein Internet. Der Abgleich läuft weiter, sobald du online bist.");
    case SyncProblem::Kind::unreachable:
        return tr("Der Server ist gerade nicht erreichbar. Der Abgleich versucht es gleich noch einmal.");
    case SyncProblem::Kind::pending:
        return tr("Dieses Gerät wurde entfernt. Verbinde es neu, um weiter abzugleichen.");
    case SyncProblem::Kind::noKeys:
        return tr("Der Abgleich hat gerade nicht geklappt. Er versucht es gleich noch einmal.");
    case SyncProblem::Kind::badCode:
        return tr("Der Notfall-Code stimmt nicht.");
    case SyncProblem::Kind::slowDown:
        return tr("Zu viele Versuche. Bitte in einer Stunde noch einmal.");
    case SyncProblem::Kind::secretStore:
        return tr("Ohne erreichbaren Schlüsselbund (Secret Service) bleibt der Abgleich aus. Entsperre den "
                  "Schlüsselbund und schalte Sync wieder ein.");
    case SyncProblem::Kind::signedOut:
        return signedOutText();
    case SyncProblem::Kind::badAnswer:
        return tr("Der Server hat eine Antwort geschickt, die sich nicht lesen ließ. Der Abgleich versucht es "
                  "gleich noch einmal.");
    case SyncProblem::Kind::awaitingKeys:
        return awaitingText();
    case SyncProblem::Kind::removedDevice:
        return tr("Dieses Gerät wurde entfernt; es kann nur mit einem neuen Beitritt zurück.");
    case SyncProblem::Kind::forked:
        return tr("Deine Geräte sind sich nicht einig, wer zum Abgleich gehört: Ein entferntes Gerät hat wohl "
                  "eigene Schlüssel verteilt. Dieses Gerät gleicht darum nichts mehr ab. Schalte Sync hier aus "
                  "und wieder ein und erlaube es dann auf einem deiner anderen Geräte mit dem Code, den es zeigt.");
    }
    return {};
}

QString SyncController::owedText() {
    return tr("Die neuen Schlüssel sind noch nicht beim Server. Bis dahin sendet dieses Gerät nichts, damit ein "
              "entferntes Gerät oder ein alter Notfall-Code nichts Neues von ihm öffnet. Was deine anderen Geräte "
              "bis dahin senden, kann das entfernte Gerät noch öffnen. Der Abgleich versucht es gleich noch einmal.");
}

QString SyncController::awaitingText() {
    return tr("Dieses Gerät wartet auf die neuen Schlüssel eines anderen Geräts und sendet bis dahin nichts.");
}

QString SyncController::approvalWaitsText() {
    return tr("Dieses Gerät wartet noch auf die neuen Schlüssel eines anderen Geräts und kann bis dahin kein "
              "Gerät erlauben. Erlaube das neue Gerät auf einem anderen deiner Geräte oder versuche es später "
              "noch einmal.");
}

QString SyncController::renewalFailedText() {
    return tr("Der neue Notfall-Code ließ sich nicht einrichten. Der alte öffnet schon nichts Neues mehr. "
              "Erneuere den Code noch einmal, sobald der Abgleich wieder läuft.");
}

void SyncController::retryOwed() {
    const int seconds = std::min(300, owedFirstDelay << std::min(owedAttempts_, 6));
    ++owedAttempts_;
    owedRetry_ = clock_.schedule(std::chrono::seconds(seconds), this, [this] { syncNow(); });
}

void SyncController::show(const SyncProblem& problem) {
    if (owed_) {
        setProblem(owedText());
        return;
    }
    if (problem.kind() == SyncProblem::Kind::pending) {
        if (phase_ != Phase::on) return;
        setPhase(Phase::removed);
    }
    if (problem.kind() == SyncProblem::Kind::secretStore) {
        // Never sync on keys that could not be read: they would be replaced.
        timer_.reset();
        waitTask_.reset();
        setPhase(Phase::off);
    }
    setProblem(text(problem));
}

void SyncController::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit phaseChanged();
    updateOwnCode();
}

void SyncController::setProblem(const QString& text) {
    if (text == problem_) return;
    problem_ = text;
    emit problemChanged();
}

void SyncController::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    emit busyChanged();
}

void SyncController::setCodeToSave(const QString& code) {
    if (code == codeToSave_) return;
    codeToSave_ = code;
    emit codeToSaveChanged();
}

void SyncController::updateOwnCode() {
    if (phase_ != Phase::waitingForApproval) return;
    auto code = std::make_shared<QString>();
    auto client = client_;
    run([client, code] { *code = client->ownCode(); },
        [this, code] {
            if (*code == ownCode_) return;
            ownCode_ = *code;
            emit ownCodeChanged();
        });
}

void SyncController::start() {
    if (!isEnabled()) return;
    if (!libraryAvailable_) {
        setProblem(tr("Die Bibliothek ließ sich nicht öffnen. Der Abgleich bleibt aus, bis sie wieder da ist."));
        return;
    }
    if (account_ && account_->loading()) {
        if (waitingForLoad_) return;
        waitingForLoad_ = true;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(account_, &SyncAccount::changed, this, [this, connection] {
            if (account_->loading()) return;
            disconnect(*connection);
            waitingForLoad_ = false;
            start();
        });
        return;
    }
    if (!signedIn()) {
        waitingForAccount_ = true;
        setProblem(signedOutText());
        return;
    }
    startedFor_ = account_ ? account_->licenseId() : std::nullopt;
    auto ready = std::make_shared<bool>(false);
    auto client = client_;
    run([client, ready] { *ready = client->isReady(); },
        [this, ready] {
            if (*ready) {
                setPhase(Phase::on);
                refreshDevices();
                syncNow();
                startTimer();
            } else {
                setPhase(Phase::waitingForApproval);
                waitForApproval();
                startTimer();
            }
        },
        [this](const SyncProblem& problem) { show(problem); });
}

void SyncController::refreshDevices() {
    auto list = std::make_shared<QList<syncing::SyncDevice>>();
    auto self = std::make_shared<std::optional<QString>>();
    auto client = client_;
    run([client, list, self] {
            *list = client->devices();
            *self = client->deviceId();
        },
        [this, list, self] {
            QList<syncing::SyncDevice> active, pending, others;
            for (const syncing::SyncDevice& device : *list) {
                if (device.state == QLatin1String("active")) active.append(device);
                if (device.state == QLatin1String("active") && device.id != *self) others.append(device);
                if (device.state == QLatin1String("pending")) pending.append(device);
            }
            devices_ = active;
            members_.set(others);
            requests_.set(pending);
        });
}

void SyncController::syncNow() {
    if (phase_ != Phase::on) return;
    if (recordingActive_ && recordingActive_()) return;
    if (const auto lid = account_ ? account_->licenseId() : std::nullopt) {
        const QString key = QStringLiteral("sync.prepared.") + *lid;
        if (defaults_ && !defaults_->value(key, false).toBool()) {
            if (beforeFirstSync) beforeFirstSync(*lid);
            defaults_->setValue(key, true);
            defaults_->sync();
        }
    }
    auto report = std::make_shared<syncing::SyncEngine::Report>();
    auto rejected = std::make_shared<QStringList>();
    syncing::SyncEngine* engine = engine_.get();
    auto client = client_;
    run([engine, client, report, rejected] {
            // The pass pulls before it seals; an owed rotation then, also when nothing was to be
            // pushed: the others need the new key. All of it inside one pass's bound.
            syncing::SyncClient::PassScope pass(*client);
            *report = engine->syncNow();
            client->settle();
            *rejected = client->takeRejected();
            // A newer epoch seen and its key not here: nothing was sealed, and the section says so.
            if (client->awaitedEpoch()) throw SyncProblem::awaitingKeys();
        },
        [this, report, rejected] {
            owed_ = false;
            owedAttempts_ = 0;
            owedRetry_.reset();
            lastSynced_ = clock_.now();
            emit lastSyncedChanged();
            if (report->received > 0 && onReceived) onReceived();
            if (nameOwed_) nameThisDevice();
            // A record that failed its check was not applied; the user hears of it once, by its
            // id (nothing else of it can be read), while the rest of the pass went on.
            setProblem(rejectedText(*rejected));
            if (!requests_.devices().isEmpty() || QRandomGenerator::global()->bounded(5) == 0) refreshDevices();
            emit passEnded();
        },
        [this](const SyncProblem& problem) {
            show(problem);
            emit passEnded();
        });
}

void SyncController::nameThisDevice() {
    const QString name = deviceName_ ? deviceName_() : QString();
    if (name.isEmpty()) return;
    auto client = client_;
    nameOwed_ = false;
    run([client, name] { client->setName(name); }, {}, [this](const SyncProblem&) { nameOwed_ = true; });
}

void SyncController::becameOn() {
    setPhase(Phase::on);
    refreshDevices();
    syncNow();
    startTimer();
}

void SyncController::waitForApproval() {
    waitAttempts_ = 0;
    auto attempt = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weak = attempt;
    *attempt = [this, weak] {
        waitTask_ = clock_.schedule(pollDelay, this, [this, weak] {
            auto again = weak.lock();
            auto client = client_;
            run([client] { client->loadKeys(); },
                [this] {
                    waitTask_.reset();
                    nameThisDevice();
                    becameOn();
                },
                [this, again](const SyncProblem&) {
                    if (++waitAttempts_ < pollAttempts && again && phase_ == Phase::waitingForApproval) (*again)();
                });
        });
    };
    // The poll keeps its own function alive as long as a wait is armed.
    pollLoop_ = attempt;
    (*attempt)();
}

void SyncController::startTimer() {
    timer_ = clock_.schedule(period, this, [this] {
        refreshDevices();
        syncNow();
        startTimer();
    });
}

void SyncController::changed() {
    if (phase_ != Phase::on) return;
    debounce_ = clock_.schedule(passDelay, this, [this] { syncNow(); });
}

void SyncController::turnOn() {
    if (!libraryAvailable_) {
        setProblem(tr("Die Bibliothek ließ sich nicht öffnen. Der Abgleich bleibt aus, bis sie wieder da ist."));
        return;
    }
    setBusy(true);
    setProblem({});
    setPhase(Phase::connecting);
    waitingForAccount_ = false;
    startedFor_ = account_ ? account_->licenseId() : std::nullopt;
    auto state = std::make_shared<syncing::SyncClient::JoinState>();
    auto client = client_;
    run([client, state] { *state = client->join(QString(zenthaccess::DeviceIdentity::platform)); },
        [this, state, client] {
            defaults_->setValue(enabledKey, true);
            defaults_->sync();
            if (*state == syncing::SyncClient::JoinState::pending) {
                setPhase(Phase::waitingForApproval);
                waitForApproval();
                setBusy(false);
                return;
            }
            nameThisDevice();
            auto code = std::make_shared<QString>();
            run([client, code] {
                    if (!client->hasEmergencyCode()) *code = client->newEmergencyCode();
                },
                [this, code] {
                    if (!code->isEmpty()) setCodeToSave(*code);
                    becameOn();
                    setBusy(false);
                },
                [this](const SyncProblem& problem) {
                    setPhase(Phase::off);
                    show(problem);
                    setBusy(false);
                });
        },
        [this](const SyncProblem& problem) {
            setPhase(Phase::off);
            show(problem);
            setBusy(false);
        });
}

void SyncController::turnOff() {
    timer_.reset();
    waitTask_.reset();
    pollLoop_.reset();
    owedRetry_.reset();
    owed_ = false;
    auto client = client_;
    run(
        [client] {
            try {
                if (const auto id = client->deviceId()) client->remove(*id);
            } catch (const SyncProblem&) {
                // Offline or refused: the local state goes all the same.
            }
            client->forgetLocally();
            client->forgetSequences();
        },
        [this] {
            if (defaults_) {
                defaults_->setValue(enabledKey, false);
                defaults_->sync();
            }
            setPhase(Phase::off);
            devices_.clear();
            members_.set({});
            requests_.set({});
        },
        [this](const SyncProblem&) {
            if (defaults_) defaults_->setValue(enabledKey, false);
            setPhase(Phase::off);
            devices_.clear();
            members_.set({});
            requests_.set({});
        });
}

void SyncController::joinWithCode(const QString& emergencyCode) {
    setBusy(true);
    setProblem({});
    startedFor_ = account_ ? account_->licenseId() : std::nullopt;
    auto client = client_;
    run([client, emergencyCode] { client->join(emergencyCode, QString(zenthaccess::DeviceIdentity::platform)); },
        [this] {
            waitTask_.reset();
            pollLoop_.reset();
            defaults_->setValue(enabledKey, true);
            defaults_->sync();
            nameThisDevice();
            becameOn();
            setBusy(false);
        },
        [this](const SyncProblem& problem) {
            show(problem);
            setBusy(false);
        });
}

void SyncController::renewEmergencyCode() {
    auto code = std::make_shared<QString>();
    auto client = client_;
    run([client, code] { *code = client->newEmergencyCode(); }, [this, code] { setCodeToSave(*code); },
        [this](const SyncProblem& problem) {
            if (problem.kind() == SyncProblem::Kind::forked) return show(problem);
            setProblem(renewalFailedText());
        });
}

void SyncController::codeSaved() {
    setCodeToSave({});
}

QString SyncController::rejectedText(const QStringList& rejected) {
    if (rejected.isEmpty()) return {};
    QStringList named = rejected.mid(0, 3);
    QString list = named.join(QStringLiteral(", "));
    if (rejected.size() > named.size())
        list += tr(" und %n weitere", nullptr, int(rejected.size() - named.size()));
    return rejected.size() == 1
               ? tr("Ein empfangener Eintrag ließ sich nicht prüfen und wurde nicht übernommen: %1.")
                     .arg(list)
               : tr("Empfangene Einträge ließen sich nicht prüfen und wurden nicht übernommen: %1.")
                     .arg(list);
}

void SyncController::allowWithCode(int row, const QString& code) {
    if (row < 0 || row >= requests_.devices().size()) return;
    if (!syncing::SyncCrypto::isJoinCode(code)) {
        setProblem(tr("Der Code stimmt nicht. Gib den Code ein, den das neue Gerät zeigt."));
        return;
    }
    setProblem({});
    allowDevice(requests_.devices().at(row), code);
}

void SyncController::decline(int row) {
    if (row >= 0 && row < requests_.devices().size()) declineDevice(requests_.devices().at(row));
}

void SyncController::allowDevice(const syncing::SyncDevice& device, const QString& code) {
    auto client = client_;
    run([client, device, code] { client->approve(device, code); }, [this] { refreshDevices(); },
        [this](const SyncProblem& problem) {
            if (problem.kind() == SyncProblem::Kind::awaitingKeys) return setProblem(approvalWaitsText());
            show(problem);
        });
}

void SyncController::declineDevice(const syncing::SyncDevice& device) {
    auto client = client_;
    run([client, id = device.id] { client->decline(id); }, [this] { refreshDevices(); },
        [this](const SyncProblem& problem) { show(problem); });
}

void SyncController::removeDevice(const syncing::SyncDevice& device) {
    auto client = client_;
    // On record at once, not behind a pass under way: its sealing holds from now on.
    marks_.start([client, device] {
        try {
            client->markRemoved(device.signPub, device.id);
        } catch (const SyncProblem&) {
            // The removal queued below says so.
        }
    });
    run([client, id = device.id, sign = device.signPub] { client->remove(id, sign); }, [this] { refreshDevices(); },
        [this](const SyncProblem& problem) { show(problem); });
}

void SyncController::deviceSignedOut(const QString& deviceId) {
    if (phase_ != Phase::on) return;
    auto client = client_;
    // Marked at once only when the list shows the id once and its keys under no other id; the
    // client decides the rest by the keys the id was first listed with.
    int withId = 0, withKeys = 0;
    QByteArray keys;
    for (const syncing::SyncDevice& device : devices_)
        if (!deviceId.isEmpty() && device.id == deviceId) {
            ++withId;
            keys = device.signPub;
        }
    for (const syncing::SyncDevice& device : devices_)
        withKeys += !keys.isEmpty() && device.signPub == keys;
    if (withId == 1 && withKeys == 1)
        marks_.start([client, deviceId, sign = keys] {
            try {
                client->markSignedOut(deviceId, sign);
            } catch (const SyncProblem&) {
            }
        });
    run([client, deviceId] { client->signedOut(deviceId); }, [this] { refreshDevices(); },
        [this](const SyncProblem& problem) { show(problem); });
}

void SyncController::setOptional(bool on) {
    if (!content_.optional || on == optionalOn_) return;
    optionalOn_ = on;
    if (ownDefaults_) ownDefaults_->setValue(content_.optional->defaultsKey, on);
    emit optionalOnChanged();
    if (!on) return;
    auto client = client_;
    run([client] { client->resetPull(); }, [this] { syncNow(); });
}

} // namespace keltoui
