import QtQuick
import KeltoUI

// The small heading of the person page's sections.
Text {
    textFormat: Text.PlainText
    font: Fonts.typewriter(12)
    color: Tokens.graphite
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
