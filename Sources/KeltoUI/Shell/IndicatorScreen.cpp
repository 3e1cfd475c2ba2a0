/*
 * Turns a stored screen choice into one of the connected screens. fromStorage() and storage()
 * translate between text and choice. The list-based resolve() decides on plain data, and the other
 * overload feeds it the real screens and pointer position. A choice whose screen is absent stays
 * as it is and merely resolves to the first screen, so it takes effect again once that screen
 * returns.
 */
#include "IndicatorScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace keltoui {

namespace {
const QString namePrefix = QStringLiteral("name:");
}

IndicatorScreen IndicatorScreen::fromStorage(const std::optional<QString>& stored,
                                             const IndicatorScreen& fallback) {
    if (!stored) return fallback;
    if (*stored == QLatin1String("builtIn")) return builtIn();
    if (*stored == QLatin1String("main")) return main();
    if (*stored == QLatin1String("active")) return active();
    // Everything after the five characters of "name:" is the name, untrimmed: "name:Dell U2720Q"
    // gives "Dell U2720Q". A screen called "main" is stored as "name:main" and so can't be
    // mistaken for the primary choice.
    if (stored->startsWith(namePrefix)) return named(stored->mid(namePrefix.size()));
    return fallback;
}

QString IndicatorScreen::storage() const {
    switch (kind_) {
    case Kind::builtIn:
        return QStringLiteral("builtIn");
    case Kind::main:
        return QStringLiteral("main");
    case Kind::active:
        return QStringLiteral("active");
    case Kind::named:
        return namePrefix + name_;
    }
    // Reached only if kind_ holds a value outside the enum.
    return {};
}

int IndicatorScreen::resolve(const QList<Screen>& screens, const QPointF& pointer) const {
    if (screens.isEmpty()) return -1;
    for (int i = 0; i < screens.size(); ++i) {
        const Screen& screen = screens[i];
        // Kind::main matches nothing here on purpose of the order: it falls through to index 0,
        // the primary screen. The first match wins, so of two monitors with the same name the
        // earlier one is taken.
        const bool fits = (kind_ == Kind::builtIn && screen.builtIn) ||
                          (kind_ == Kind::active && screen.geometry.contains(pointer)) ||
                          (kind_ == Kind::named && screen.name == name_);
        if (fits) return i;
    }
    return 0;
}

QScreen* IndicatorScreen::resolve() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = resolve(connected(), QCursor::pos());
    // The index fits this list because connected() walks the same QGuiApplication::screens() in
    // the same order and skips none.
    return index >= 0 ? screens[index] : QGuiApplication::primaryScreen();
}

QString IndicatorScreen::nameOf(const QScreen* screen) {
    if (!screen) return {};
    const QString model = screen->model().trimmed();
    if (model.isEmpty()) return screen->name();
    const QString maker = screen->manufacturer().trimmed();
    // Avoids naming the maker twice: "Dell" and "U2720Q" give "Dell U2720Q", while a model that
    // already reads "Dell U2720Q" stays as it is. Stored choices hold this result, so changing the
    // format would stop them from matching.
    return maker.isEmpty() || model.startsWith(maker) ? model : maker + QLatin1Char(' ') + model;
}

bool IndicatorScreen::isBuiltInOutput(const QString& outputName) {
    // A case-sensitive prefix test: "eDP-1" is a panel, but "DP-1" is not, since it doesn't start
    // with "eDP".
    for (const char* connector : {"eDP", "LVDS", "DSI"})
        if (outputName.startsWith(QLatin1String(connector))) return true;
    return false;
}

bool IndicatorScreen::isBuiltIn(const QScreen* screen) {
    return screen && isBuiltInOutput(screen->name());
}

QList<IndicatorScreen::Screen> IndicatorScreen::connected() {
    QList<Screen> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({nameOf(screen), screen->geometry(), isBuiltIn(screen)});
    return screens;
}

// Consistent with operator==: the name is empty for the other kinds, so leaving it out there keeps
// equal choices at equal hashes.
size_t qHash(const IndicatorScreen& screen, size_t seed) {
    return qHashMulti(seed, int(screen.kind()),
                      screen.kind() == IndicatorScreen::Kind::named ? screen.name() : QString());
}

} // namespace keltoui
