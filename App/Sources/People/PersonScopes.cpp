/*
 * Provides the state for three people views: a menu that assigns a person to areas and projects, a
 * line that names these assignments, and a list of the people in one area or project. They look up
 * their library through peopleLibrary whenever they need it, keep a copy of what they read from
 * the database, and treat a failed read as empty. The area and project names come from the
 * library's structure, while the assignments are only ids, so display joins the two. The menu's
 * writes do not reach the summary line by themselves; it has to be reloaded.
 */
#include "App/Sources/People/PersonScopes.h"

#include "App/Sources/People/PeopleServices.h"

namespace app {

// The guarded pointer is also null once the given library has been destroyed, so the installed one
// takes over then too. The result can still be null, and callers must check it.
LibraryModel* peopleLibrary(const QPointer<LibraryModel>& given) {
    return given ? given.data() : PeopleServices::installed().library;
}

namespace {

QUuid scopeUuid(const QString& text) {
    return QUuid::fromString(text);
}

// Failed reads show no assignments.
storage::ContactScopes readScopes(LibraryModel* library, const QUuid& contactId) {
    if (!library || contactId.isNull()) return {};
    // An empty result is also what a person without assignments has; callers cannot tell the two
    // apart.
    try {
        return library->database()->scopes(contactId);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// ---- PersonScopeMenuItems ----

PersonScopeMenuItems::PersonScopeMenuItems(QObject* parent) : QAbstractListModel(parent) {}

// An area with two projects gives four rows: its heading, "Ganzer Bereich" and the two projects.
// Area and project ticks are independent: a person assigned to the whole area does not have its
// projects ticked.
QList<PersonScopeMenuItems::Item> PersonScopeMenuItems::itemsOf(const storage::LibraryStructure& structure,
                                                                const storage::ContactScopes& scopes) {
    QList<Item> items;
    // The placeholder row has a null id and a kind that setMember does not write, so it can be
    // shown but not switched.
    if (structure.areas.isEmpty()) {
        items.append({QStringLiteral("none"), QObject::tr("Noch keine Bereiche"), {}, false});
        return items;
    }
    for (const auto& node : structure.areas) {
        items.append({QStringLiteral("heading"), node.area.name, node.area.id, false});
        items.append({QStringLiteral("area"), QObject::tr("Ganzer Bereich"), node.area.id,
                      scopes.areaIds.contains(node.area.id)});
        for (const auto& project : node.projects)
            items.append({QStringLiteral("project"), project.project.name, project.project.id,
                          scopes.projectIds.contains(project.project.id)});
    }
    return items;
}

// Setting the same library again reads nothing; call rebuild for fresh assignments.
void PersonScopeMenuItems::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    emit libraryChanged();
    rebuild();
}

void PersonScopeMenuItems::setContactId(const QString& id) {
    const QUuid uuid = scopeUuid(id);
    if (uuid == contactId_) return;
    contactId_ = uuid;
    emit contactIdChanged();
    rebuild();
}

bool PersonScopeMenuItems::hasAreas() const {
    LibraryModel* library = peopleLibrary(library_);
    return library && !library->structure().areas.isEmpty();
}

void PersonScopeMenuItems::rebuild() {
    LibraryModel* library = peopleLibrary(library_);
    const auto next = library ? itemsOf(library->structure(), readScopes(library, contactId_)) : QList<Item>{};
    // The model is reset only when an item differs, so reopening an unchanged menu keeps its rows.
    // The rebuilt signal goes out regardless, because hasAreas is announced through it.
    if (next != items_) {
        beginResetModel();
        items_ = next;
        endResetModel();
    }
    emit rebuilt();
}

void PersonScopeMenuItems::setMember(int row, bool member) {
    if (row < 0 || row >= items_.size()) return;
    const Item item = items_[row];
    LibraryModel* library = peopleLibrary(library_);
    // The kind decides, not the id: a heading carries its area's id too and must not be switched.
    if (library && !contactId_.isNull() && (item.kind == QLatin1String("area") || item.kind == QLatin1String("project"))) {
        try {
            if (item.kind == QLatin1String("area"))
                library->database()->setContactInArea(contactId_, item.scopeId, member);
            else
                library->database()->setContactInProject(contactId_, item.scopeId, member);
        } catch (const std::exception&) {
            // The next read shows what is stored.
        }
    }
    // Reads back after a failed write as well, so the items follow the database and not the
    // request. Listeners of changed then find the refreshed items.
    rebuild();
    emit changed();
}

int PersonScopeMenuItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant PersonScopeMenuItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const Item& item = items_[index.row()];
    switch (role) {
    case KindRole: return item.kind;
    case TextRole: return item.text;
    // The null id of the placeholder row becomes an empty string, not a UUID of zeros.
    case ScopeIdRole: return item.scopeId.isNull() ? QString() : item.scopeId.toString(QUuid::WithoutBraces);
    case CheckedRole: return item.checked;
    default: return {};
    }
}

QHash<int, QByteArray> PersonScopeMenuItems::roleNames() const {
    return {{KindRole, "kind"}, {TextRole, "label"}, {ScopeIdRole, "scopeId"}, {CheckedRole, "isChecked"}};
}

// ---- PersonScopesRowState ----

PersonScopesRowState::PersonScopesRowState(QObject* parent) : QObject(parent) {
    // Subscribes to the installed library right away, so structure changes arrive even if no
    // library is ever set.
    follow();
}

// An area and a project in it are listed side by side: assigned to all of "Work" and to its
// project "Site", a person gets "Work" and "Work › Site".
QStringList PersonScopesRowState::names(const storage::LibraryStructure& structure,
                                        const storage::ContactScopes& scopes) {
    QStringList result;
    for (const auto& node : structure.areas) {
        if (scopes.areaIds.contains(node.area.id)) result.append(node.area.name);
        for (const auto& project : node.projects)
            if (scopes.projectIds.contains(project.project.id))
                result.append(node.area.name + QStringLiteral(" › ") + project.project.name);
    }
    return result;
}

void PersonScopesRowState::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    emit libraryChanged();
    // Moves the subscription to the new library first, then reads the person's assignments from
    // it.
    follow();
    reload();
}

void PersonScopesRowState::setContactId(const QString& id) {
    const QUuid uuid = scopeUuid(id);
    if (uuid == contactId_) return;
    contactId_ = uuid;
    emit contactIdChanged();
    reload();
}

// Keeps at most one subscription. Disconnecting an empty connection, as on the first call, does
// nothing.
void PersonScopesRowState::follow() {
    disconnect(structureConnection_);
    if (LibraryModel* library = peopleLibrary(library_))
        structureConnection_ = connect(library, &LibraryModel::structureChanged, this, [this] {
            // hasAreas depends on the structure alone and is announced here; the reload then
            // announces the summary, whose names may have changed.
            emit structureChanged();
            reload();
        });
    // A different library, or none, can change hasAreas without its structure ever changing, so
    // this is emitted after each switch.
    emit structureChanged();
}

// Names are looked up on each read, from the cached ids and the current structure. No library, no
// assignments and ids unknown to the structure all give the same "Keinem Projekt zugeordnet".
QString PersonScopesRowState::summary() const {
    LibraryModel* library = peopleLibrary(library_);
    const QStringList list = library ? names(library->structure(), scopes_) : QStringList{};
    return list.isEmpty() ? tr("Keinem Projekt zugeordnet") : list.join(QStringLiteral(", "));
}

bool PersonScopesRowState::hasNames() const {
    LibraryModel* library = peopleLibrary(library_);
    return library && !names(library->structure(), scopes_).isEmpty();
}

bool PersonScopesRowState::hasAreas() const {
    LibraryModel* library = peopleLibrary(library_);
    return library && !library->structure().areas.isEmpty();
}

// Emits even when the ids are the same: after a project is renamed, scopes_ is unchanged but the
// summary is not.
void PersonScopesRowState::reload() {
    scopes_ = readScopes(peopleLibrary(library_), contactId_);
    emit scopesChanged();
}

// ---- ScopePeopleLineState ----

ScopePeopleLineState::ScopePeopleLineState(QObject* parent) : QAbstractListModel(parent) {}

void ScopePeopleLineState::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    emit libraryChanged();
    load();
}

