#include "TemplateSettingsState.h"

#include "App/Sources/SettingsPanes/PaneText.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "Intelligence/DefaultTemplate.h"
#include "Intelligence/TemplateLibrary.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Error.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace app {

using panetext::german;
using panetext::trimmedBlanks;

namespace {

// Spaces and tabs only: a line break is not blank here.
bool blank(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

} // namespace

TemplateSettingsState::TemplateSettingsState(QObject* parent) : QAbstractListModel(parent) {}

TemplateSettingsState::~TemplateSettingsState() = default;

void TemplateSettingsState::setLibrary(QObject* library) {
    if (library == library_) return;
    library_ = library;
    if (auto* model = qobject_cast<LibraryModel*>(library)) database_ = model->database();
    emit libraryChanged();
}

QVariantList TemplateSettingsState::presets() const {
    QVariantList list;
    for (const storage::Template& preset : intelligence::TemplateLibrary::presets()) {
        const bool listed = std::any_of(templates_.begin(), templates_.end(),
                                        [&](const storage::Template& t) { return t.id == preset.id; });
        list << QVariantMap{{QStringLiteral("name"), preset.name}, {QStringLiteral("listed"), listed}};
    }
    return list;
}

QObject* TemplateSettingsState::editor() const {
    return editor_.get();
}

QString TemplateSettingsState::deletingTitle() const {
    return deleting_ ? german("„%1“ löschen?").arg(deleting_->name) : QString();
}

QString TemplateSettingsState::sectionsText(qsizetype count) {
    return count == 1 ? german("1 Abschnitt") : german("%1 Abschnitte").arg(count);
}

void TemplateSettingsState::load() {
    if (!database_) return;
    try {
        database_->ensureTemplate(intelligence::DefaultTemplate::summaryTemplate());
    } catch (const std::exception&) {
    }
    QList<storage::Template> read;
    try {
        read = database_->templates();
    } catch (const std::exception&) {
    }
    beginResetModel();
    templates_ = read;
    endResetModel();
    emit listChanged();
}

void TemplateSettingsState::addPreset(int index) {
    const auto& presets = intelligence::TemplateLibrary::presets();
    if (!database_ || index < 0 || index >= presets.size()) return;
    try {
        database_->save(presets.at(index));
    } catch (const std::exception&) {
    }
    load();
}

void TemplateSettingsState::addTemplate() {
    storage::Template fresh = intelligence::DefaultTemplate::summaryTemplate();
    fresh.id = QUuid::createUuid();
    fresh.name = german("Neues Template");
    open(fresh);
}

void TemplateSettingsState::edit(int row) {
    if (row >= 0 && row < templates_.size()) open(templates_.at(row));
}

void TemplateSettingsState::open(const storage::Template& summaryTemplate) {
    editor_ = std::make_unique<TemplateEditorState>(summaryTemplate, *this);
    emit editorChanged();
}

void TemplateSettingsState::closeEditor() {
    if (!editor_) return;
    // QML may still hold the sheet's state while the signal runs.
    editor_.release()->deleteLater();
    emit editorChanged();
}

void TemplateSettingsState::askDelete(int row) {
    if (row < 0 || row >= templates_.size()) return;
    deleting_ = templates_.at(row);
    emit deletingChanged();
}

void TemplateSettingsState::cancelDelete() {
    if (!deleting_) return;
    deleting_.reset();
    emit deletingChanged();
}

void TemplateSettingsState::confirmDelete() {
    if (!deleting_ || !database_) return cancelDelete();
    const QUuid id = deleting_->id;
    cancelDelete();
    try {
        database_->deleteTemplate(id);
    } catch (const std::exception&) {
        setError(support::describe(std::current_exception()));
        return;
    }
    load();
}

bool TemplateSettingsState::save(const storage::Template& summaryTemplate) {
    if (!database_) return false;
    bool stored = true;
    try {
        database_->save(summaryTemplate);
        setError(std::nullopt);
    } catch (const std::exception&) {
        setError(support::describe(std::current_exception()));
        stored = false;
    }
    load();
    return stored;
}

void TemplateSettingsState::setError(const std::optional<QString>& error) {
    if (error == error_) return;
    error_ = error;
    emit errorChanged();
}

int TemplateSettingsState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(templates_.size());
}

QVariant TemplateSettingsState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= templates_.size()) return {};
    const storage::Template& t = templates_.at(index.row());
    switch (role) {
    case TemplateIdRole:
        return t.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return t.name;
    case SectionsTextRole:
        return sectionsText(t.sections.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> TemplateSettingsState::roleNames() const {
    return {{TemplateIdRole, "templateId"}, {NameRole, "name"}, {SectionsTextRole, "sectionsText"}};
}

// ---- the editor ----

TemplateEditorState::TemplateEditorState(storage::Template working, TemplateSettingsState& pane)
    : working_(std::move(working)), pane_(pane) {}

void TemplateEditorState::setName(const QString& name) {
    if (name == working_.name) return;
    working_.name = name;
    emit changed();
}

void TemplateEditorState::setPurpose(const QString& purpose) {
    if (purpose == working_.purpose) return;
    working_.purpose = purpose;
    emit changed();
}

bool TemplateEditorState::canSave() const {
    return !blank(working_.name) && !working_.sections.isEmpty();
}

void TemplateEditorState::setTitle(int index, const QString& title) {
    if (index < 0 || index >= working_.sections.size() || working_.sections.at(index).title == title) return;
    working_.sections[index].title = title;
    emit dataChanged(this->index(index), this->index(index), {TitleRole});
}

void TemplateEditorState::setDescription(int index, const QString& description) {
    if (index < 0 || index >= working_.sections.size() || working_.sections.at(index).description == description)
        return;
    working_.sections[index].description = description;
    emit dataChanged(this->index(index), this->index(index), {DescriptionRole});
}

void TemplateEditorState::moveUp(int index) {
    if (index < 1 || index >= working_.sections.size()) return;
    beginMoveRows({}, index, index, {}, index - 1);
    working_.sections.swapItemsAt(index, index - 1);
    endMoveRows();
    emit dataChanged(this->index(0), this->index(int(working_.sections.size()) - 1), {FirstRole});
    emit changed();
}

void TemplateEditorState::removeSection(int index) {
    if (index < 0 || index >= working_.sections.size()) return;
    beginRemoveRows({}, index, index);
    working_.sections.removeAt(index);
    endRemoveRows();
    if (!working_.sections.isEmpty()) emit dataChanged(this->index(0), this->index(0), {FirstRole});
    emit changed();
}

void TemplateEditorState::addSection() {
    const int at = int(working_.sections.size());
    beginInsertRows({}, at, at);
    working_.sections.append({QStringLiteral("Neuer Abschnitt"), QString()});
    endInsertRows();
    emit changed();
}

void TemplateEditorState::save() {
    if (!canSave()) return;
    if (pane_.save(working_)) {
        pane_.closeEditor();
        return;
    }
    error_ = pane_.errorText();
    emit changed();
}

void TemplateEditorState::cancel() {
    pane_.closeEditor();
}

int TemplateEditorState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(working_.sections.size());
}

QVariant TemplateEditorState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= working_.sections.size()) return {};
    const auto& section = working_.sections.at(index.row());
    switch (role) {
    case TitleRole:
        return section.title;
    case DescriptionRole:
        return section.description;
    case FirstRole:
        return index.row() == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> TemplateEditorState::roleNames() const {
    return {{TitleRole, "title"}, {DescriptionRole, "sectionDescription"}, {FirstRole, "first"}};
}

} // namespace app
