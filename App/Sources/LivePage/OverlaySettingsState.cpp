/*
 * Backs the capsule rows of a settings pane without keeping any value itself: each getter opens
 * the settings and reads them anew, so a value written elsewhere shows at the next read. The
 * setters drop a value that equals the current one and pass the rest to one shared step, which
 * writes, announces and then refreshes the overlay.
 */
#include "OverlaySettingsState.h"

#include "LiveContext.h"
#include "OverlayPlacement.h"

#include <QSettings>
#include <QVariantMap>

namespace livepage {

OverlaySettingsState::OverlaySettingsState(QObject* parent) : QObject(parent) {
    // A drag of the capsule while the pane is shown: "Eigene Position" appears at once.
    connect(&LiveContext::shared(), &LiveContext::overlaySettingsChanged, this, &OverlaySettingsState::changed);
}

bool OverlaySettingsState::enabled() const {
    auto settings = LiveContext::shared().openSettings();
    return OverlaySettings::read(*settings).enabled;
}

QString OverlaySettingsState::position() const {
    auto settings = LiveContext::shared().openSettings();
    return toString(OverlaySettings::read(*settings).position);
}

QVariantList OverlaySettingsState::positions() const {
    // Read once before the loop, since each call opens the settings again.
    const bool custom = position() == toString(OverlayPosition::custom);
    QVariantList list;
    for (const OverlayPosition p : allOverlayPositions()) {
        if (p == OverlayPosition::custom && !custom) continue;
        list << QVariantMap{{QStringLiteral("value"), toString(p)}, {QStringLiteral("title"), title(p)}};
    }
    return list;
}

QString OverlaySettingsState::screen() const {
    auto settings = LiveContext::shared().openSettings();
    return OverlaySettings::read(*settings).screen.storage();
}

void OverlaySettingsState::setEnabled(bool enabled) {
    if (enabled == this->enabled()) return;
    store(OverlaySettings::enabledKey, enabled);
}

void OverlaySettingsState::setPosition(const QString& position) {
    const auto known = overlayPositionFromString(position);
    // Compared with the position as read, default included: while nothing is stored, picking
    // "topCenter" writes nothing.
    if (!known || *known == OverlayPosition::custom || position == this->position()) return;
    store(OverlaySettings::positionKey, position);
}

void OverlaySettingsState::setScreen(const QString& screen) {
    if (screen == this->screen()) return;
    store(OverlaySettings::screenKey, screen);
}

void OverlaySettingsState::reload() {
    emit changed();
}

void OverlaySettingsState::store(const char* key, const QVariant& value) {
    {
        // The handle's scope ends before the signal, because getters bound to changed() open
        // handles of their own; sync() has been called by then.
        auto settings = LiveContext::shared().openSettings();
        settings->setValue(QLatin1String(key), value);
        settings->sync();
    }
    emit changed();
    if (const auto& refresh = LiveContext::shared().refreshOverlay) refresh();
}

} // namespace livepage
