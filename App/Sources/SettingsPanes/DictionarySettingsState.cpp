/*
 * Serves the dictionary terms as a list model, with a filter, the fields for a new term and the
 * edits on a row. The library object supplies the database and the scope names; reload() reads all
 * terms into terms_, and refilter() derives shownTerms_, which the row numbers refer to. Adding,
 * moving and reverting go through runJob(), which works on a pool thread, one job at a time, and
 * returns to the main thread to schedule mirrors, report and reload. Saves and deletions announced
 * by DictionaryNotifications also trigger a reload.
 */
#include "DictionarySettingsState.h"

#include "App/Sources/SettingsPanes/PaneText.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/DictionaryNotifications.h"
#include "Support/Error.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <chrono>
#include <QVariantMap>
#include <algorithm>

namespace app {

using panetext::german;
using panetext::trimmedBlanks;

namespace {

// An empty text means all meetings. A text that is no UUID parses to a null id and gives the same
// result.
std::optional<QUuid> scopeOf(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

// One spelling for ids throughout, so the scope id of a row compares equal, as a string, to the
// values in scopeOptions() and filterChoices(). QUuid reads this form back in scopeOf().
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

QVariantMap option(const QString& value, const QString& title) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}

// As the quick sheet: the mirrors of the changed meetings after a short quiet time.
constexpr std::chrono::milliseconds paneMirrorDelay{500};

} // namespace

DictionarySettingsState::DictionarySettingsState(QObject* parent) : QAbstractListModel(parent) {
    auto& notifications = storage::DictionaryNotifications::instance();
    connect(&notifications, &storage::DictionaryNotifications::termSaved, this, [this] { reload(); });
    connect(&notifications, &storage::DictionaryNotifications::termDeleted, this, [this] { reload(); });
    // Queued also on the same thread: the views read problem() again only after the emitter has
    // finished its own work.
    connect(&notifications, &storage::DictionaryNotifications::outsideProblemsChanged, this,
            &DictionarySettingsState::problemChanged, Qt::QueuedConnection);
}

QString DictionarySettingsState::problem() const {
    QStringList lines;
    if (!problem_.isEmpty()) lines << problem_;
    lines << storage::DictionaryNotifications::instance().outsideProblems();
    return lines.join(u'\n');
}

void DictionarySettingsState::setMirror(QObject* mirror) {
    if (mirror == mirror_) return;
    mirror_ = mirror;
    emit mirrorChanged();
}

// `job` runs on a pool thread and must not touch this object, so callers hand it copies. `done`
// runs on the main thread, and only while this object lives, so it may capture `this`. Without a
// database, or while another job runs, the result is false and neither is called.
bool DictionarySettingsState::runJob(std::function<QSet<QUuid>()> job,
                                     std::function<void(const QString& failure)> done) {
    if (!database_ || working_) return false;
    working_ = true;
    emit workingChanged();
    // canAdd() depends on working_, so the fields' signal goes out at the start and at the end of
    // a job.
    emit fieldsChanged();
    QPointer<DictionarySettingsState> self(this);
    QPointer<QObject> mirror = mirror_;
    QThreadPool::globalInstance()->start([self, mirror, job = std::move(job), done = std::move(done)] {
        QSet<QUuid> changed;
        QString failure;
        try {
            changed = job();
        } catch (...) {
            // Nothing may leave the pool's function as an exception. When the job throws,
            // `changed` stays empty and no mirror is scheduled.
            failure = support::describe(std::current_exception());
        }
        // Posted to the application object, not to this one, which may be destroyed while the job
        // runs. The guarded pointers are looked at only here, back on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, mirror, changed, failure, done] {
                // The mirrors follow the library also when the pane has gone meanwhile.
                if (auto* writer = qobject_cast<MirrorWriter*>(mirror.data()))
                    for (const QUuid& meeting : changed) writer->schedule(meeting, paneMirrorDelay);
                if (!self) return;
                self->working_ = false;
                emit self->workingChanged();
                emit self->fieldsChanged();
                // working_ is already false, so `done` sees the idle state. The reload follows it,
                // and finished() comes last, when the rows show the new content.
                done(failure);
                self->reload();
                emit self->finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

QObject* DictionarySettingsState::libraryObject() const {
    return library_;
}

// An object of another type counts as none: the database is dropped and the reload empties the
// list.
void DictionarySettingsState::setLibraryObject(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    disconnect(structureConnection_);
    library_ = model;
    database_ = model ? model->database() : nullptr;
    if (model)
        structureConnection_ = connect(model, &LibraryModel::structureChanged, this, [this] {
            // The terms are unchanged, but the scope label and the editable flag are looked up in
            // the library each time data() is asked. The reset makes the views ask again.
            beginResetModel();
            endResetModel();
            emit listChanged();
        });
    emit libraryChanged();
    reload();
}

void DictionarySettingsState::setNewTerm(const QString& text) {
    if (text == newTerm_) return;
    newTerm_ = text;
    emit fieldsChanged();
}

void DictionarySettingsState::setNewAliases(const QString& text) {
    if (text == newAliases_) return;
    newAliases_ = text;
    emit fieldsChanged();
}

void DictionarySettingsState::setNewScope(const QString& scopeId) {
    if (scopeId == newScope_) return;
    newScope_ = scopeId;
    emit fieldsChanged();
}

bool DictionarySettingsState::canAdd() const {
    return !working_ && !trimmedBlanks(newTerm_).isEmpty();
}

// The filter is "all", "global" or the id of a scope, the values that filterChoices() offers.
void DictionarySettingsState::setShown(const QString& filter) {
    if (filter == shown_) return;
    shown_ = filter;
    refilter();
}

QString DictionarySettingsState::countText() const {
    // One of them is "1 Begriff".
    return (shownTerms_.size() == 1 ? german("%1 Begriff") : german("%1 Begriffe")).arg(shownTerms_.size());
}

std::optional<QString> DictionarySettingsState::nameOf(const QUuid& id) const {
    return library_ ? library_->scopeName(id) : std::nullopt;
}

// Only scopes that a term uses and the library can name. A scope goes into `seen` before its name
// is looked up, so it is asked for once, even when it has no name.
QList<std::pair<QUuid, QString>> DictionarySettingsState::filterScopes() const {
    QList<std::pair<QUuid, QString>> scopes;
    QSet<QUuid> seen;
    for (const auto& term : terms_) {
        if (!term.scopeId || seen.contains(*term.scopeId)) continue;
        seen.insert(*term.scopeId);
        if (const auto name = nameOf(*term.scopeId)) scopes.append({*term.scopeId, *name});
    }
    // Code points, not UTF-16 units: a letter above U+FFFF sorts after every one below.
    std::sort(scopes.begin(), scopes.end(), [](const auto& a, const auto& b) {
        // For example, U+1D400 is stored as D835 DC00 in UTF-16 and would sort before U+FF21
        // there; as code points it comes after.
        const QList<uint> left = a.second.toUcs4(), right = b.second.toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    return scopes;
}

QVariantList DictionarySettingsState::filterChoices() const {
    QVariantList list{option(QStringLiteral("all"), german("Alle Einträge")),
                      option(QStringLiteral("global"), german("Für alle Meetings"))};
    for (const auto& [id, name] : filterScopes())
        list << option(idText(id), name);
    return list;
}

// A project carries its area's name in front, which tells projects of the same name in different
// areas apart. Without a library only "all meetings" is offered.
QVariantList DictionarySettingsState::scopeOptions() const {
    QVariantList list{option(QString(), german("Alle Meetings"))};
    if (!library_) return list;
    for (const auto& node : library_->structure().areas) {
        list << option(idText(node.area.id), node.area.name);
        for (const auto& project : node.projects)
            list << option(idText(project.project.id), node.area.name + QStringLiteral(" › ") + project.project.name);
    }
    return list;
}

// Splits at commas and drops blank pieces: "Teems, ,Tiems" gives two. A field with nothing in it
// gives one empty string instead of an empty list, so the loop in add() still runs once for a term
// typed without misspellings.
QStringList DictionarySettingsState::misspellings(const QString& field) {
    QStringList pieces;
    for (const QString& piece : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = trimmedBlanks(piece);
        if (!trimmed.isEmpty()) pieces << trimmed;
    }
    if (pieces.isEmpty()) pieces << QString();
    return pieces;
}

// The two reads can fail separately. If the terms cannot be read, the list becomes empty; if only
// the causes fail, the terms stay and no row is marked revertible.
void DictionarySettingsState::reload() {
    QList<storage::DictionaryTerm> read;
    QStringList causes;
    if (database_) try {
            read = database_->dictionary();
            causes = database_->correctionCauses();
        } catch (const std::exception&) {
        }
    terms_ = read;
    revertible_ = QSet<QString>(causes.cbegin(), causes.cend());
    refilter();
}

void DictionarySettingsState::refilter() {
    beginResetModel();
    shownTerms_.clear();
    for (const auto& term : std::as_const(terms_)) {
        // True means the term is left out. "global" drops terms that have a scope; a scope id
        // drops those with another scope and also those for all meetings, since an empty optional
        // differs from any id.
        if (shown_ == QLatin1String("global") ? term.scopeId.has_value()
            : shown_ != QLatin1String("all")  ? term.scopeId != scopeOf(shown_)
                                              : false)
            continue;
        shownTerms_.append(term);
    }
    endResetModel();
    emit listChanged();
}

void DictionarySettingsState::add() {
    if (trimmedBlanks(newTerm_).isEmpty()) return;
    const std::optional<QUuid> scope = scopeOf(newScope_);
    const QString right = newTerm_;
    const QStringList wrongs = misspellings(newAliases_);
    // Shared by both functions: the worker writes it, and `done` reads it only after the job has
    // ended, so no lock is needed.
    auto failures = std::make_shared<QString>();
    runJob(
        [database = database_, right, wrongs, scope, failures] {
            QSet<QUuid> changed;
            for (const QString& wrong : wrongs) {
                try {
                    // Each misspelling is stored on its own. When one fails, the rest are still
                    // tried, the first cause is kept for the message, and the meetings changed so
                    // far still get their mirrors.
                    changed += database->addCorrection(wrong, right, scope);
                } catch (...) {
                    if (failures->isEmpty()) *failures = support::describe(std::current_exception());
                }
            }
            return changed;
        },
        [this, failures, right](const QString&) {
            if (!failures->isEmpty()) {
                // The fields stay, so that nothing typed is lost.
                setProblem(german("Nicht gesichert: %1").arg(*failures));
                return;
            }
            // If the user has typed another term during the job, both fields stay as they are, the
            // aliases included.
            setProblem(QString());
            // Only what was stored is cleared; a term typed meanwhile stays.
            if (newTerm_ != right) return;
            newTerm_.clear();
            newAliases_.clear();
            emit fieldsChanged();
        });
}

// The row counts in the filtered list and holds only until the next refilter(). The change is made
// on a copy, so the list shows the old scope until the job's reload.
void DictionarySettingsState::changeScope(int row, const QString& scopeId) {
    if (!database_ || row < 0 || row >= shownTerms_.size()) return;
    storage::DictionaryTerm term = shownTerms_.at(row);
    term.scopeId = scopeOf(scopeId);
    runJob([database = database_, term] { return database->save(term); },
           [this](const QString& failure) {
               setProblem(failure.isEmpty() ? QString() : german("Nicht verschoben: %1").arg(failure));
           });
}

void DictionarySettingsState::revert(int row) {
    if (!database_ || row < 0 || row >= shownTerms_.size()) return;
    // The same key decides RevertibleRole in data(), so a row is marked revertible exactly when
    // its cause was among those last read.
    const QString cause = storage::AppDatabase::termCause(shownTerms_.at(row).id);
    runJob([database = database_, cause] { return database->revertCorrections(cause); },
           [this](const QString& failure) {
               setProblem(failure.isEmpty() ? QString() : german("Nicht zurückgenommen: %1").arg(failure));
           });
}

// Runs directly on the calling thread and not through runJob(), so it also works while a job is
// busy, and it schedules no mirrors.
void DictionarySettingsState::remove(int row) {
    if (!database_ || row < 0 || row >= shownTerms_.size()) return;
    const QUuid id = shownTerms_.at(row).id;
    try {
        database_->deleteTerm(id);
        setProblem(QString());
    } catch (const std::exception&) {
        setProblem(german("Nicht entfernt: %1").arg(support::describe(std::current_exception())));
    }
    // Also after a failure, so the rows show what the database holds.
    reload();
}

void DictionarySettingsState::setProblem(const QString& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    emit problemChanged();
}

int DictionarySettingsState::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(shownTerms_.size());
}

QVariant DictionarySettingsState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shownTerms_.size()) return {};
    const auto& term = shownTerms_.at(index.row());
    switch (role) {
    case TermIdRole:
        return idText(term.id);
    case TermRole:
        return term.term;
    case AliasesTextRole:
        return term.aliases.isEmpty() ? QString() : german("statt ") + term.aliases.join(QStringLiteral(", "));
    case ScopeIdRole:
        return term.scopeId ? idText(*term.scopeId) : QString();
    case ScopeLabelRole:
        if (!term.scopeId) return german("Alle Meetings");
        // A scope that the library cannot name gets a fixed label, and EditableRole is false for
        // such a row. Without a library this holds for every term that has a scope.
        return nameOf(*term.scopeId).value_or(german("In tarnello. zugeordnet"));
    case EditableRole:
        return !term.scopeId || nameOf(*term.scopeId).has_value();
    case RevertibleRole:
        return revertible_.contains(storage::AppDatabase::termCause(term.id));
    default:
        return {};
    }
}

QHash<int, QByteArray> DictionarySettingsState::roleNames() const {
    return {{TermIdRole, "termId"},         {TermRole, "term"},           {AliasesTextRole, "aliasesText"},
            {ScopeIdRole, "scopeId"},       {ScopeLabelRole, "scopeLabel"}, {EditableRole, "editable"},
            {RevertibleRole, "revertible"}};
}

} // namespace app
