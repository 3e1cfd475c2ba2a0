#include "App/Sources/LibraryViews/TagSettingsView.h"
#include "LibraryViewsText.h"

#include "App/Sources/LibraryViews/LibraryServices.h"
#include "Support/Error.h"

#include <QCoreApplication>

namespace app {

namespace {

using support::describe;

// Spaces and tabs only: a line break is part of what was typed.
QString trimmedBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

int TagListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(tags_.size());
}

QVariant TagListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= tags_.size()) return {};
    const storage::LibraryStructure::TagCount& entry = tags_.at(index.row());
    switch (role) {
    case IdRole:
        return entry.tag.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return entry.tag.name;
    case ColorIndexRole:
        return int(entry.tag.colorIndex);
    case CountTextRole:
        return countText(entry.meetingCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> TagListModel::roleNames() const {
    return {
        {IdRole, "tagId"}, {NameRole, "name"}, {ColorIndexRole, "colorIndex"}, {CountTextRole, "countText"}};
}

void TagListModel::set(const QList<storage::LibraryStructure::TagCount>& tags) {
    if (tags == tags_) return;
    beginResetModel();
    tags_ = tags;
    endResetModel();
}

QString TagListModel::countText(qint64 count) {
    return count == 1 ? ui("1 Meeting") : ui("%1 Meetings").arg(count);
}

TagSettingsView::TagSettingsView(QObject* parent)
    : TagSettingsView(LibraryServices::shared().database(), parent) {}

TagSettingsView::TagSettingsView(std::shared_ptr<storage::AppDatabase> database, QObject* parent)
    : QObject(parent), database_(std::move(database)), model_(this) {
    if (!database_) return;
    observation_ = database_->observeLibraryStructure(
        [this](const storage::LibraryStructure& structure) { model_.set(structure.tags); },
        sql::Scheduler::on(this), [this](std::exception_ptr error) { setError(describe(error)); });
}

TagSettingsView::~TagSettingsView() = default;

void TagSettingsView::setNewName(const QString& name) {
    if (newName_ == name) return;
    newName_ = name;
    emit newNameChanged();
}

bool TagSettingsView::canAdd() const {
    return !trimmedBlanks(newName_).isEmpty();
}

QString TagSettingsView::deleteTitle() const {
    return deleting_ ? ui("Tag „") + deleting_->name + ui("“ löschen?") : QString();
}

void TagSettingsView::setError(const std::optional<QString>& error) {
    if (error_ == error) return;
    error_ = error;
    emit errorChanged();
}

void TagSettingsView::add() {
    const QString name = trimmedBlanks(newName_);
    if (name.isEmpty() || !database_) return;
    try {
        database_->tag(name);
        setError(std::nullopt);
    } catch (...) {
        setError(describe(std::current_exception()));
    }
    setNewName(QString());
}

bool TagSettingsView::rename(const QString& tagId, const QString& name) {
    if (!database_) return false;
    try {
        database_->renameTag(QUuid(tagId), name);
        setError(std::nullopt);
        return true;
    } catch (...) {
        setError(describe(std::current_exception()));
        return false;
    }
}

void TagSettingsView::setColor(const QString& tagId, int colorIndex) {
    if (!database_) return;
    try {
        database_->setColorOfTag(QUuid(tagId), colorIndex);
    } catch (const std::exception&) {
        // The swatch keeps showing the stored colour.
    }
}

void TagSettingsView::askDelete(const QString& tagId) {
    for (const storage::LibraryStructure::TagCount& entry : model_.tags())
        if (entry.tag.id == QUuid(tagId)) {
            deleting_ = entry.tag;
            emit deletingChanged();
            return;
        }
}

void TagSettingsView::confirmDelete() {
    if (deleting_ && database_) {
        try {
            database_->deleteTag(deleting_->id);
            setError(std::nullopt);
        } catch (...) {
            setError(describe(std::current_exception()));
        }
    }
    cancelDelete();
}

void TagSettingsView::cancelDelete() {
    if (!deleting_) return;
    deleting_.reset();
    emit deletingChanged();
}

} // namespace app
