#include "SettingsHighlight.h"

#include "Support/Clock.h"
#include "KeltoUI/Design/UiClock.h"

#include <QJSEngine>

namespace keltoui {

SettingsHighlight::SettingsHighlight(QObject* parent) : QObject(parent) {}

SettingsHighlight::~SettingsHighlight() = default;

SettingsHighlight& SettingsHighlight::shared() {
    static SettingsHighlight* instance = new SettingsHighlight(nullptr); // lives as long as the process
    return *instance;
}

SettingsHighlight* SettingsHighlight::create(QQmlEngine*, QJSEngine*) {
    SettingsHighlight* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

support::Clock& SettingsHighlight::clock() const {
    return clock_ ? *clock_ : uiClock();
}

void SettingsHighlight::flash(const std::optional<QString>& anchor) {
    const quint64 generation = ++generation_;
    // The steps of an earlier flash only act while their generation is current; dropping the
    // handle as well keeps them from running at all.
    pending_.reset();
    setAnchor(QString());
    if (!anchor || anchor->isEmpty()) return;
    pending_ = clock().schedule(publishDelay, this, [this, generation, lit = *anchor] {
        if (generation_ != generation) return;
        setAnchor(lit);
        pending_ = clock().schedule(litFor, this, [this, generation] {
            if (generation_ == generation) setAnchor(QString());
        });
    });
}

void SettingsHighlight::flashAnchor(const QString& anchor) {
    flash(anchor.isEmpty() ? std::nullopt : std::optional<QString>(anchor));
}

void SettingsHighlight::setAnchor(const QString& anchor) {
    if (anchor_ == anchor) return;
    anchor_ = anchor;
    emit anchorChanged();
}

} // namespace keltoui
