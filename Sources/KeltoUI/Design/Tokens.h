#pragma once

#include "Appearance.h"
#include "Palette.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QSettings;

namespace keltoui {

class SystemAppearance;

// The colour tokens as views see them, resolved for the appearance in force. One instance per
// process (the QML singleton `Tokens`): applying a choice changes every token at once, and
// bindings to them follow without rebuilding the views. Main thread only.
class Tokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(QString appearance READ appearanceText NOTIFY changed)
    Q_PROPERTY(QVariantList appearanceChoices READ appearanceChoices CONSTANT)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor ribbon READ ribbon NOTIFY changed)
    Q_PROPERTY(QColor ribbonFill READ ribbonFill NOTIFY changed)
    Q_PROPERTY(QColor graphite READ graphite NOTIFY changed)
    Q_PROPERTY(QColor toggleOn READ toggleOn NOTIFY changed)
    Q_PROPERTY(QColor toggleKnob READ toggleKnob NOTIFY changed)
    Q_PROPERTY(QColor line READ line NOTIFY changed)
    // The desktop's red and orange (GNOME palette) where a view asks for the system's colour: as
    // text and symbols, a shade per appearance that keeps 4.5:1 on paper (light: red 5 and orange 5,
    // dark: the light red and orange 1); as a fill under white text, red 4 in both.
    Q_PROPERTY(QColor systemRed READ systemRed NOTIFY changed)
    Q_PROPERTY(QColor systemOrange READ systemOrange NOTIFY changed)
    Q_PROPERTY(QColor systemRedFill READ systemRedFill CONSTANT)
public:
    // No default argument: Qt 6.4 would build a QML instance of its own instead of create().
    explicit Tokens(QObject* parent);

    static Tokens& shared();
    static Tokens* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return drawsDark(appearance_, systemDark_); }
    bool reduceMotion() const { return reduceMotion_; }
    Appearance appearance() const { return appearance_; }
    QString appearanceText() const { return toString(appearance_); }
    // [{value, title}] in the order system, light, dark: the items of an appearance picker.
    QVariantList appearanceChoices() const;

    QColor paper() const { return Palette::color(Token::paper, dark()); }
    QColor ink() const { return Palette::color(Token::ink, dark()); }
    QColor ribbon() const { return Palette::color(Token::ribbon, dark()); }
    QColor ribbonFill() const { return Palette::color(Token::ribbonFill, dark()); }
    QColor graphite() const { return Palette::color(Token::graphite, dark()); }
    QColor toggleOn() const { return Palette::color(Token::toggleOn, dark()); }
    QColor toggleKnob() const { return Palette::color(Token::toggleKnob, dark()); }
    QColor line() const { return Palette::line(dark()); }
    QColor systemRed() const { return Palette::fromRgb(dark() ? 0xFF7B63 : 0xA51D2D); }
    QColor systemOrange() const { return Palette::fromRgb(dark() ? 0xFFA348 : 0x9C4000); }
    static QColor systemRedFill() { return Palette::fromRgb(0xC01C28); }

    // `color` at `opacity` (0..1), for fills and borders drawn with a token at low opacity.
    Q_INVOKABLE static QColor withAlpha(const QColor& color, qreal opacity);

    // Applies a choice to every view of the process.
    void apply(Appearance choice);
    // The same from a stored text: anything but the three raw values counts as `system`.
    Q_INVOKABLE void apply(const QString& raw);
    // Reads the choice stored under "appearance" and applies it (the main window, when shown).
    void applyStored(const QSettings& settings);
    Q_INVOKABLE void applyStored();
    // Stores the choice under "appearance" and applies it (the appearance pickers).
    void choose(Appearance choice, QSettings& settings);
    Q_INVOKABLE void choose(const QString& raw);

    // Follows the desktop's preferences from now on (system choice and reduced motion).
    void follow(SystemAppearance* system);
    void setSystemPrefersDark(bool dark);
    void setReduceMotion(bool reduce);

signals:
    void changed();

private:
    // Hands the tokens to the application palette (when there is a GUI application).
    void dressPlatformControls();

    Appearance appearance_ = Appearance::system;
    bool systemDark_ = false;
    bool reduceMotion_ = false;
};

} // namespace keltoui
