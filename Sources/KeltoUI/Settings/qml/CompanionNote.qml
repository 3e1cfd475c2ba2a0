import QtQuick
import KeltoUI

// A note that reads one way when the sibling application is installed (`shared`) and another
// when it is not (`missing`, with a link to its product page).
Column {
    id: note
    property string companion: "tarnello"
    property string shared
    property string missing
    readonly property bool installed: Companions.isInstalled(companion)

    spacing: 6

    Text {
        objectName: "noteText"
        width: note.width
        text: note.installed ? note.shared : note.missing
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
    }
    ExternalLinkRow {
        objectName: "companionLink"
        visible: !note.installed
        fontSize: 12
        title: qsTr("%1 ansehen").arg(Companions.display(note.companion))
        url: Companions.websiteURL(note.companion)
    }
}
