#include "App/Sources/Dictionary/DictionaryShare.h"

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Startup/AfterFirstScreen.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Library/DictionaryNotifications.h"
#include "Support/TextBounds.h"

#include <QGuiApplication>
#include <QPointer>
#include <QLoggingCategory>
#include <QThreadPool>

namespace app {

namespace {
Q_LOGGING_CATEGORY(lcShare, "veskara.dictionary")
const QString fillerKey = QStringLiteral("fillerWords");
// The mirror files of meetings changed by a pulled term, after a short quiet time.
constexpr std::chrono::milliseconds pulledMirrorDelay{2000};

QSet<QString> normalised(const QStringList& words) {
    QSet<QString> set;
    for (const QString& word : words) {
        const QString normal = word.trimmed().toLower();
        if (!normal.isEmpty()) set.insert(normal);
    }
    return set;
}
} // namespace

FillerWords& FillerWords::instance() {
    static FillerWords* words = new FillerWords;
    return *words;
}

QStringList FillerWords::stored(QSettings& defaults) { return defaults.value(fillerKey).toStringList(); }

void FillerWords::apply(const QStringList& entered, std::shared_ptr<storage::AppDatabase> database,
                        QSettings& defaults, bool own) {
    // A filler word is a word of a line, whether typed here or pulled from another device.
    QStringList words;
    for (const QString& word : entered)
        if (const QString line = support::oneLine(word).trimmed(); !line.isEmpty() && !words.contains(line))
            words.append(line);
    const QSet<QString> before = normalised(stored(defaults)), after = normalised(words);
    const QSet<QString> removed = QSet<QString>(before).subtract(after);
    const QSet<QString> added = QSet<QString>(after).subtract(before);
    defaults.setValue(fillerKey, words);
    storage::FillerFilter::setCustomWords(words);
    // A word from outside strips itself from every stored segment: what it took is kept.
    const std::optional<QString> cause =
        own || added.isEmpty() ? std::nullopt
                               : std::optional(storage::AppDatabase::fillerCause(QStringList(added.cbegin(), added.cend())));
    // One pass after the other, in the order of the changes: a take-back must not overtake the
    // re-filter it takes back.
    static QThreadPool* const passes = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    passes->start([database = std::move(database), removed, cause] {
        try {
            if (!removed.isEmpty())
                for (const QString& kept : database->correctionCauses()) {
                    if (!kept.startsWith(u"filler:")) continue;
                    const QStringList took = kept.mid(7).split(u'\n');
                    if (std::any_of(took.cbegin(), took.cend(), [&](const QString& w) { return removed.contains(w); }))
                        database->revertCorrections(kept);
                }
            database->refilterTranscripts(cause);
        } catch (const std::exception&) {
            qCWarning(lcShare, "transcripts not re-filtered");
        }
    });
    emit instance().changed(own);
}

std::unique_ptr<DictionaryShare> DictionaryShare::open(std::shared_ptr<storage::AppDatabase> database,
                                                       std::shared_ptr<QSettings> defaults, const QString& path,
                                                       const support::Clock& clock) {
    std::unique_ptr<storage::SharedDictionary> shared;
    try {
        shared = storage::SharedDictionary::open(path);
    } catch (const storage::SharedDictionaryError& refusal) {
        // The file is not the user's own plain database: the user is told where the dictionary's
        // problems show.
        qCWarning(lcShare, "shared dictionary refused, working without sharing");
        storage::DictionaryNotifications::instance().reportOutside(refusal.description());
        return nullptr;
    } catch (const std::exception&) {
        qCWarning(lcShare, "shared dictionary cannot be opened, working without sharing");
        return nullptr;
    }
    return std::unique_ptr<DictionaryShare>(
        new DictionaryShare(std::move(database), std::move(defaults), std::move(shared), clock));
}

DictionaryShare::DictionaryShare(std::shared_ptr<storage::AppDatabase> database, std::shared_ptr<QSettings> defaults,
                                 std::unique_ptr<storage::SharedDictionary> shared, const support::Clock& clock)
    : database_(std::move(database)), defaults_(std::move(defaults)), shared_(std::move(shared)) {
    storage::DictionarySync::Local local;
    local.terms = [db = database_] { return db->dictionary(); };
    // A pulled term keeps what it replaced (see AppDatabase::revertCorrections) and has the mirror
    // files of the meetings it changed rewritten.
    local.save = [db = database_, guard = QPointer<DictionaryShare>(this), &clock](const storage::DictionaryTerm& term) {
        const QSet<QUuid> changed = db->save(term, clock, storage::AppDatabase::FormerTexts::kept);
        if (changed.isEmpty()) return;
        QObject* const events = QCoreApplication::instance();
        const auto schedule = [guard, changed] {
            if (guard) guard->scheduleMirrors(changed);
        };
        if (events) QMetaObject::invokeMethod(events, schedule, Qt::QueuedConnection);
    };
    local.remove = [db = database_](const QUuid& id) { db->deleteTerm(id); };
    local.fillers = [defaults = defaults_] { return FillerWords::stored(*defaults); };
    local.setFillers = [db = database_, defaults = defaults_](const QStringList& words) {
        FillerWords::apply(words, db, *defaults, false);
    };
    // A pulled term with wrong spellings corrects the whole library: never on this thread. The
    // saves announce themselves from the worker, queued to this thread, so `done`, queued after
    // them, comes after their reports. The share may be gone by then; the guard is read on this
    // thread only.
    local.runWrites = [this](std::function<void()> writes, std::function<void()> done) {
        QObject* const events = QCoreApplication::instance();
        if (!events) {
            writes();
            done();
            return;
        }
        QThreadPool::globalInstance()->start(
            [events, guard = QPointer<DictionaryShare>(this), writes = std::move(writes), done = std::move(done)] {
                writes();
                QMetaObject::invokeMethod(events, [guard, done] {
                    if (guard) done();
                }, Qt::QueuedConnection);
            });
    };
    sync_ = std::make_unique<storage::DictionarySync>(*shared_, std::move(local), clock);
    connect(sync_.get(), &storage::DictionarySync::refused, this,
            [](const QString& problem) { storage::DictionaryNotifications::instance().reportOutside(problem); });

    // Library writes are announced on the writing thread; the sync runs on this one.
    auto& notifications = storage::DictionaryNotifications::instance();
    connect(&notifications, &storage::DictionaryNotifications::termSaved, this,
            [this](const storage::DictionaryTerm& term) { sync_->saved(term); });
    connect(&notifications, &storage::DictionaryNotifications::termDeleted, this,
            [this](const QUuid& id) { sync_->deleted(id); });
    connect(&FillerWords::instance(), &FillerWords::changed, this, [this](bool own) {
        if (own) sync_->fillersChanged(FillerWords::stored(*defaults_));
    });
    // Only a GUI application has an active state; the tests' core application has none.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) sync_->pull();
        });
    sync_->start();

    // Read on a worker thread, and only once the window shows its first rows: the whole list grows
    // with the library, and the structure counts the meetings of every tag; the window reads its
    // own structure on that worker, and these reads would hold up its start.
    AfterFirstScreen::run(this, [this] {
        structureObservation_ = database_->observeLibraryStructure(
            [this](const storage::LibraryStructure& structure) {
                try {
                    shared_->setScopes(scopes(structure));
                } catch (const std::exception&) {
                    qCWarning(lcShare, "scopes not published");
                }
            },
            sql::Scheduler::background(this));
        meetingObservation_ = database_->observeMeetingList(
            sql::Scheduler::background(this), [this](const QList<storage::MeetingListItem>& items) { publish(items); });
    });
}

