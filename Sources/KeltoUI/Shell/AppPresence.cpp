#include "AppPresence.h"

#include <QCoreApplication>
#include <QSettings>

namespace keltoui {

QString toString(AppPresence value) {
    switch (value) {
    case AppPresence::both:
        return QStringLiteral("both");
    case AppPresence::menuBar:
        return QStringLiteral("menuBar");
    case AppPresence::dock:
        return QStringLiteral("dock");
    }
    return {};
}

std::optional<AppPresence> fromString(const QString& text, std::type_identity<AppPresence>) {
    for (const AppPresence p : allPresences)
        if (toString(p) == text) return p;
    return std::nullopt;
}

QString title(AppPresence value) {
    switch (value) {
    case AppPresence::both:
        return QCoreApplication::translate("KeltoUI", "Taskleiste und Statusbereich");
    case AppPresence::menuBar:
        return QCoreApplication::translate("KeltoUI", "Nur Statusbereich");
    case AppPresence::dock:
        return QCoreApplication::translate("KeltoUI", "Nur Taskleiste");
    }
    return {};
}

bool showsDock(AppPresence value) {
    return value != AppPresence::menuBar;
}

bool showsMenuBar(AppPresence value) {
    return value != AppPresence::dock;
}

ActivationPolicy activationPolicy(AppPresence value) {
    return value == AppPresence::menuBar ? ActivationPolicy::accessory : ActivationPolicy::regular;
}

AppPresence storedPresence(const QSettings& settings) {
    const QVariant stored = settings.value(appPresenceStorageKey);
    if (stored.typeId() != QMetaType::QString) return AppPresence::both;
    return fromString(stored.toString(), std::type_identity<AppPresence>{}).value_or(AppPresence::both);
}

AppPresence currentPresence() {
    const QSettings settings;
    return storedPresence(settings);
}

void applyPresence(AppPresence value) {
    ShellPlatform* platform = ShellPlatform::current();
    if (!platform) return;
    platform->setActivationPolicy(activationPolicy(value));
    platform->showStatusItem(showsMenuBar(value));
    platform->activate();
}

} // namespace keltoui