void ScopePeopleLineState::setScopeId(const QString& id) {
    const QUuid uuid = scopeUuid(id);
    if (uuid == scopeId_) return;
    scopeId_ = uuid;
    emit scopeIdChanged();
    load();
}

// Whole contacts are compared, so a renamed person causes a reset although the count is the same,
// and countChanged is then emitted too. A failed read or a null scope id empties the list.
void ScopePeopleLineState::load() {
    QList<storage::Contact> next;
    LibraryModel* library = peopleLibrary(library_);
    if (library && !scopeId_.isNull()) {
        try {
            next = library->database()->people(scopeId_);
        } catch (const std::exception&) {
            next.clear();
        }
    }
    if (next == people_) return;
    beginResetModel();
    people_ = next;
    endResetModel();
    emit countChanged();
}

void ScopePeopleLineState::open(int row) {
    LibraryModel* library = peopleLibrary(library_);
    if (!library || row < 0 || row >= people_.size()) return;
    // The person is selected before the page is switched, so the people page finds its selection
    // already made.
    library->setSelectedPerson(people_[row].id);
    library->setSelection(LibraryModel::Selection{LibraryModel::Page::people, {}});
}

int ScopePeopleLineState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(people_.size());
}

QVariant ScopePeopleLineState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= people_.size()) return {};
    const storage::Contact& person = people_[index.row()];
    switch (role) {
    case NameRole: return person.name;
    case ContactIdRole: return person.id.toString(QUuid::WithoutBraces);
    default: return {};
    }
}

QHash<int, QByteArray> ScopePeopleLineState::roleNames() const {
    return {{NameRole, "name"}, {ContactIdRole, "contactId"}};
}

} // namespace app
