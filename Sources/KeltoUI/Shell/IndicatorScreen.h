#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

class QScreen;

namespace keltoui {

// On which screen an indicator is shown: the laptop's built-in panel, the primary screen, the
// screen under the pointer, or a screen by its name. Each caller keeps the stored form under a key
// of its own ("overlayScreen" for the recording capsule and the meeting prompt).
//
// On Linux a screen's name is its monitor's name as the display reports it (manufacturer and
// model, e.g. "Dell U2720Q"), else its output name ("HDMI-1"); a screen is built in when its output
// is a laptop panel connector (eDP, LVDS, DSI).
class IndicatorScreen {
public:
    enum class Kind { builtIn, main, active, named };

    static IndicatorScreen builtIn() { return IndicatorScreen(Kind::builtIn); }
    static IndicatorScreen main() { return IndicatorScreen(Kind::main); }
    static IndicatorScreen active() { return IndicatorScreen(Kind::active); }
    static IndicatorScreen named(QString name) { return IndicatorScreen(Kind::named, std::move(name)); }

    // From a stored text: absent gives `fallback`; "builtIn", "main", "active" (exact); "name:<n>";
    // any other text gives `fallback`. Never fails.
    static IndicatorScreen fromStorage(const std::optional<QString>& stored, const IndicatorScreen& fallback);
    // "builtIn", "main", "active" or "name:" followed by the name.
    QString storage() const;

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    bool operator==(const IndicatorScreen&) const = default;

    // A connected screen as resolution sees it.
    struct Screen {
        QString name;
        QRectF geometry;
        bool builtIn = false;
    };
    // Index into `screens` (in the system's order, the primary first) of the screen this choice
    // resolves to: built-in, primary, under `pointer`, or named; the first screen when none fits;
    // -1 only when there are no screens.
    int resolve(const QList<Screen>& screens, const QPointF& pointer) const;
    // The same over the connected screens; the primary screen when the list is empty (null only
    // without any screen). Main thread.
    QScreen* resolve() const;

    static QString nameOf(const QScreen* screen);
    static bool isBuiltIn(const QScreen* screen);
    // Whether an output name is a laptop panel's connector.
    static bool isBuiltInOutput(const QString& outputName);
    static QList<Screen> connected();

private:
    explicit IndicatorScreen(Kind kind, QString name = {}) : kind_(kind), name_(std::move(name)) {}

    Kind kind_;
    QString name_;
};

size_t qHash(const IndicatorScreen& screen, size_t seed = 0);

} // namespace keltoui
