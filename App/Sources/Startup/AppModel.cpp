#include "App/Sources/Startup/AppModel.h"

#include "Sql/DatabasePool.h"
#include "Storage/Database/OrderlyClose.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcAppModel, "veskara.app")

namespace app {

AppModel::AppModel(const QString& path, support::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), path_(path) {
    try {
        // After a crash the window and the recorder come first: the whole-file check runs behind
        // them, with every write held until it has passed.
        database_ = storage::AppDatabase::openCheckingAfter(path);
    } catch (const support::Error& error) {
        qCWarning(lcAppModel, "library cannot be opened, working in memory: %s", error.what());
        usesFallback_ = true;
        database_ = storage::AppDatabase::inMemory();
        fail(error.description());
        return;
    }
    opened_ = true;
    watchForDamage();
    derive();
}

AppModel::AppModel(std::shared_ptr<storage::AppDatabase> database, const QString& path, support::Clock& clock,
                   QObject* parent)
    : QObject(parent), clock_(clock), path_(path), database_(std::move(database)) {
    watchForDamage();
    derive();
}

AppModel::~AppModel() {
    if (auto* pool = dynamic_cast<sql::DatabasePool*>(&database_->writer())) pool->onDamaged({});
    // Last of the application's objects: what reads the library in the background still may.
    if (opened_) storage::closeInOrder(*database_, closeLimit);
}

void AppModel::watchForDamage() {
    auto* pool = dynamic_cast<sql::DatabasePool*>(&database_->writer());
    if (!pool) return;
    // Told on any thread; the pool's lock keeps this object alive until the call is queued.
    pool->onDamaged([this](const sql::DatabaseError& error) {
        const QString detail = QString::fromUtf8(error.what());
        QMetaObject::invokeMethod(
            this,
            [this, detail] {
                if (std::exchange(damaged_, true)) return;
                qCWarning(lcAppModel, "library reported damaged, nothing more is written to it: %s",
                          detail.toUtf8().constData());
                // The check after the start says why it refused the library (damaged or newer).
                const std::optional<storage::LibraryRefused> refusal = database_->refusal();
                fail(refusal ? refusal->description()
                             : storage::LibraryRefused(storage::LibraryRefused::Reason::damaged, detail).description());
            },
            Qt::QueuedConnection);
    });
}

QString AppModel::stateName() const {
    switch (state_) {
    case State::onboarding:
        return QStringLiteral("onboarding");
    case State::ready:
        return QStringLiteral("ready");
    case State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString AppModel::onboardingStepName() const {
    return step_ == OnboardingStep::consent ? QStringLiteral("consent") : QStringLiteral("name");
}

void AppModel::derive() {
    if (damaged_) return;
    try {
        if (!database_->consentAcknowledgedAt())
            return set(State::onboarding, OnboardingStep::consent, {}, {});
        const std::optional<storage::Contact> self = database_->selfContact();
        if (!self) return set(State::onboarding, OnboardingStep::name, {}, {});
        set(State::ready, step_, self->name, {});
    } catch (const support::Error& error) {
        fail(error.description());
    }
}

void AppModel::fail(const QString& message) {
    set(State::failed, step_, {}, message);
}

void AppModel::set(State state, OnboardingStep step, const QString& name, const QString& message) {
    if (state == state_ && step == step_ && name == selfName_ && message == message_) return;
    state_ = state;
    step_ = step;
    selfName_ = name;
    message_ = message;
    emit stateChanged();
}

void AppModel::acknowledgeConsent() {
    if (usesFallback_) return;
    try {
        database_->acknowledgeConsent(clock_.now());
    } catch (const support::Error& error) {
        return fail(error.description());
    }
    derive();
}

void AppModel::saveSelfName(const QString& name) {
    if (usesFallback_) return;
    try {
        database_->saveSelfContact(name, clock_);
    } catch (const support::Error& error) {
        return fail(error.description());
    }
    derive();
}

bool AppModel::renameSelf(const QString& name) {
    const QString trimmed = support::trimmedBlanks(name);
    if (trimmed.isEmpty() || usesFallback_) return true;
    try {
        std::optional<storage::Contact> self = database_->selfContact();
        if (!self || self->name == trimmed) return true;
        self->name = trimmed;
        database_->save(*self);
    } catch (const support::Error&) {
        return false;
    }
    derive();
    return true;
}

void AppModel::retry() {
    if (state_ != State::failed) return;
    if (!usesFallback_ && !damaged_) return derive();
    if (relaunch) relaunch();
}

void AppModel::quit() {
    if (quitApplication) quitApplication();
}

} // namespace app
