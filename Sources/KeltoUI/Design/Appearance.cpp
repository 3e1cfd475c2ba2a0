/*
 * Converts the appearance choice between its enum value, its stored text, its shown title and the
 * decision to draw dark or light. Reading goes from the settings through fromString, and a value
 * that can't be read ends as `system`, so drawsDark gets a usable choice.
 */
#include "Appearance.h"

#include <QCoreApplication>
#include <QSettings>

namespace keltoui {

QString toString(Appearance value) {
    switch (value) {
    case Appearance::system:
        return QStringLiteral("system");
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    }
    return {};
}

std::optional<Appearance> fromString(const QString& text, std::type_identity<Appearance>) {
    // Compares with toString's own output, so both directions share one set of spellings. A value
    // missing from allAppearances would be written but not read back.
    for (const Appearance a : allAppearances)
        if (toString(a) == text) return a;
    return std::nullopt;
}

QString title(Appearance value) {
    switch (value) {
    case Appearance::system:
        return QCoreApplication::translate("KeltoUI", "System");
    case Appearance::light:
        return QCoreApplication::translate("KeltoUI", "Hell");
    case Appearance::dark:
        return QCoreApplication::translate("KeltoUI", "Dunkel");
    }
    return {};
}

Appearance storedAppearance(const QSettings& settings) {
    const QVariant stored = settings.value(QString::fromLatin1(appearanceStorageKey));
    // A missing key gives an invalid variant and fails this test too, before any conversion to
    // text.
    if (stored.typeId() != QMetaType::QString) return Appearance::system;
    return fromString(stored.toString(), std::type_identity<Appearance>{}).value_or(Appearance::system);
}

bool drawsDark(Appearance choice, bool systemPrefersDark) {
    switch (choice) {
    case Appearance::system:
        return systemPrefersDark;
    case Appearance::light:
        return false;
    case Appearance::dark:
        return true;
    }
    return false;
}

} // namespace keltoui
