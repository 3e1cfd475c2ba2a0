#pragma once

#include <QLatin1String>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

class QSettings;

namespace keltoui {

// The interface language the user chose: `system` (the desktop's), `german` ("de") or `english`
// ("en"). It is kept as the application's own language override, the list of language codes under
// "AppleLanguages" in the application's settings (absent for `system`), and takes effect at the
// next start: German is the source text, English a Qt translation loaded at start-up.
enum class AppLanguage { system, german, english };

inline constexpr AppLanguage allLanguages[] = {AppLanguage::system, AppLanguage::german,
                                               AppLanguage::english};
inline constexpr QLatin1String appLanguagesKey{"AppleLanguages"};

QString toString(AppLanguage value);
std::optional<AppLanguage> fromString(const QString& text, std::type_identity<AppLanguage>);

// "Wie das System" (translated); "Deutsch" and "English" are never translated.
QString title(AppLanguage value);

// The language in force for the next start, from `settings`: `english` when the override's first
// code begins with "en", `german` for any other first code, `system` when there is no override, it
// is empty, or it is not a list of texts.
AppLanguage storedLanguage(const QSettings& settings);
// The same from the application's settings.
AppLanguage currentLanguage();
// Writes the override: `system` removes it; the others store the one-element list of their code.
void storeLanguage(AppLanguage value, QSettings& settings);
void applyLanguage(AppLanguage value);

// The language the interface is shown in, "de" or "en": the stored choice, else the first of the
// desktop's `preferred` languages that we have, else German.
QString resolveLanguage(AppLanguage stored, const QStringList& preferred);
// The locale that dates, times and numbers are written in for the interface language `code` ("de"
// or "en"): the desktop's region when the desktop speaks that language too (de_AT, en_GB), else the
// language's own (de_DE, en_US). The desktop's locale alone would mix a German interface with
// "Mon 28 12" under an unset or English locale.
QLocale interfaceLocale(const QString& code, const QLocale& desktop);

// What start-up decided for this process; "de" until it did.
QString runningLanguage();
void setRunningLanguage(const QString& code);

// Quits this process from the event loop through AppShell::quit() and starts a new instance of
// `program` (this program by default) once this process has ended; quits also when the new one
// cannot be started.
void relaunchApplication(const QString& program = {}, const QStringList& arguments = {});

} // namespace keltoui
