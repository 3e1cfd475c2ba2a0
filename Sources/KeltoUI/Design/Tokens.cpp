/*
 * Keeps the appearance choice and the desktop's preferences, from which the colours are computed
 * on reading. Stored texts, picker choices and desktop changes all end in setters that emit
 * changed() only on a real difference. That one signal refreshes the bindings and the application
 * palette.
 */
#include "Tokens.h"

#include "SystemAppearance.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QSettings>
#include <QVariantMap>

namespace keltoui {

Tokens::Tokens(QObject* parent) : QObject(parent) {
    // Connected before anyone else can be, so the palette is already updated when other directly
    // connected handlers run.
    connect(this, &Tokens::changed, this, &Tokens::dressPlatformControls);
}

Tokens& Tokens::shared() {
    static Tokens* instance = new Tokens(nullptr); // lives as long as the process
    return *instance;
}

Tokens* Tokens::create(QQmlEngine*, QJSEngine*) {
    Tokens* instance = &shared();
    // The engine must not delete an instance that C++ callers share.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    // Needed here because changed() may never have fired while the defaults still hold.
    instance->dressPlatformControls();
    return instance;
}

void Tokens::dressPlatformControls() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Captured once, before the first setPalette(), so every later switch derives from the
    // desktop's palette and not from our own previous result.
    static const QPalette platform = QGuiApplication::palette(); // the desktop's, before ours
    QGuiApplication::setPalette(Palette::controls(dark(), platform));
}

QVariantList Tokens::appearanceChoices() const {
    QVariantList choices;
    for (const Appearance a : allAppearances)
        choices.append(
            QVariantMap{{QStringLiteral("value"), toString(a)}, {QStringLiteral("title"), title(a)}});
    return choices;
}

QColor Tokens::withAlpha(const QColor& color, qreal opacity) {
    QColor c = color;
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

void Tokens::apply(Appearance choice) {
    if (appearance_ == choice) return;
    appearance_ = choice;
    emit changed();
}

void Tokens::apply(const QString& raw) {
    apply(fromString(raw, std::type_identity<Appearance>{}).value_or(Appearance::system));
}

void Tokens::applyStored(const QSettings& settings) {
    apply(storedAppearance(settings));
}

void Tokens::applyStored() {
    const QSettings settings;
    applyStored(settings);
}

void Tokens::choose(Appearance choice, QSettings& settings) {
    // Stored even when the choice is already in force, where apply() returns early.
    settings.setValue(QString::fromLatin1(appearanceStorageKey), toString(choice));
    apply(choice);
}

void Tokens::choose(const QString& raw) {
    QSettings settings;
    // An unrecognised text is also stored as system, replacing the earlier choice.
    choose(fromString(raw, std::type_identity<Appearance>{}).value_or(Appearance::system), settings);
}

void Tokens::follow(SystemAppearance* system) {
    const auto take = [this, system] {
        setSystemPrefersDark(system->prefersDark());
        setReduceMotion(system->reducedMotion());
    };
    connect(system, &SystemAppearance::changed, this, take);
    // Takes the present values at once, as the signal reports only later changes.
    take();
}

void Tokens::setSystemPrefersDark(bool dark) {
    if (systemDark_ == dark) return;
    systemDark_ = dark;
    // Emitted even when an explicit light or dark choice leaves dark() as it was.
    emit changed();
}

void Tokens::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce) return;
    reduceMotion_ = reduce;
    emit changed();
}

} // namespace keltoui
