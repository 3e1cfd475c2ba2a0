#pragma once

#include "AppShell.h"

#include <QLatin1String>
#include <QString>
#include <optional>
#include <type_traits>

class QSettings;

namespace keltoui {

// Where the application shows itself, stored under "appPresence" as its text: `both` (its windows
// in the task bar and the status item in the tray), `menuBar` (the tray only; windows stay out of
// the task bar) and `dock` (the task bar only, no status item).
enum class AppPresence { both, menuBar, dock };

inline constexpr AppPresence allPresences[] = {AppPresence::both, AppPresence::menuBar, AppPresence::dock};
inline constexpr QLatin1String appPresenceStorageKey{"appPresence"};

QString toString(AppPresence value);
// Exactly "both", "menuBar" or "dock"; nothing for any other text.
std::optional<AppPresence> fromString(const QString& text, std::type_identity<AppPresence>);

// "Taskleiste und Statusbereich", "Nur Statusbereich", "Nur Taskleiste".
QString title(AppPresence value);
bool showsDock(AppPresence value);
bool showsMenuBar(AppPresence value);
// `accessory` for `menuBar`, `regular` otherwise.
ActivationPolicy activationPolicy(AppPresence value);

// The stored presence, read afresh at every call: `both` when absent or not one of the three texts.
AppPresence storedPresence(const QSettings& settings);
// The same from the application's settings.
AppPresence currentPresence();

// Applies a presence the caller has stored: sets the activation policy, shows or removes the status
// item and brings the application forward. Stores nothing.
void applyPresence(AppPresence value);

} // namespace keltoui
