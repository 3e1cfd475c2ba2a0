pragma Singleton
import QtQuick
import KeltoUI

// The shades every Qt Quick control draws with (the style KeltoUI.Style), all made from the colour
// tokens: fills of ink over paper thin enough that ink text keeps far above 4.5:1 on them, and
// graphite text above 4.5:1 on the resting fill, in both appearances.
QtObject {
    readonly property real radius: 6
    // Buttons, combo boxes and rows at rest, under the pointer and pressed.
    readonly property color fill: Tokens.withAlpha(Tokens.ink, 0.05)
    readonly property color hoverFill: Tokens.withAlpha(Tokens.ink, 0.09)
    readonly property color downFill: Tokens.withAlpha(Tokens.ink, 0.15)
    // A checked toggle button.
    readonly property color checkedFill: Tokens.withAlpha(Tokens.ink, 0.13)
    readonly property color border: Tokens.withAlpha(Tokens.ink, 0.22)
    readonly property color strongBorder: Tokens.withAlpha(Tokens.ink, 0.45)
    // Text fields: a well a little darker than the page.
    readonly property color field: Tokens.withAlpha(Tokens.ink, 0.03)
    readonly property color focus: Tokens.ribbon
    readonly property color selection: Tokens.withAlpha(Tokens.ribbon, 0.3)
    // Menus, lists and dialogs lie on paper, lifted by a border and a shadow.
    readonly property color surface: Tokens.paper
    readonly property color surfaceBorder: Tokens.withAlpha(Tokens.ink, Tokens.dark ? 0.2 : 0.14)
    readonly property color shadow: Qt.rgba(0, 0, 0, Tokens.dark ? 0.55 : 0.16)
    // Behind a modal pop-up.
    readonly property color dim: Qt.rgba(0, 0, 0, Tokens.dark ? 0.45 : 0.22)
}
