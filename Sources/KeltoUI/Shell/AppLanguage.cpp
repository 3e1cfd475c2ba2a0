/*
 * Maps the language choice to its code and title, keeps it in the settings, and derives from it
 * the interface language and the locale. Storing a choice leaves the running language alone: that
 * is a separate value of the process, changed only through setRunningLanguage().
 * relaunchApplication() ends this process and leaves a detached shell behind to start the next
 * one.
 */
#include "AppLanguage.h"

#include "AppShell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

namespace keltoui {

namespace {

QString& running() {
    static QString code = QStringLiteral("de");
    return code;
}

} // namespace

QString toString(AppLanguage value) {
    switch (value) {
    case AppLanguage::system:
        return QStringLiteral("system");
    case AppLanguage::german:
        return QStringLiteral("de");
    case AppLanguage::english:
        return QStringLiteral("en");
    }
    return {};
}

// The unnamed tag argument selects the overload by enum type, as a return type alone could not.
std::optional<AppLanguage> fromString(const QString& text, std::type_identity<AppLanguage>) {
    for (const AppLanguage l : allLanguages)
        if (toString(l) == text) return l;
    return std::nullopt;
}

QString title(AppLanguage value) {
    switch (value) {
    case AppLanguage::system:
        return QCoreApplication::translate("KeltoUI", "Wie das System");
    case AppLanguage::german:
        return QStringLiteral("Deutsch");
    case AppLanguage::english:
        return QStringLiteral("English");
    }
    return {};
}

AppLanguage storedLanguage(const QSettings& settings) {
    const QVariant stored = settings.value(appLanguagesKey);
    QStringList codes;
    // The settings file keeps a one-element list as a plain text.
    if (stored.typeId() == QMetaType::QStringList)
        codes = stored.toStringList();
    else if (stored.typeId() == QMetaType::QString)
        codes = QStringList{stored.toString()};
    // A value of any other type left the list empty and counts as no override, like an empty first
    // code.
    if (codes.isEmpty() || codes.front().isEmpty()) return AppLanguage::system;
    // Only the first code matters, by its prefix: "en-GB" gives english, "fr" gives german.
    return codes.front().startsWith(QStringLiteral("en")) ? AppLanguage::english : AppLanguage::german;
}

AppLanguage currentLanguage() {
    const QSettings settings;
    return storedLanguage(settings);
}

void storeLanguage(AppLanguage value, QSettings& settings) {
    if (value == AppLanguage::system)
        settings.remove(appLanguagesKey);
    else
        settings.setValue(appLanguagesKey, QStringList{toString(value)});
}

void applyLanguage(AppLanguage value) {
    QSettings settings;
    storeLanguage(value, settings);
}

QString resolveLanguage(AppLanguage stored, const QStringList& preferred) {
    if (stored != AppLanguage::system) return toString(stored);
    // The order of the list decides: "fr", "en-US", "de" gives "en", because "fr" is passed over
    // and "en-US" comes before "de".
    for (const QString& code : preferred) {
        if (code.startsWith(QStringLiteral("de"))) return QStringLiteral("de");
        if (code.startsWith(QStringLiteral("en"))) return QStringLiteral("en");
    }
    return QStringLiteral("de");
}

QLocale interfaceLocale(const QString& code, const QLocale& desktop) {
    const QLocale::Language language = code == QStringLiteral("en") ? QLocale::English : QLocale::German;
    // For "de" a de_AT desktop keeps Austria; for "en" the same desktop gives en_US, since its
    // region belongs to another language.
    if (desktop.language() == language) return QLocale(language, desktop.territory());
    return QLocale(language, language == QLocale::English ? QLocale::UnitedStates : QLocale::Germany);
}

QString runningLanguage() {
    return running();
}

void setRunningLanguage(const QString& code) {
    running() = code;
}

void relaunchApplication(const QString& program, const QStringList& arguments) {
    const QString path = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    // The new instance starts once this one has ended: started beside it, it would find this one
    // still holding the application's name and give way to it. A process that is gone or a zombie
    // has ended; one that is still there after a minute did not quit, and nothing is started.
    static const QString startAfterExit = QStringLiteral(
        "i=0; while kill -0 \"$1\" 2>/dev/null && ! grep -q '^State:[[:space:]]*Z' \"/proc/$1/status\" 2>/dev/null; do"
        " [ $i -ge 600 ] && exit 1; i=$((i + 1)); sleep 0.1; done; shift; exec \"$@\"");
    const QFileInfo file(path);
    // The file is checked first because startDetached() only reports whether the shell started,
    // not whether its later exec works. "relaunch" fills the script's $0 and the process id its
    // $1; shift then drops the id, so that exec gets the path and its arguments. The wait is at
    // most 600 rounds of 0.1 seconds.
    if (!file.isFile() || !file.isExecutable() ||
        !QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 QStringList{QStringLiteral("-c"), startAfterExit, QStringLiteral("relaunch"),
                                             QString::number(QCoreApplication::applicationPid()), path} +
                                     arguments))
        qCWarning(lcShell, "relaunch: the new instance did not start");
    // The zero timer lets the caller return to the event loop before the application quits.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { AppShell::quit(); });
}

} // namespace keltoui
