import QtQuick
import QtQuick.Templates as T
import KeltoUI

// Text in ink; links in the accent colour.
T.Label {
    id: control
    palette.windowText: Tokens.ink
    palette.link: Tokens.ribbon
    color: enabled ? palette.windowText : Tokens.graphite
    linkColor: palette.link
}
