#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

class QSettings;

namespace keltoui {

// The user's appearance choice, stored under the settings key "appearance" as its text.
enum class Appearance { system, light, dark };

inline constexpr Appearance allAppearances[] = {Appearance::system, Appearance::light, Appearance::dark};
inline constexpr const char* appearanceStorageKey = "appearance";

QString toString(Appearance value);
// Exactly "system", "light" or "dark" (case-sensitive); nothing for any other text.
std::optional<Appearance> fromString(const QString& text, std::type_identity<Appearance>);

// "System", "Hell", "Dunkel", translated when a translation is installed; looked up on every call.
QString title(Appearance value);

// The stored choice; a missing or unknown value counts as `system`.
Appearance storedAppearance(const QSettings& settings);

// Whether views draw with the dark values: `system` follows the desktop's preference, which
// counts as light when the desktop gives none.
bool drawsDark(Appearance choice, bool systemPrefersDark);

} // namespace keltoui
