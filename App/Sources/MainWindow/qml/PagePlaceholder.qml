import QtQuick
import KeltoUI

// The stand-in of a page whose view is not built yet.
Item {
    property string page
    readonly property var titles: ({
        "meeting": "Meeting", "people": "Personen", "tasks": "Aufgaben", "chat": "Fragen",
        "trash": "Papierkorb", "history": "Historie", "onboarding": "Willkommen", "current": "Aufnahme"
    })
    Text {
        anchors.centerIn: parent
        text: (parent.titles[parent.page] || parent.page)
        textFormat: Text.PlainText
        color: Tokens.graphite
        font: Fonts.typewriter(18)
    }
}
