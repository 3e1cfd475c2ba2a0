/*
 * Holds the selected settings area and ties it to the stored setting: setSelection writes the
 * value, reload only reads it. Title and sections are computed on demand from the selection and
 * the registry, so a change of area just sends both signals.
 */
#include "SettingsFrameState.h"

#include "SettingsPanes.h"

#include <QSettings>

namespace keltoui {

// A default QSettings takes its location from the application and organization names, which must
// be set before this runs.
SettingsFrameState::SettingsFrameState(QObject* parent)
    : SettingsFrameState(std::make_shared<QSettings>(), &SettingsPanes::shared(), parent) {}

SettingsFrameState::SettingsFrameState(std::shared_ptr<QSettings> settings, SettingsPanes* panes,
                                       QObject* parent)
    : QObject(parent), settings_(std::move(settings)), panes_(panes) {
    if (panes_) connect(panes_, &SettingsPanes::changed, this, &SettingsFrameState::sectionsChanged);
    reload();
}

SettingsFrameState::~SettingsFrameState() = default;

void SettingsFrameState::reload() {
    const QVariant stored = settings_->value(QLatin1String(settingsPaneStorageKey));
    // A stored value of another type is not converted; it counts as absent, and the fallback is
    // not written back.
    const auto area = stored.typeId() == QMetaType::QString
                          ? fromString(stored.toString(), std::type_identity<SettingsArea>{})
                          : std::nullopt;
    const SettingsArea next = area.value_or(defaultArea);
    if (next == selection_) return;
    selection_ = next;
    emit selectionChanged();
    emit sectionsChanged();
}

void SettingsFrameState::setSelection(SettingsArea area) {
    if (area == selection_) return;
    selection_ = area;
    // Stored before the signals, so a handler that calls reload finds the new area.
    settings_->setValue(QLatin1String(settingsPaneStorageKey), toString(area));
    emit selectionChanged();
    emit sectionsChanged();
}

void SettingsFrameState::setSelectionText(const QString& raw) {
    if (const auto area = fromString(raw, std::type_identity<SettingsArea>{})) setSelection(*area);
}

QString SettingsFrameState::title() const {
    // Once the registry is gone the title still resolves through the built-in names, while
    // sections becomes empty.
    return panes_ ? panes_->names().title(selection_) : SettingsAreaNames::veskara().title(selection_);
}

QVariantList SettingsFrameState::sections() const {
    return panes_ ? panes_->sectionSources(toString(selection_)) : QVariantList();
}

} // namespace keltoui
