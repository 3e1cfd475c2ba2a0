/*
 * Flattens the library's tree of areas and projects into a plain list of rows for a picker.
 * setLibrary() connects the model's structure signal to rebuild(), which derives the whole list
 * anew and resets the model only when a row differs. Index, id and label lookups read that same
 * list, so an index is valid only until the next reset.
 */
#include "DictionaryScopePicker.h"

namespace app {

namespace {

QString scopeText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

DictionaryScopePicker::DictionaryScopePicker(QObject* parent) : QAbstractListModel(parent) {
    // Runs without a library too, so the row for all meetings is there from the start and the
    // count is 1.
    rebuild();
}

QList<DictionaryScopePicker::Row> DictionaryScopePicker::rowsOf(const storage::LibraryStructure& structure) {
    QList<Row> rows{Row{tr("Alle Meetings"), QString(), false}};
    for (const auto& node : structure.areas) {
        rows.append(Row{node.area.name, scopeText(node.area.id), true});
        for (const auto& project : node.projects)
            rows.append(Row{node.area.name + QStringLiteral(" \u203A ") + project.project.name,
                            scopeText(project.project.id), false});
    }
    return rows;
}

void DictionaryScopePicker::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    // The old model must stop triggering rebuilds before the new one takes its place. On the first
    // call the connection is still empty and this does nothing.
    disconnect(structureConnection_);
    library_ = model;
    if (model) structureConnection_ = connect(model, &LibraryModel::structureChanged, this, &DictionaryScopePicker::rebuild);
    rebuild();
    emit libraryChanged();
}

void DictionaryScopePicker::rebuild() {
    QList<Row> rows = rowsOf(library_ ? library_->structure() : storage::LibraryStructure{});
    // A structure change that leaves ids, labels and dividers alone ends here, which spares the
    // views a reset.
    if (rows == rows_) return;
    // Compared before the move below replaces the old rows, and announced only after the reset, so
    // listeners read the new count.
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges) emit countChanged();
}

int DictionaryScopePicker::indexOf(const QString& scopeId) const {
    // An empty id matches row 0, whose id is empty.
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].scopeId == scopeId) return int(i);
    return -1;
}

QString DictionaryScopePicker::scopeIdAt(int index) const {
    return index >= 0 && index < rows_.size() ? rows_[index].scopeId : QString();
}

QString DictionaryScopePicker::labelAt(int index) const {
    return index >= 0 && index < rows_.size() ? rows_[index].label : QString();
}

int DictionaryScopePicker::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant DictionaryScopePicker::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case LabelRole:
    case Qt::DisplayRole:
        return row.label;
    case ScopeIdRole:
        return row.scopeId;
    case DividerAboveRole:
        return row.dividerAbove;
    default:
        return {};
    }
}

QHash<int, QByteArray> DictionaryScopePicker::roleNames() const {
    return {{LabelRole, "label"}, {ScopeIdRole, "scopeId"}, {DividerAboveRole, "dividerAbove"}};
}

} // namespace app