DictionaryShare::~DictionaryShare() = default;

void DictionaryShare::setMirror(MirrorWriter* mirror) { mirror_ = mirror; }

void DictionaryShare::scheduleMirrors(const QSet<QUuid>& meetings) {
    if (!mirror_) return;
    for (const QUuid& meeting : meetings) mirror_->schedule(meeting, pulledMirrorDelay);
}

QList<storage::SharedDictionary::Scope> DictionaryShare::scopes(const storage::LibraryStructure& structure) {
    using Scope = storage::SharedDictionary::Scope;
    QList<Scope> result;
    for (const auto& node : structure.areas) {
        result.append(Scope{node.area.id, Scope::Kind::area, node.area.name, std::nullopt});
        for (const auto& project : node.projects)
            result.append(Scope{project.project.id, Scope::Kind::project, project.project.name, node.area.id});
    }
    return result;
}

storage::SharedDictionary::ActiveMeeting DictionaryShare::activeMeeting(const storage::Meeting& meeting,
                                                                       const QList<QUuid>& chain) {
    storage::SharedDictionary::ActiveMeeting active;
    if (chain.size() == 2) active.projectId = chain.first();
    if (!chain.isEmpty()) active.areaId = chain.last();
    active.startedAt = meeting.startedAt;
    active.endedAt = meeting.endedAt;
    // A meeting that stopped without an end counts as ended at its start.
    if (!active.endedAt && meeting.status != storage::Meeting::Status::recording) active.endedAt = meeting.startedAt;
    return active;
}

void DictionaryShare::publish(const QList<storage::MeetingListItem>& items) {
    if (items.isEmpty()) return;
    const storage::Meeting* latest = &items.first().meeting.get();
    for (const auto& item : items)
        if (item.meeting->startedAt > latest->startedAt) latest = &item.meeting.get();
    QList<QUuid> chain;
    try {
        chain = database_->dictionaryChain(latest->id);
    } catch (const std::exception&) {
        return;
    }
    const auto active = activeMeeting(*latest, chain);
    std::optional<storage::SharedDictionary::ActiveMeeting> stored;
    try {
        stored = shared_->activeMeeting();
    } catch (const std::exception&) {
    }
    if (stored == active) return;
    try {
        shared_->setActiveMeeting(active);
    } catch (const std::exception&) {
        qCWarning(lcShare, "active meeting not published");
    }
}

} // namespace app
