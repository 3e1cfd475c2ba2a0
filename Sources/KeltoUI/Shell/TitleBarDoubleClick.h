#pragma once

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

class QSettings;
class QWindow;

namespace keltoui {

// A double click on the title band of a window that draws its own title bar performs what the
// user chose for title-bar double clicks: zoom (maximise or restore), minimise, or nothing. On
// Linux the window manager draws the title bar of ordinary windows and acts on its double clicks
// itself, so this applies only to the application's frameless windows that draw their own bar and
// say so with the dynamic property "drawsOwnTitleBar" (true); pop-ups, tool windows (panels) and
// the tray's windows never count. Installed once at launch; keeps no state.
namespace TitleBarDoubleClick {

enum class Action { zoom, minimize, none };

// The band at the top of such a window in which a double click counts (points).
inline constexpr double bandHeight = 52;

// The preference in a settings store: "AppleActionOnDoubleClick" "Minimize", "None", "Maximize"
// or "Fill"; otherwise "AppleMiniaturizeOnDoubleClick" true gives minimize, else zoom.
Action action(const QSettings& defaults);
// The desktop's own preference (GNOME's "action-double-click-titlebar"): the maximize toggles
// zoom, "minimize" minimises, "none" and what a client cannot do ("lower", "menu",
// "toggle-shade") do nothing; other values: nothing known.
std::optional<Action> fromDesktop(const QString& value);
// What a double click does now: the desktop's preference through the settings portal of the
// session bus, else the application's settings (action()).
Action current();

// Whether a double click at `position` (window coordinates) of `window` is a title-bar double
// click: a window that draws its own title bar, in the band, not on a control.
bool qualifies(const QWindow* window, const QPointF& position);

// Says whether the window's content at a position is a control (a button, text field, toolbar
// item) that keeps its double clicks; the view layer sets it. None: nothing is a control.
using ControlTest = std::function<bool(QWindow* window, const QPointF& position)>;
void setControlTest(ControlTest test);

// Performs `action` on the window.
void perform(QWindow* window, Action action);

// Watches the application's double clicks from now on (once; later calls do nothing): a
// qualifying one performs current() and is consumed, every other passes on unchanged.
void install();

} // namespace TitleBarDoubleClick
} // namespace keltoui
