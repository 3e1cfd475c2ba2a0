/*
 * Offers presence and language to QML as pairs of raw code and title, and takes the picks back as
 * those codes. The presence is read anew at each call, while the language is held in a member to
 * be compared with the one found at construction.
 */
#include "AppBasicsState.h"

#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppPresence.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariantMap>

namespace keltoui {

// language_ has to stay declared before launchLanguage_, which copies it; both start equal, so no
// restart is offered yet.
AppBasicsState::AppBasicsState(QObject* parent)
    : QObject(parent), language_(toString(currentLanguage())), launchLanguage_(language_) {}

QString AppBasicsState::presence() const {
    return toString(currentPresence());
}

QVariantList AppBasicsState::presenceChoices() {
    QVariantList choices;
    for (const AppPresence p : allPresences)
        choices.append(
            QVariantMap{{QStringLiteral("value"), toString(p)}, {QStringLiteral("title"), title(p)}});
    return choices;
}

QVariantList AppBasicsState::languageChoices() {
    QVariantList choices;
    for (const AppLanguage l : allLanguages)
        choices.append(
            QVariantMap{{QStringLiteral("value"), toString(l)}, {QStringLiteral("title"), title(l)}});
    return choices;
}

QString AppBasicsState::restartText() {
    return QCoreApplication::translate("KeltoUI", "Nach einem Neustart von %1 wechselt die Sprache.")
        .arg(Brand::current().display());
}

void AppBasicsState::choosePresence(const QString& raw) {
    const auto presence = fromString(raw, std::type_identity<AppPresence>{});
    // An unknown code is dropped before anything is stored or signalled.
    if (!presence) return;
    {
        QSettings settings;
        settings.setValue(appPresenceStorageKey, raw);
    }
    applyPresence(*presence);
    emit presenceChanged();
}

void AppBasicsState::chooseLanguage(const QString& raw) {
    const auto language = fromString(raw, std::type_identity<AppLanguage>{});
    // Going from "de" to "en" and back makes language_ equal launchLanguage_ again, which
    // withdraws the restart offer.
    if (!language || raw == language_) return;
    applyLanguage(*language);
    language_ = raw;
    emit languageChanged();
}

void AppBasicsState::relaunch() {
    relaunchApplication();
}

} // namespace keltoui
