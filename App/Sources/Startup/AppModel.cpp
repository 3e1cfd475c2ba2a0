#include "App/Sources/Startup/AppModel.h"

#include "Sql/Connection.h"
#include "Sql/DatabasePool.h"
#include "Storage/Database/OrderlyClose.h"
#include "Support/TextBounds.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcAppModel, "veskara.app")

namespace app {

namespace {

// Whether the library file itself fails SQLite's check, read on a connection of its own: a report
// of damage met while the disk failed a read (a short read is handed on as a damaged page) is not
// damage of the file.
bool fileIsDamaged(const QString& path) {
    sql::ConnectionOptions options;
    options.readOnly = true;
    options.prepare = storage::AppDatabase::configuration().prepare;
    try {
        std::unique_ptr<sql::Connection> c = sql::Connection::open(path, options);
        return c->fetchColumn<QString>(QStringLiteral("PRAGMA quick_check")) != QList<QString>{QStringLiteral("ok")};
    } catch (const sql::DatabaseError& error) {
        return error.kind() == sql::DatabaseError::Kind::sqlite &&
               (error.primaryResultCode() == SQLITE_CORRUPT || error.primaryResultCode() == SQLITE_NOTADB);
    } catch (const std::exception&) {
        return false;
    }
}

QString fullText() {
    return QCoreApplication::translate("AppModel", "Der Speicher ist voll: veskara kann die Bibliothek nicht öffnen "
                                              "und nichts in sie schreiben. Bitte Platz freigeben, dann erneut "
                                              "versuchen.");
}

QString inputOutputText() {
    return QCoreApplication::translate(
        "AppModel", "Die Bibliothek ließ sich nicht lesen oder schreiben (Ein-/Ausgabefehler des Laufwerks). Die Datei "
               "ist deshalb nicht beschädigt: bitte das Laufwerk prüfen, dann erneut versuchen.");
}

} // namespace

bool AppModel::spaceIsLow(const QString& path) {
    // The nearest folder that exists: the library file, or its folder, may not yet.
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot()) folder = QFileInfo(folder).absolutePath();
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return false;
    // A small disk (a stick, a tmpfs) counts as full below a twentieth of its size.
    const quint64 size = quint64(info.f_blocks) * quint64(info.f_frsize);
    return quint64(info.f_bavail) * quint64(info.f_frsize) < std::min(lowSpaceBytes, size / 20);
}

AppModel::Failure AppModel::failureOf(const support::Error& error, const QString& path) {
    if (const auto* file = dynamic_cast<const storage::FileError*>(&error))
        if (file->errorNumber() == ENOSPC || file->errorNumber() == EDQUOT) return Failure::full;
    const auto* database = dynamic_cast<const sql::DatabaseError*>(&error);
    if (!database || database->kind() != sql::DatabaseError::Kind::sqlite) return Failure::other;
    switch (database->primaryResultCode()) {
    case SQLITE_FULL:
        return Failure::full;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // SQLite tells a full disk as an error of the write that met it (growing the log's index).
        if (spaceIsLow(path)) return Failure::full;
        return database->primaryResultCode() == SQLITE_IOERR ? Failure::inputOutput : Failure::other;
    default:
        return Failure::other;
    }
}

QString AppModel::failureText(Failure failure, const support::Error& error) {
    switch (failure) {
    case Failure::full:
        return fullText();
    case Failure::inputOutput:
        return inputOutputText();
    case Failure::other:
        break;
    }
    return error.description();
}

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
        failure_ = failureOf(error, path);
        fail(failureText(failure_, error));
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
    pool->onDamaged([this, file = pool->path()](const sql::DatabaseError& error) {
        const QString detail = QString::fromUtf8(error.what());
        QMetaObject::invokeMethod(
            this,
            [this, detail, file] {
                if (std::exchange(damaged_, true)) return;
                qCWarning(lcAppModel, "library reported damaged, nothing more is written to it: %s",
                          detail.toUtf8().constData());
                // The check after the start says why it refused the library (damaged or newer).
                if (const std::optional<storage::LibraryRefused> refusal = database_->refusal()) {
                    fail(refusal->description());
                    return;
                }
                // The file is read whole on a thread of its own; the page follows its answer.
                QPointer<AppModel> self(this);
                std::thread([self, detail, file] {
                    const bool damaged = fileIsDamaged(file);
                    const bool full = !damaged && spaceIsLow(file);
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, detail, damaged, full] {
                        if (!self) return;
                        if (damaged) {
                            self->fail(storage::LibraryRefused(storage::LibraryRefused::Reason::damaged, detail)
                                           .description());
                            return;
                        }
                        qCWarning(lcAppModel, "the library file passes its check: the report came from the disk");
                        self->failure_ = full ? Failure::full : Failure::inputOutput;
                        self->fail(full ? fullText() : inputOutputText());
                    });
                }).detach();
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
    const QString trimmed = support::oneLine(name).trimmed();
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
    // A start on a disk still full would meet the same failure.
    if (failure_ == Failure::full && spaceIsLow(path_))
        return set(State::failed, step_, {},
                   QCoreApplication::translate("AppModel", "Der Speicher ist noch immer voll. Bitte Platz freigeben, "
                                                      "dann erneut versuchen."));
    if (relaunch) relaunch();
}

void AppModel::quit() {
    if (quitApplication) quitApplication();
}

} // namespace app
