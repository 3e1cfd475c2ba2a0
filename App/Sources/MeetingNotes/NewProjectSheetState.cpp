/*
 * Keeps the area and project names behind the sheet, with one changed() signal for every derived
 * property. Setters stay silent on an equal value, which stops a two-way binding from looping.
 */
#include "NewProjectSheetState.h"

namespace meetingnotes {

namespace {
bool hasText(const QString& s) {
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c != u' ' && c != u'\t'; });
}
} // namespace

void NewProjectSheetState::setAreas(const QStringList& areas) {
    if (areas == areas_) return;
    areas_ = areas;
    emit changed();
}

void NewProjectSheetState::setArea(const QString& area) {
    if (area == area_) return;
    area_ = area;
    emit changed();
}

void NewProjectSheetState::setProject(const QString& project) {
    if (project == project_) return;
    project_ = project;
    emit changed();
}

bool NewProjectSheetState::canCreate() const { return hasText(area_) && hasText(project_); }

// Emits even when nothing differs.
void NewProjectSheetState::reset() {
    area_ = areas_.isEmpty() ? QString() : areas_.first();
    project_.clear();
    emit changed();
}

// An index outside the list, such as -1 for no choice, leaves the area as it is.
void NewProjectSheetState::pick(int index) {
    if (index >= 0 && index < areas_.size()) setArea(areas_.at(index));
}

} // namespace meetingnotes
