/*
 * Builds the picker's list anew on each read from the connected screens and the stored choice.
 * entries() does the work on plain data, and choices() supplies it with the real screens and wraps
 * the result for QML. Values use the storage format of IndicatorScreen, so a picked value can be
 * stored as it is. Screen changes and a new storage text both emit choicesChanged, which makes
 * views read the list again.
 */
#include "IndicatorScreenChoices.h"

#include "KeltoUI/Shell/IndicatorScreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QVariantMap>

namespace keltoui {

IndicatorScreenChoices::IndicatorScreenChoices(QObject* parent) : QObject(parent) {
    // Without a QGuiApplication there are no screen signals to follow, and the object then reacts
    // to setStorage() alone.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &IndicatorScreenChoices::choicesChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &IndicatorScreenChoices::choicesChanged);
    }
}

void IndicatorScreenChoices::setStorage(const QString& storage) {
    if (storage == storage_) return;
    storage_ = storage;
    emit storageChanged();
    // The list depends on the stored text as well, because a chosen but disconnected screen gets
    // an entry of its own.
    emit choicesChanged();
}

QList<IndicatorScreenChoices::Entry>
IndicatorScreenChoices::entries(const QList<QPair<QString, bool>>& screens, const QString& storage) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("KeltoUI", text); };
    QList<Entry> list{{tr("Eingebauter Bildschirm"), QStringLiteral("builtIn")},
                      {tr("Hauptbildschirm"), QStringLiteral("main")},
                      {tr("Bildschirm mit der Maus"), QStringLiteral("active")}};
    // Built-in screens are left out by name: another screen of the same name goes with them.
    QSet<QString> builtInNames;
    // A separate first pass, since a built-in screen may come after its namesake. With A
    // (external), A (built in) and B (external), only B gets a named entry.
    for (const auto& [name, builtIn] : screens)
        if (builtIn) builtInNames.insert(name);
    QSet<QString> listed;
    for (const auto& [name, builtIn] : screens) {
        if (builtInNames.contains(name)) continue;
        listed.insert(name);
        list.append({name, IndicatorScreen::named(name).storage()});
    }
    // Unknown or empty text becomes the built-in choice here, so it adds no extra entry. "name:X"
    // with no X listed adds one whose value is the stored text itself, so the picker can still
    // show the current choice.
    const IndicatorScreen chosen = IndicatorScreen::fromStorage(storage, IndicatorScreen::builtIn());
    if (chosen.kind() == IndicatorScreen::Kind::named && !listed.contains(chosen.name()))
        list.append({tr("%1 (nicht verbunden)").arg(chosen.name()), storage});
    return list;
}

QVariantList IndicatorScreenChoices::choices() const {
    QList<QPair<QString, bool>> screens;
    for (const IndicatorScreen::Screen& screen : IndicatorScreen::connected())
        screens.append({screen.name, screen.builtIn});
    QVariantList list;
    // Only value and title are passed on, under the same keys that IndicatorLookState::choices()
    // uses.
    for (const Entry& entry : entries(screens, storage_))
        list << QVariantMap{{QStringLiteral("value"), entry.value}, {QStringLiteral("title"), entry.title}};
    return list;
}

} // namespace keltoui
